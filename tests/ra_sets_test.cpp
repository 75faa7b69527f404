// The Remote Access set editor: a group set and an area set edited and saved,
// compared byte by byte with records built here from the layout; the checks
// that hold the cursor; moves; codes beyond the list and long texts.
#include <gtest/gtest.h>

#include "board_sets_support.h"
#include "boards/boards.h"
#include "config/bytes.h"

namespace mx {
namespace {

using namespace test;

struct RaSets : SetsTest {
    Bytes file;
    void SetUp() override {
        SetsTest::SetUp();
        file = layout_file(9);
    }
    void put_group(int slot, const Bytes& rec) { std::copy(rec.begin(), rec.end(), file.begin() + group_at(slot)); }
    void put_area(int slot, const Bytes& rec) { std::copy(rec.begin(), rec.end(), file.begin() + area_at(slot)); }
    Bytes group_in_file(int slot) const { return slice(read_cfg(), group_at(slot), kGroupBytes); }
    Bytes area_in_file(int slot) const { return slice(read_cfg(), area_at(slot), kAreaBytes); }
    // The screen at read number i (from 0).
    const CellScreen& read_at(std::size_t i) const { return h.term.snapshots.at(i); }
    // Index of the read whose help line first starts with `help`.
    long first_help(const std::string& help) const {
        for (std::size_t i = 0; i < h.term.snapshots.size(); ++i)
            if (help_on(h.term.snapshots[i], help.size()) == help) return static_cast<long>(i);
        return -1;
    }
};

void fill(Bytes& r, std::size_t at, std::initializer_list<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), r.begin() + static_cast<std::ptrdiff_t>(at));
}

// A group set as other editors might have left it.
Bytes stored_group() {
    Bytes r(kGroupBytes, 0);
    put_str(r, 0, "Old");
    r[60] = 9;               // days_rcvd
    r[61] = 8;               // days_old
    put_le(r, 62, 1000, 2);  // max_msgs
    r[64] = 0x29;            // option_bits: Echoinfo and the SuperBBS bits 0x08, 0x20
    r[65] = 0x01;            // common_bits
    put_le(r, 66, 10, 2);
    fill(r, 68, {0x00, 0x01, 0x40, 0x00});  // read_flags_on
    fill(r, 72, {0x00, 0x02, 0x00, 0x10});  // read_flags_off
    put_le(r, 86, 0x1234, 2);               // goto_level
    fill(r, 88, {1, 2, 3, 4});              // goto_flags_on
    r[105] = 0x77;                          // unnamed bytes between the fields
    r[112] = 3;                             // sbbs_status
    for (int g = 0; g < 4; ++g) put_le(r, 116 + 2 * static_cast<std::size_t>(g), static_cast<uint32_t>(g + 1), 2);
    put_str(r, 124, "ALIAS.TXT");
    put_str(r, 183, "Sysop Name");
    put_le(r, 264, 9, 2);
    r[266] = 2;   // name_option
    r[267] = 1;   // echomail_tag_option
    r[268] = 21;  // min_age
    r[270] = r[272] = r[273] = 0x5A;
    r[271] = 'C';     // sbbs_group
    r[274] = 5;       // reserved byte of the ProBoard view
    r[276 + 1] = 1;   // FastEcho group B
    r[276 + 30] = 1;  // a byte past the 26 groups
    put_le(r, 532, 1, 2);
    r[1000] = 0xAA;  // reserved tail
    return r;
}

TEST_F(RaSets, GroupSetEditedAndSavedByteForByte) {
    const Bytes before = stored_group();
    put_group(0, before);
    write_cfg(file);

    h.keys({k::Enter});  // slot 1
    h.type("My Group Set");
    h.to("Description to use  :").keys({k::Space});  // Areatag
    h.to("Read Security  :").type("100");
    h.to("A-Flag :", "Read Security  :").type("xo-x");  // read B kept
    h.to("C-Flag :", "Read Security  :").type("oooooooo");
    h.to("D-Flag :", "Read Security  :").type("xxxxxxxx");
    h.to("Write Security :").type("64000");
    h.to("A-Flag :", "Write Security :").type("x");
    h.to("D-Flag :", "Write Security :").type("-------o");
    h.to("Sysop Security :").type("300");
    h.to("D-Flag :", "Sysop Security :").type("o");
    h.to("Type     :").keys({k::Space, k::Space});            // Newsgroup
    h.to("Status   :").keys({k::Space, k::Space, k::Space});  // Read-Only
    h.to("Users    :").keys({k::Space});                      // Aliases only
    h.to("Days old :").type("255");
    h.to("Days rcvd:").type("30");
    h.to("Max msgs :").type("65535");
    h.to("Echoinfo :").type("n");
    h.to("Combined :").type("y");
    h.to("Attaches :").type("y");  // SoftCRs kept N
    h.to("Deletes  :").type("y");
    h.to("Age      :").type("18");
    h.to("Group    :").type("7");
    h.to("AltGroup1:").type("65535");
    h.to("AltGroup2:").type("2");
    h.to("AltGroup3:").type("0");  // AllGroups kept Y
    h.to("FE-Origin:").type("y");
    h.to("Start at#:").type("1000");
    h.to("Net-Reply:").type("5");
    h.to_group_picker().keys({k::Space, k::Down, k::Down, k::Space, k::Tab});  // A and C
    h.keys({k::F10});                                                          // back on field 1
    EXPECT_EQ(edit_ra_sets(), 1);
    EXPECT_EQ(h.term.remaining(), 0u);

    Bytes want = before;
    std::fill(want.begin(), want.begin() + 60, 0);
    put_str(want, 0, "My Group Set");
    want[60] = 30;
    want[61] = 255;
    put_le(want, 62, 65535, 2);
    want[64] = 0x02 | 0x04 | 0x40;  // 0x08 and 0x20 cleared with Echoinfo
    want[65] = 0x03;
    put_le(want, 66, 100, 2);
    fill(want, 68, {0x09, 0x01, 0x00, 0xFF});
    fill(want, 72, {0x02, 0x02, 0xFF, 0x00});
    put_le(want, 76, 64000, 2);
    fill(want, 78, {0x01, 0, 0, 0});
    fill(want, 82, {0, 0, 0, 0x80});
    put_le(want, 92, 300, 2);
    fill(want, 94, {0, 0, 0, 0});
    fill(want, 98, {0, 0, 0, 0x01});
    want[114] = 1;
    put_le(want, 116, 7, 2);
    put_le(want, 118, 65535, 2);
    put_le(want, 120, 2, 2);
    put_le(want, 122, 0, 2);
    put_le(want, 264, 5, 2);
    want[268] = 18;
    want[269] = 3;
    want[275] = 1;
    want[276 + 0] = 1;
    want[276 + 2] = 1;
    put_le(want, 532, 1000, 2);
    want[534] = 2;
    const Bytes got = group_in_file(0);
    for (std::size_t i = 0; i < kGroupBytes; ++i) EXPECT_EQ(int(got[i]), int(want[i])) << "offset " << i;
    EXPECT_EQ(read_cfg().size(), cfg::kFileSize);
}

Bytes stored_area() {
    Bytes r(kAreaBytes, 0);
    put_str(r, 0, "OLD.TAG");
    put_le(r, 50, 20, 2);                               // days_rcvd
    r[56] = 0x20;                                       // option_bits: a SuperBBS bit only
    r[57] = 0x02;                                       // common_bits: FE-Origin
    fill(r, 78, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11});  // reserved
    r[104] = 2;                                         // sbbs_status
    r[114] = 1;                                         // name_option
    put_str(r, 116, "Moderator");
    r[194] = 2;    // echomail_tag_option
    r[255] = 'Z';  // sbbs_group
    r[256] = 7;    // area_status beyond the list
    r[259] = 3;    // reserved byte
    r[400] = 0xBB;
    return r;
}

TEST_F(RaSets, AreaSetSavedWithWordWidthsAfterYesWentBackToAFailingValue) {
    set_kind = 1;
    const Bytes before = stored_area();
    put_area(1, before);
    write_cfg(file);

    h.keys({k::Down, k::Enter});  // slot 2
    h.type("comp.lang.c");        // upper case
    h.to("Read Security  :").type("5");
    h.to("A-Flag :", "Read Security  :").type("x");
    h.to("Write Security :").type("6");
    h.to("Sysop Security :").type("7");
    h.to("Status   :").keys({k::Space});            // "#7" -> Pvt/Pub
    h.to("Users    :").keys({k::Space, k::Space});  // Pick an alias
    h.to("Days old :").type("300").keys({k::Tab});  // held
    h.keys({k::Esc, k::ch('y')});                   // not stored: back to the days
    h.type("30").keys({k::F10});
    EXPECT_EQ(edit_ra_sets(), 1);
    EXPECT_EQ(h.term.remaining(), 0u);

    // The status field showed the stored code as a number.
    const long at_status = first_help("Status of area");
    ASSERT_GE(at_status, 0);
    EXPECT_EQ(text_on(read_at(static_cast<std::size_t>(at_status)), 7, 41, 9), "#7       ");
    // "300" held the cursor on "Days old :", and "y" brought it back there.
    EXPECT_TRUE(
        refused_in(read_at(h.term.snapshots.size() - 5), "Days old :", "The largest number this field takes is"));
    EXPECT_TRUE(
        refused_in(read_at(h.term.snapshots.size() - 3), "Days old :", "The largest number this field takes is"));

    Bytes want = before;
    std::fill(want.begin(), want.begin() + 50, 0);
    put_str(want, 0, "COMP.LANG.C");
    put_le(want, 52, 30, 2);
    want[56] = 0x00;  // written whole: 0x20 cleared
    want[57] = 0x02;
    put_le(want, 58, 5, 2);
    fill(want, 60, {0x01, 0, 0, 0});
    put_le(want, 68, 6, 2);
    put_le(want, 84, 7, 2);
    want[256] = 0;
    want[260] = 2;
    const Bytes got = area_in_file(1);
    for (std::size_t i = 0; i < kAreaBytes; ++i) EXPECT_EQ(int(got[i]), int(want[i])) << "offset " << i;
}

// ---- Field order -----------------------------------------------------------

// Fields of both kinds after the name, in the order Tab visits them.
std::vector<FieldName> ra_fields() {
    std::vector<FieldName> f = {{"Description to use  :"}};
    for (const char* level : {"Read Security  :", "Write Security :", "Sysop Security :"}) {
        f.push_back({level});
        for (const char* flags : {"A-Flag :", "B-Flag :", "C-Flag :", "D-Flag :"}) f.push_back({flags, level});
    }
    for (const char* label :
         {"Type     :", "Status   :", "Users    :", "Days old :", "Days rcvd:", "Max msgs :", "Echoinfo :",
          "Combined :", "Attaches :", "SoftCRs  :", "Deletes  :", "Age      :", "Group    :", "AltGroup1:",
          "AltGroup2:", "AltGroup3:", "AllGroups:", "FE-Origin:", "Start at#:", "Net-Reply:"})
        f.push_back({label});
    return f;
}

struct RaOrder : BoardSetsTest {};

TEST_F(RaOrder, TabVisitsTheGroupSetFieldsInOrder) {
    store_slot1(0, Rec(kGroupBytes).str(grp::comment, "Set", 60));
    std::vector<FieldName> order = {{"Comment for this set:"}};
    for (const FieldName& f : ra_fields()) order.push_back(f);
    order.push_back({""});  // the FastEcho groups, last
    EXPECT_TRUE(visits_in_order(*this, edit_ra_sets, order));
}

TEST_F(RaOrder, TabVisitsTheAreaSetFieldsInOrder) {
    store_slot1(1, Rec(kAreaBytes).str(area::tag, "ECHO", 50));
    std::vector<FieldName> order = {{"AreaTag:"}};
    for (const FieldName& f : ra_fields()) order.push_back(f);
    EXPECT_TRUE(visits_in_order(*this, edit_ra_sets, order));
}

// ---- Checks that hold the cursor -----------------------------------------

struct HoldCase {
    const char* name;
    const char* label;  // of the field
    std::vector<Key> keys;
    bool held;
    const char* help;  // help line of the field
};

std::ostream& operator<<(std::ostream& o, const HoldCase& c) { return o << c.name; }

std::vector<Key> typed(const std::string& s) {
    std::vector<Key> v;
    for (char c : s) v.push_back(k::ch(c));
    return v;
}

const char* kReadHelp = "Security level needed to read in an area";
const char* kDaysOldHelp = "Days to keep messages";
const char* kMaxHelp = "Maximum number of messages to keep";

const HoldCase kHolds[] = {
    {"empty comment", "Comment for this set:", {k::Bksp, k::Bksp, k::Bksp}, true, "Your comment for this setting"},
    {"read security 64001", "Read Security  :", typed("64001"), true, kReadHelp},
    {"read security 64000", "Read Security  :", typed("64000"), false, kReadHelp},
    {"write security 64001", "Write Security :", typed("64001"), true, "Security level needed to write into an area"},
    {"sysop security 99999", "Sysop Security :", typed("99999"), true, "Security level needed for Sysop-Access"},
    {"days old 256", "Days old :", typed("256"), true, kDaysOldHelp},
    {"days old 255", "Days old :", typed("255"), false, kDaysOldHelp},
    {"days rcvd 256", "Days rcvd:", typed("256"), true, "Days to keep received messages"},
    {"max msgs 65536", "Max msgs :", typed("65536"), true, kMaxHelp},
    {"max msgs 65535", "Max msgs :", typed("65535"), false, kMaxHelp},
    {"empty yes/no", "Echoinfo :", {k::Del}, true, "Append Echomail-Info to messages (Origin etc...) ?"},
    {"age 99", "Age      :", typed("99"), false, "How old must users be to get access to this area(s) ?"},
    {"group 65536", "Group    :", typed("65536"), true, "To which primary group do these areas belong ?"},
    {"alt group 3 65536", "AltGroup3:", typed("65536"), true, "To which alternate group 3 do these areas belong ?"},
    {"start at 65536", "Start at#:", typed("65536"), true, "Startingnumber for Messages.RA"},
    {"net reply 65536", "Net-Reply:", typed("65536"), true, "Boardnumber for Netmail-Replies"},
};

class RaHold : public RaSets, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(RaHold, FailingValuesKeepTheCursor) {
    const HoldCase& c = GetParam();
    Bytes r(kGroupBytes, 0);
    put_str(r, 0, "Set");
    r[64] = 0x01;  // Echoinfo Y, so that deleting it empties the field
    put_group(0, r);
    write_cfg(file);
    h.keys({k::Enter}).to(c.label);
    for (const Key& key : c.keys) h.term.push(key);
    h.keys({k::Tab});
    if (c.held) h.keys({k::F10});  // does not end the form on a failing value
    h.keys({k::Esc, k::ch('n')});
    EXPECT_EQ(edit_ra_sets(), 2);
    EXPECT_EQ(h.term.remaining(), 0u);
    const std::string help = help_on(read_at(h.term.snapshots.size() - 2), std::strlen(c.help));
    if (c.held) {
        // F10 was refused too: row 25 says why until the next key.
        const Key first = c.keys.front();
        const bool number = !first.extended && first.code >= '0' && first.code <= '9';
        EXPECT_TRUE(
            refused_in(read_at(h.term.snapshots.size() - 2), c.label,
                       number ? "The largest number this field takes is " : "This field may not be left empty"));
    } else {
        EXPECT_NE(help, c.help);
    }
    EXPECT_EQ(group_in_file(0), r);
}

INSTANTIATE_TEST_SUITE_P(Table, RaHold, ::testing::ValuesIn(kHolds));

// ---- Moves, codes, long texts ---------------------------------------------

TEST_F(RaSets, NewGroupSetWalksAllFieldsAndWraps) {
    write_cfg(file);
    h.keys({k::Enter, k::Tab});  // empty comment: held
    h.type("New");
    h.to_group_picker();  // no empty field holds the cursor on the way
    h.keys({k::Tab});     // leaves the picker: field 1 again
    h.keys({k::Esc, k::ch('y')});
    EXPECT_EQ(edit_ra_sets(), 1);
    EXPECT_GE(first_help("This setting is valid for the these FE-groups"), 0);
    EXPECT_EQ(help_on(read_at(h.term.snapshots.size() - 2), 29), "Your comment for this setting");
    EXPECT_EQ(cfg::get_text(sets::current_set(), 0, 60), "New");
}

TEST_F(RaSets, AreaSetWrapsBetweenNetReplyAndTag) {
    set_kind = 1;
    Bytes r(kAreaBytes, 0);
    put_str(r, 0, "ECHO");
    put_area(0, r);
    write_cfg(file);
    h.keys({k::Enter, k::Up, k::Down, k::Esc});
    EXPECT_EQ(edit_ra_sets(), 2);
    EXPECT_EQ(help_on(at_key(2), 31), "Boardnumber for Netmail-Replies");
    EXPECT_EQ(help_on(at_key(3), 43), "For which area shall this setting be used ?");
    EXPECT_EQ(text_on(at_key(1), 3, 5, 8), "AreaTag:");
    EXPECT_EQ(first_help("This setting is valid"), -1);
    EXPECT_NE(text_on(at_key(1), 20, 30, 20), "Valid for FE-Groups:");
}

TEST_F(RaSets, GroupsOnlyToggledAndEscAsksToSave) {
    Bytes r(kGroupBytes, 0);
    put_str(r, 0, "Grp");
    put_group(0, r);
    write_cfg(file);
    // Up from field 1 enters the picker; Esc there leaves it to field 1.
    h.keys({k::Enter, k::Up, k::Space, k::Esc, k::Esc, k::ch('y')});
    EXPECT_EQ(edit_ra_sets(), 1);
    Bytes want = r;
    want[276] = 1;
    EXPECT_EQ(group_in_file(0), want);
    // The value shows the chosen letters once back in field 1.
    EXPECT_EQ(at_key(4).ch(20, 51), 'A');
}

TEST_F(RaSets, PickerShiftTabGoesToNetReply) {
    Bytes r(kGroupBytes, 0);
    put_str(r, 0, "Grp");
    put_group(0, r);
    write_cfg(file);
    h.keys({k::Enter, k::Up, k::ShiftTab, k::Esc});
    EXPECT_EQ(edit_ra_sets(), 2);
    EXPECT_EQ(help_on(at_key(3), 31), "Boardnumber for Netmail-Replies");
}

TEST_F(RaSets, ScreenShowsStoredValues) {
    Bytes r = stored_group();
    r[269] = 4;  // No reply
    put_group(0, r);
    write_cfg(file);
    h.keys({k::Enter, k::Esc});
    EXPECT_EQ(edit_ra_sets(), 2);
    const CellScreen& s = at_key(1);
    EXPECT_EQ(s.ch(2, 2), 0xD5);
    EXPECT_EQ(s.ch(23, 78), 0xBE);
    EXPECT_EQ(text_on(s, 3, 5, 25), "Comment for this set: Old");
    EXPECT_EQ(text_on(s, 8, 5, 17), "B-Flag : XO------");
    EXPECT_EQ(text_on(s, 9, 5, 17), "C-Flag : ------X-");
    EXPECT_EQ(text_on(s, 10, 5, 17), "D-Flag : ----O---");
    EXPECT_EQ(text_on(s, 7, 30, 19), "Status   : No reply");
    EXPECT_EQ(text_on(s, 9, 41, 1), "8");
    EXPECT_EQ(text_on(s, 12, 41, 1), "Y");
    EXPECT_EQ(text_on(s, 17, 41, 2), "21");
    EXPECT_EQ(s.ch(20, 51), 'B');
    EXPECT_EQ(s.attr(3, 5), attr_of(0, 7));
    EXPECT_EQ(s.attr(4, 27), attr_of(11, 1));
}

TEST_F(RaSets, LongCommentKeptUnlessChanged) {
    Bytes r(kGroupBytes, 0);
    const std::string long_comment = "Comment written elsewhere, longer than fifty cells, 59 ch";
    ASSERT_GT(long_comment.size(), 50u);
    put_str(r, 0, long_comment);
    put_group(0, r);
    write_cfg(file);
    h.keys({k::Enter, k::Tab, k::F10});
    EXPECT_EQ(edit_ra_sets(), 1);
    EXPECT_EQ(slice(group_in_file(0), 0, static_cast<uint32_t>(long_comment.size())),
              Bytes(long_comment.begin(), long_comment.end()));
    EXPECT_EQ(text_on(at_key(2), 3, 27, 50), long_comment.substr(0, 50));

    // A change to the shown part keeps what the field shows.
    h.keys({k::Enter, k::Home, k::Del, k::Tab, k::F10});
    EXPECT_EQ(edit_ra_sets(), 1);
    const Bytes got = group_in_file(0);
    std::string cut = long_comment.substr(1, 49);
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    EXPECT_EQ(cfg::get_text(got, 0, 60), cut);
}

}  // namespace
}  // namespace mx
