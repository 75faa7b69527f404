// The same change made through a form (its real table and field editor,
// headless) and with a text line (as --set gives it) leaves the same bytes:
// values at the ends of ranges, options, yes/no and bits, FastEcho groups,
// accented and full-width texts, texts typed shorter than the stored ones
// (the bytes after the new terminator) and with blanks at their end.  The
// special boards' names are edited in the mailer folder's list of them, not
// in a form: that list is driven the same way.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "boards/boards.h"
#include "config/settings_text.h"
#include "editors/editors.h"
#include "editors/mailer.h"
#include "fastecho/fastecho.h"
#include "forms/binding.h"
#include "test_support.h"
#include "text_fixture.h"
#include "ui/dialogs.h"
#include "ui/form.h"

namespace mx {
namespace {

using namespace test;
using Bytes = std::vector<uint8_t>;

// Where a form works: sections 1 to 5, or one record; or the special-board
// list on the whole of section 6.
struct Where {
    uint32_t record_at = 0;  // 0: sections 1 to 5
    uint32_t record_size = 0;
    bool area_set = false;
    bool board_list = false;
};
constexpr Where kSettings{};
constexpr Where kBoardList{kBoards, 255 * 54, false, true};
Where list(int i) { return {list_at(i), 1006, false}; }
Where group_set(int i) { return {group_set_at(i), 1554, false}; }
Where area_set(int i) { return {area_set_at(i), 430, true}; }

struct Case {
    const char* name;
    std::function<forms::Bound()> form;  // none for the special-board list
    Where where;
    std::function<void(Headless&)> keys;  // from the first field; F10 is pressed after them
    std::string lines;                    // the same change as text lines
    std::function<void(Bytes&)> before = nullptr;
    // What the form writes beyond the change by its own definition (see
    // README, "The text commands and the forms").
    std::function<void(Bytes&)> form_also = nullptr;
};

forms::Bound::Sections sections_of(Bytes& f) {
    forms::Bound::Sections s;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const cfg::SectionInfo& info = cfg::kSections[i];
        s[i] = cfg::MutBytes(f).subspan(info.header_at + cfg::kHeaderSize, info.data_size);
    }
    return s;
}

// The special-board list run on the file's section 6 as the mailer folder
// form runs it (with every one of the 255 boards reachable), left with Tab;
// the save writes the array back at its place.
void through_board_list(const Case& c, Bytes& f) {
    Headless h;
    const auto fe_before = fe::fe_header;
    fe::fe_header[8] = 255;
    fe::fe_header[9] = 0;
    const auto at = f.begin() + static_cast<std::ptrdiff_t>(c.where.record_at);
    const auto end = at + static_cast<std::ptrdiff_t>(c.where.record_size);
    cfg::store().section6.assign(at, end);
    c.keys(h);
    h.keys({k::Tab});
    edit_special_boards();
    fe::fe_header = fe_before;
    EXPECT_EQ(h.term.remaining(), 0u) << c.name << ": the list was left before the last key";
    ASSERT_EQ(cfg::store().section6.size(), c.where.record_size) << c.name;
    std::copy(cfg::store().section6.begin(), cfg::store().section6.end(), at);
}

// The form run on `f` as its editor runs it, kept with F10.
void through_form(const Case& c, Bytes& f) {
    if (c.where.board_list) return through_board_list(c, f);
    Headless h;
    fe::fe_group_names.fill(0);
    ui::fe_group_flags.fill(0);
    forms::Bound b = c.form();
    ui::Form& form = b.form;
    const cfg::MutBytes rec =
        c.where.record_size ? cfg::MutBytes(f).subspan(c.where.record_at, c.where.record_size) : cfg::MutBytes{};
    if (c.where.record_size) {
        b.load_record(rec, c.where.area_set);
        for (ui::Field& fd : form.fields) fd.keep_stored = true;
    } else {
        b.load_sections(sections_of(f));
    }
    form.group_names = {fe::fe_group_names.data(), fe::kGroupNameSize};
    c.keys(h);
    h.keys({k::F10});
    ui::draw_form(form);
    ASSERT_EQ(ui::run_form(form), 1) << c.name;
    if (c.where.record_size) b.store_record(rec, c.where.area_set);
    else b.store_sections(sections_of(f));
}

std::string first_differences(const Bytes& a, const Bytes& b) {
    std::string out;
    int shown = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size() && shown < 8; ++i)
        if (a[i] != b[i]) {
            out += " @" + std::to_string(i) + ": form " + std::to_string(a[i]) + ", text " + std::to_string(b[i]);
            ++shown;
        }
    return out;
}

class FormAndText : public ::testing::TestWithParam<Case> {};

TEST_P(FormAndText, LeaveTheSameBytes) {
    const Case& c = GetParam();
    Bytes start = every_record_file();
    if (c.before) c.before(start);
    Bytes by_form = start;
    through_form(c, by_form);
    ASSERT_NE(by_form, start) << c.name << ": the keys changed nothing";
    Bytes by_text = start;
    std::vector<cfg::TextError> errors;
    ASSERT_TRUE(cfg::load_settings(c.lines, by_text, errors)) << errors.at(0).key << ": " << errors.at(0).message;
    if (c.form_also) c.form_also(by_text);
    EXPECT_EQ(by_form.size(), by_text.size());
    EXPECT_TRUE(by_form == by_text) << c.name << ":" << first_differences(by_form, by_text);
}

// Junk after a stored text's terminator, up to the end of its field.
std::function<void(Bytes&)> text_with_junk(uint32_t at, const std::string& text, uint32_t size) {
    return [=](Bytes& f) {
        for (uint32_t i = 0; i < size; ++i) f.at(at + i) = 'q';
        poke(f, at, text);
        f.at(at + text.size()) = 0;
    };
}

// The Remote Access form writes the option bits whole: the SuperBBS bits
// 0x08 and 0x20 it does not show become 0.
std::function<void(Bytes&)> ra_option_bits(uint32_t at) {
    return [at](Bytes& f) { f.at(at) = static_cast<uint8_t>(f.at(at) & ~0x28); };
}

const Case kCases[] = {
    {"system: a shorter name, the log level at its top", system_settings_table, kSettings,
     [](Headless& h) { h.type("Bo").to("Loglevel:").type("4"); }, "system.name = Bo\nsystem.loglevel = 4\n",
     text_with_junk(kS1 + 81, "Ann Sysop", 35)},
    {"system: blanks at the end of the name are cut", system_settings_table, kSettings,
     [](Headless& h) { h.type("Bo  ").to("Sound:").type("N"); }, "system.name = \"Bo  \"\nsystem.sound = N\n"},
    {"dead-area tool: a shorter file name keeps the bytes after it", dead_area_table, kSettings,
     [](Headless& h) { h.to("ASCII-List    :").type("a.l"); }, "brisko.ascii_list = a.l\n",
     text_with_junk(kS1 + 38, "VERYLONG.LST", 14)},
    {"dead-area tool: days with a blank, a FastEcho group, yes/no", dead_area_table, kSettings,
     [](Headless& h) {
         h.to("Days before notify :").type(" 5").to_group_picker().keys({k::Space, k::Tab});
         h.to("Write PKT     :").type("Y");
     },
     "brisko.days_before_notify = \" 5\"\nbrisko.exclude = ACZ\nbrisko.write_pkt = Y\n"},
    {"mailer folder: an option, yes/no", mailer_table, kSettings,
     [](Headless& h) { h.to("Sort by        :").keys({k::Space}).to("Backup:").type("Y"); },
     "mailer.sort_by = AreaTag\nmailer.backup = Y\n"},
    {"netmail reports: a shorter area, the AKA at its top, a bit", netmail_table, kSettings,
     [](Headless& h) { h.type("net").to("Aka to use   :").type("99").to("JAM:").type("Y"); },
     "netmail.area = net\nnetmail.aka = 99\nnetmail.jam = Y\n", text_with_junk(kS5 + 7, "REPORTS.AREA", 60)},
    {"boards' general settings: bits and yes/no", general_settings_table, kSettings,
     [](Headless& h) { h.to("Use QWK-Mode :").type("Y").to("Import Dupeboard:").type("Y"); },
     "bbs.use_qwk_mode = Y\nbbs.import_dupeboard = Y\n"},
    {"area list: accented comment, shorter path, security at its top, option, groups", area_list_table, list(1),
     [](Headless& h) {
         h.type("Listen \x84").to("Path & name:").type("c:\\l.txt").to("Min RSec:").type("65535");
         h.to("Sort by:").keys({k::Space}).to_group_picker().keys({k::Space, k::Tab});
     },
     "arealist[1].comment = \"Listen \xC3\xA4\"\narealist[1].path_name = c:\\l.txt\narealist[1].min_rsec = 65535\n"
     "arealist[1].sort_by = Areatag\narealist[1].include_groups = AB\n"},
    {"Remote Access group set: a full-width comment, security at the form's top, an option",
     [] { return ra_sets_table(0); }, group_set(1),
     [](Headless& h) {
         h.type(std::string(50, 'w')).to("Read Security  :").type("64000").to("Status   :").keys({k::Space});
     },
     "ra.group[1].comment = " + std::string(50, 'w') + "\nra.group[1].read_security = 64000\nra.group[1].status = 2\n",
     nullptr, ra_option_bits(group_set_at(1) + 64)},
    {"Remote Access group set: blanks at the end of the comment, FE groups", [] { return ra_sets_table(0); },
     group_set(2),
     [](Headless& h) {
         h.type("Echo  ").to_group_picker().keys({k::Space, k::Tab});
     },
     "ra.group[2].comment = \"Echo  \"\nra.group[2].valid_for_fe_groups = AC\n", nullptr,
     ra_option_bits(group_set_at(2) + 64)},
    {"Remote Access group set: a flag set typed", [] { return ra_sets_table(0); }, group_set(4),
     [](Headless& h) { h.to("A-Flag :", "Read Security  :").type("xo-x"); },
     "ra.group[4].read_flags = \"XO-X---- X------- -------- --------\"\n", nullptr,
     ra_option_bits(group_set_at(4) + 64)},
    {"Remote Access area set: the tag upper-cased", [] { return ra_sets_table(1); }, area_set(1),
     [](Headless& h) { h.type("fido.ger"); }, "ra.area[1].areatag = fido.ger\n", nullptr,
     ra_option_bits(area_set_at(1) + 56)},
    {"ProBoard group set: its own option texts", [] { return pb_sets_table(0); }, group_set(2),
     [](Headless& h) { h.to("Message Type  :").keys({k::Space}); }, "ra.group[2].status = Read-Only\n"},
    {"ProBoard group set: its option list wraps before the Remote Access one", [] { return pb_sets_table(0); },
     group_set(3), [](Headless& h) { h.to("Message Type  :").keys({k::Space}); }, "ra.group[3].status = Pvt/Pub\n"},
    {"ProBoard group set: a 32-flag field", [] { return pb_sets_table(0); }, group_set(6),
     [](Headless& h) { h.to("Read Flags:").type("a").keys({k::Tab}); },
     "ra.group[6].read_flags = \"X------- X------- -------- --------\"\n"},
    {"ProBoard area set: a tag and a reply area", [] { return pb_sets_table(1); }, area_set(2),
     [](Headless& h) { h.type("FIDO.PB").to("Reply Area   :").type("12"); },
     "ra.area[2].areatag = FIDO.PB\nra.area[2].net_reply = 12\n"},
    {"SuperBBS group set: a minimum age and a yes/no field", [] { return sbbs_sets_table(0); }, group_set(3),
     [](Headless& h) { h.to("Minimum Age    :").type("18").to("Allow taglines :").type("Y"); },
     "ra.group[3].age = 18\nsbbs.group[3].allow_taglines = Y\n"},
    {"SuperBBS area set: a group letter", [] { return sbbs_sets_table(1); }, area_set(4),
     [](Headless& h) { h.to("Group          :").type("q"); }, "sbbs.area[4].group = q\n"},
    {"WME group set: security at the form's top, a two-state 32-flag field", [] { return wme_sets_table(0); },
     group_set(6),
     [](Headless& h) { h.to("Sec Read   :").type("9999").keys({k::Tab}).type("a").at("Flags Read :").keys({k::Tab}); },
     "ra.group[6].read_security = 9999\nra.group[6].read_flags = \"X------- X------- -------- --------\"\n"},
    {"WME group set: a shorter alias file", [] { return wme_sets_table(0); }, group_set(5),
     [](Headless& h) { h.to("Use Alias :").keys({k::Space}).to("Alias File:").type("a.txt"); },
     "ra.group[5].users = 2\nwme.group[5].alias_file = a.txt\n"},
    {"special-board list: a shorter name in lower case keeps the bytes after it, a user toggled", nullptr, kBoardList,
     [](Headless& h) {
         h.keys({k::Down, k::Down, k::Enter}).type("net.b").keys({k::Enter, k::Space, k::F10});
     },
     "mailer.board[3].name = net.b\nmailer.board[3].users = \"--X-------\"\n",
     text_with_junk(board_at(3) + 12, "BOARD.3", 42)},
    {"special-board list: a full-width name", nullptr, kBoardList,
     [](Headless& h) {
         h.keys({k::Enter}).type(std::string(39, 'N')).keys({k::Enter, k::F10});
     },
     "mailer.board[1].name = " + std::string(39, 'N') + "\n"},
    {"special-board list: a cleared name frees the board", nullptr, kBoardList,
     [](Headless& h) {
         h.keys({k::Down, k::Enter, k::Bksp, k::Bksp, k::Bksp, k::Bksp, k::Bksp, k::Bksp, k::Bksp, k::Enter});
     },
     "mailer.board[2].name = \"\"\n"},
};

INSTANTIATE_TEST_SUITE_P(Forms, FormAndText, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace mx
