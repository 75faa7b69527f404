// Area-list definitions: the list loader's tidy-up, appending the section to
// an older file, delete and reload, scrolling, the form's record bytes, and
// the help boxes of MENDRIX.HLP (present, absent, damaged).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "area_list_bytes.h"
#include "config/config.h"
#include "editors/area_lists.h"
#include "editors/editors.h"
#include "editors/help_file.h"
#include "fastecho/fastecho.h"
#include "test_support.h"
#include "ui/dialogs.h"
#include "ui/state.h"
#include "watchdog.h"

namespace mx {
namespace {

using namespace test;
using Bytes = std::vector<uint8_t>;
using R = test::ListBytes;

// The section's 6-byte header stands just before this, at 14584.
constexpr uint32_t kStart = 14590;  // record 0 of section 7 in a file of fixed layout

// Records follow each other without gaps. Record 254, the last, starts at 14590 + 254 * 1006 =
// 270114 and ends at 271120, the end of the section.
uint32_t rec_at(int i) { return kStart + static_cast<uint32_t>(i) * 1006u; }

// Writes the 6 bytes of a section header: the number as two bytes with the high one zero, then the
// offset of the next header, lowest byte first. 271120 (0x42310) becomes 10 23 04 00.
void put_header(Bytes& f, uint32_t at, uint8_t number, uint32_t next) {
    f[at] = number;
    f[at + 1] = 0;
    for (int b = 0; b < 4; ++b) f[at + 2 + b] = static_cast<uint8_t>(next >> (8 * b));
}

// A file of the fixed layout holding sections 1 to `last`.
Bytes layout_file(int last) {
    // The file ends exactly where the header after section `last` would start, and all section
    // contents are zero. `last` must be at least 1, as it is used less one as an index.
    Bytes f(cfg::kSections[static_cast<std::size_t>(last - 1)].next_header, 0);
    for (int n = 1; n <= last; ++n) {
        const cfg::SectionInfo& s = cfg::kSections[static_cast<std::size_t>(n - 1)];
        put_header(f, s.header_at, s.number, s.next_header);
    }
    return f;
}

// Overwrites in place and never grows the file, so `f` must already hold section 7, as
// layout_file(9) does.
void put_record(Bytes& f, int i, const R& r) { std::copy(r.bytes.begin(), r.bytes.end(), f.begin() + rec_at(i)); }

R record_in(const Bytes& f, int i) {
    R r;
    std::copy_n(f.begin() + rec_at(i), R::kSize, r.bytes.begin());
    return r;
}

// A record the loader leaves alone as long as `comment` passes its rules: the sort byte stays 0,
// which is in range. Tests compare such records byte for byte after a reload.
R named(const std::string& comment) {
    R r;
    r.set_text(R::kComment, comment);
    r.set_text(R::kPath, "C:\\AREAS.LST");
    r.set_text(R::kListFormat, "%a");
    return r;
}

// The 4-byte head of a help block.
std::string head(uint8_t n, uint8_t top, uint8_t left) {
    // Built from single characters because the last byte is a NUL, which would end a string made
    // from a plain literal. The casts allow block numbers above 127, such as 0xFF.
    return std::string{static_cast<char>(n), static_cast<char>(top), static_cast<char>(left), '\0'};
}

bool all_zero(const R& r) {
    return std::all_of(r.bytes.begin(), r.bytes.end(), [](uint8_t b) { return b == 0; });
}

// Gives each test its own directory and clears the global state of the editor, which would
// otherwise carry over from the test before. Tests queue keys in `h`, run an editor function until
// it returns, then look at the file and at the screens recorded while keys were read.
struct AreaListsTest : ::testing::Test {
    Headless h;
    std::filesystem::path dir;
    // The handler found at SetUp, put back by TearDown so that tests outside this fixture get it
    // again.
    void (*saved_report)(const std::string&) = nullptr;

    void SetUp() override {
        // mkdtemp writes the final name into this string, so it has to be a modifiable buffer.
        std::string tmpl = temp_template("mx_al_");  // short: messages show the whole path
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        cfg::config_path = (dir / "MENDRIX.CFG").string();
        help_path = (dir / "MENDRIX.HLP").string();
        ui::modified_flag = 0;
        fe::fe_group_names.fill(0);
        ui::fe_group_flags.fill(0);
        area_list_start = area_list_position = 0;
        area_list_record.clear();
        saved_report = cfg::report_error;
        // Silences error reports; the tests judge failures by the screen and the file instead.
        cfg::report_error = [](const std::string&) {};
    }
    void TearDown() override {
        cfg::report_error = saved_report;
        std::filesystem::remove_all(dir);
    }

    void write_cfg(const Bytes& f) { write_file(cfg::config_path, f); }
    Bytes read_cfg() const {
        // Read in binary and whole, so that comparisons cover every byte. A file that cannot be
        // opened gives an empty vector.
        std::ifstream in(cfg::config_path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void write_help(const std::string& text) { write_file(help_path, Bytes(text.begin(), text.end())); }
    static void write_file(const std::string& path, const Bytes& b) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // The screen as it was at read number i (h.term.read_of gives the read
    // of a script entry).
    const CellScreen& at_key(std::size_t i) const { return h.term.snapshots.at(i); }
    // The first screen whose help line starts with `help`.
    const CellScreen* at_help(const std::string& help) const {
        // Screens are searched from the oldest, and the pointer refers into the snapshot list, so
        // it is good only until that list changes or is cleared. Null means that no recorded
        // screen had this help line.
        for (const CellScreen& s : h.term.snapshots) {
            std::string row;
            for (int c = 1; c <= static_cast<int>(help.size()); ++c) row.push_back(static_cast<char>(s.ch(25, c)));
            if (row == help) return &s;
        }
        return nullptr;
    }
};

// Rows and columns count from 1. The cells come back as raw code page 437 bytes, so expected texts
// spell frames and umlauts as \x escapes.
std::string text_on(const CellScreen& s, int row, int col, int n) {
    std::string t;
    for (int c = col; c < col + n; ++c) t.push_back(static_cast<char>(s.ch(row, c)));
    return t;
}

// ---- The list loader --------------------------------------------------------

struct TidyCase {
    const char* name;
    std::string comment;  // written byte for byte (up to 60 bytes)
    // Stored as an unsigned byte. The table tries both sides of the upper limit, 5 and 6, and
    // 0x80, which is negative when the byte is read as signed.
    uint8_t sort;
    bool cleared;
};

// A record is kept when its comment is empty or starts with an ASCII letter, a digit or a blank,
// is not exactly "Unused", and its sort byte is 0 to 5. Each cleared row breaks one of these
// conditions, so a failure points at one rule.
const TidyCase kTidy[] = {
    {"letter first kept", "Echo list", 0, false},
    {"digit first kept", "2nd list", 5, false},
    {"blank first kept", " indented", 1, false},
    {"dash first cleared", "-- old list", 0, true},
    {"umlaut first cleared", "\x84rger", 0, true},
    {"control byte first cleared", "\x01list", 0, true},
    {"high byte first cleared", "\xFFlist", 0, true},
    {"sort byte 6 cleared", "Areas", 6, true},
    {"negative sort byte cleared", "Areas", 0x80, true},
    {"comment Unused cleared", "Unused", 0, true},
    {"comment starting Unused kept", "Unused areas", 0, false},
    {"empty comment kept", "", 0, false},
};

TEST_F(AreaListsTest, LoaderClearsGarbageAndKeepsTheRest) {
    Bytes f = layout_file(9);
    const std::size_t n = std::size(kTidy);
    for (std::size_t i = 0; i < n; ++i) {
        R r;
        // Fills the record with a pattern that differs from record to record, so that a byte lost
        // from a kept record, or left over in a cleared one, shows up. The comment and the sort
        // byte are then set over it.
        for (std::size_t b = 0; b < R::kSize; ++b) r.bytes[b] = static_cast<uint8_t>(b * 7 + i);
        // Clears all 60 bytes of the comment first, because the copy below adds no terminator of
        // its own.
        std::memset(r.bytes.data(), 0, 60);
        std::memcpy(r.bytes.data(), kTidy[i].comment.data(), kTidy[i].comment.size());
        r.set_list_sort(kTidy[i].sort);
        put_record(f, static_cast<int>(i), r);
    }
    write_cfg(f);
    h.term.keep_snapshots = true;
    h.keys({k::Esc});
    // Esc leaves the list without a choice, hence 0. The clearing is still expected in the file,
    // because it belongs to loading the list and not to leaving it.
    EXPECT_EQ(pick_area_list(), 0);

    const Bytes after = read_cfg();
    ASSERT_EQ(after.size(), f.size());
    const CellScreen& list = at_key(0);
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(kTidy[i].name);
        const int idx = static_cast<int>(i);
        if (kTidy[i].cleared) {
            EXPECT_TRUE(all_zero(record_in(after, idx)));
        } else {
            EXPECT_EQ(record_in(after, idx).bytes, record_in(f, idx).bytes);
        }
        // An empty comment is shown as "Unused" too, although its record stays as it is in the
        // file.
        const std::string shown = kTidy[i].cleared || kTidy[i].comment.empty() ? "Unused" : kTidy[i].comment;
        // The blank at the end proves that the text stops there: a list showing "Unused areas" in
        // place of "Unused" would still match its first six letters.
        EXPECT_EQ(text_on(list, 8 + idx, 11, static_cast<int>(shown.size()) + 1), shown + " ");
    }
    // Everything outside the cleared records is as it was.
    for (std::size_t i = 0; i < n; ++i)
        if (kTidy[i].cleared) put_record(f, static_cast<int>(i), R{});
    EXPECT_EQ(after, f);
}

TEST_F(AreaListsTest, ListWindowAndHighlight) {
    Bytes f = layout_file(9);
    put_record(f, 0, named("First"));
    write_cfg(f);
    h.term.keep_snapshots = true;
    // A screen is recorded as each key is read, before the key acts: screen 0 is the list as
    // opened, screen 1 is what Down made of it.
    h.keys({k::Down, k::Esc});
    pick_area_list();
    const CellScreen& s = at_key(0);
    // The frame is 65 cells wide, from column 8 to column 72: a corner, 63 line characters and a
    // corner.
    EXPECT_EQ(text_on(s, 7, 8, 65), std::string("\xDA").append(63, '\xC4').append("\xBF"));
    EXPECT_EQ(text_on(s, 23, 8, 1), "\xC0");
    EXPECT_EQ(s.attr(8, 11), attr_of(15, 0));  // highlight on the first row
    EXPECT_EQ(s.attr(8, 69), attr_of(15, 0));  // across the 59 cells
    EXPECT_EQ(s.attr(9, 11), attr_of(11, 1));
    EXPECT_EQ(s.attr(24, 10), 0x07);  // shadow below
    EXPECT_FALSE(s.cursor_visible);
    EXPECT_EQ(at_key(1).attr(9, 11), attr_of(15, 0));
    EXPECT_EQ(at_key(1).attr(8, 11), attr_of(11, 1));
}

TEST_F(AreaListsTest, DamagedOrMissingFileRefusesWithAMessage) {
    struct Case {
        const char* name;
        bool file;
    };
    for (const Case c : {Case{"damaged chain", true}, Case{"no file", false}}) {
        SCOPED_TRACE(c.name);
        // Needed for the second case, which must not find the file of the first.
        std::filesystem::remove(cfg::config_path);
        Bytes f = layout_file(6);
        // Replaces the header of section 6, which stands at 808, by one that leads back to itself.
        // Following the chain from there never reaches section 7.
        put_header(f, 808, 6, 808);  // next_header pointing at itself
        if (c.file) write_cfg(f);
        h.term.keep_snapshots = true;
        // Both cases run on one terminal, so the screens of the first go before at_key(0) can mean
        // the second.
        h.term.snapshots.clear();
        h.keys({k::Enter});  // closes the message
        EXPECT_EQ(pick_area_list(), 0);
        EXPECT_EQ(h.term.remaining(), 0u);
        // One screen means one key read: the message took the Enter, and no list was opened behind
        // it.
        ASSERT_EQ(h.term.snapshots.size(), 1u);
        EXPECT_NE(text_on(at_key(0), 12, 1, 80).find("MENDRIX.CFG"), std::string::npos);
        EXPECT_NE(text_on(at_key(0), 13, 1, 80).find(cfg::config_path), std::string::npos);  // already full
        if (c.file) {
            // A refused file must be neither repaired nor extended, and a missing one must not be
            // created.
            EXPECT_EQ(read_cfg(), f);
        } else {
            EXPECT_FALSE(std::filesystem::exists(cfg::config_path));
        }
    }
}

TEST_F(AreaListsTest, FileEndingAfterSection6GetsSection7AndOpensRecord0) {
    write_cfg(layout_file(6));
    h.term.keep_snapshots = true;
    h.keys({k::Esc});
    EXPECT_EQ(edit_area_lists(), 0);
    const Bytes f = read_cfg();
    // Section 7 is added in full: its header at 14584, then 255 records of 1006 bytes, 14590 +
    // 256530 = 271120.
    ASSERT_EQ(f.size(), 271120u);
    EXPECT_EQ(f[14584], 7);
    // The header's link, lowest byte first, points to the end of the file, where a next section
    // would start.
    EXPECT_EQ(f[14586] | f[14587] << 8 | f[14588] << 16 | f[14589] << 24, 271120);
    EXPECT_TRUE(std::all_of(f.begin() + 14590, f.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(area_list_start, kStart);
    // Both offsets are equal because record 0 was opened.
    EXPECT_EQ(area_list_position, kStart);
    // The first key already went to the form's first field, not to a list.
    EXPECT_EQ(text_on(at_key(0), 25, 1, 31), "Your comment for this area-list");
    EXPECT_EQ(text_on(at_key(0), 7, 7, 12), "Comment    :");
}

TEST_F(AreaListsTest, DeleteWritesUnusedAndReloadClearsIt) {
    Bytes f = layout_file(9);
    for (int i = 0; i < 4; ++i) put_record(f, i, named("List " + std::to_string(i)));
    write_cfg(f);
    h.term.keep_snapshots = true;
    // A typed S (the code of Del) does nothing; Del asks, y + Enter deletes.
    h.keys({k::Down, k::Down, k::ch('S'), k::Del, k::ch('y'), k::Enter, k::Esc});
    EXPECT_EQ(pick_area_list(), 0);
    EXPECT_EQ(h.term.remaining(), 0u);
    // Screen 3 is recorded when Del is read, so it shows what S did. Screen 4 is recorded when y
    // is read and has the question on it.
    EXPECT_EQ(text_on(at_key(3), 12, 26, 28).find("Delete setting"), std::string::npos);  // not after S
    EXPECT_NE(text_on(at_key(4), 12, 26, 28).find("Delete setting"), std::string::npos);
    // The two Downs put the highlight on record 2, which is on row 10. Its new comment is shown
    // there, and the highlight stays.
    EXPECT_EQ(text_on(at_key(6), 10, 11, 7), "Unused ");
    EXPECT_EQ(at_key(6).attr(10, 11), attr_of(15, 0));

    Bytes after = read_cfg();
    // Just the word "Unused" and zeros: the path and the list format of the deleted record have to
    // be gone as well.
    R expected;
    expected.set_text(R::kComment, "Unused");
    EXPECT_EQ(record_in(after, 2).bytes, expected.bytes);
    EXPECT_EQ(record_in(after, 1).bytes, record_in(f, 1).bytes);

    // Next time the list is loaded, that record is cleared to zeros.
    h.term.snapshots.clear();
    h.keys({k::Esc});
    EXPECT_EQ(pick_area_list(), 0);
    after = read_cfg();
    EXPECT_TRUE(all_zero(record_in(after, 2)));
    EXPECT_EQ(text_on(at_key(0), 10, 11, 7), "Unused ");
}

TEST_F(AreaListsTest, DeleteAnsweredNoChangesNothing) {
    Bytes f = layout_file(9);
    put_record(f, 0, named("Keep"));
    write_cfg(f);
    // Enter after the n confirms the answer; Esc then leaves the list itself.
    h.keys({k::Del, k::ch('n'), k::Enter, k::Esc});
    EXPECT_EQ(pick_area_list(), 0);
    EXPECT_EQ(read_cfg(), f);
}

TEST_F(AreaListsTest, DeleteQuestionIsNoChangeOfTheOpenedRecord) {
    Bytes f = layout_file(9);
    put_record(f, 0, named("Gone"));
    // A second record, so that the form opened after the deletion shows one that was not touched.
    put_record(f, 1, named("Opened"));
    write_cfg(f);
    // Esc in the unchanged form must not ask whether to keep the changes.
    h.keys({k::Del, k::ch('y'), k::Enter, k::Down, k::Enter, k::Esc});
    // The script ends with the Esc and holds no answer to a save question, so a form that took the
    // record as changed would be left waiting for a key.
    EXPECT_EQ(edit_area_lists(), 0);
    EXPECT_EQ(h.term.remaining(), 0u);
    EXPECT_EQ(record_in(read_cfg(), 1).bytes, record_in(f, 1).bytes);
}

TEST_F(AreaListsTest, ScrollingStopsAtTheLastRecord) {
    Bytes f = layout_file(9);
    // Fills all 255 records, List 000 to List 254, so that the list can scroll down to the end of
    // the section.
    for (int i = 0; i < 255; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "List %03d", i);
        put_record(f, i, named(name));
    }
    write_cfg(f);
    h.term.keep_snapshots = true;
    // From record 0, 254 steps reach record 254; the Down after this loop has nowhere to go.
    for (int i = 0; i < 254; ++i) h.keys({k::Down});
    h.keys({k::Down, k::Enter});  // one Down too many: top stays 241
    EXPECT_EQ(pick_area_list(), 1);
    // The position is a byte offset into the file, not an index: 270114 for record 254.
    EXPECT_EQ(area_list_position, rec_at(254));
    EXPECT_EQ(R(area_list_record).text(R::kComment), "List 254");
    // Screen 254 is read before the surplus Down acts and 255 after it. The window's 15 rows, 8 to
    // 22, must show records 240 to 254 in both, with the highlight on the last.
    for (std::size_t key : {254u, 255u}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(text_on(at_key(key), 8, 11, 8), "List 240");
        EXPECT_EQ(text_on(at_key(key), 22, 11, 8), "List 254");
        EXPECT_EQ(at_key(key).attr(22, 11), attr_of(15, 0));
    }
}

TEST_F(AreaListsTest, UpAtTheTopStays) {
    Bytes f = layout_file(9);
    put_record(f, 0, named("Zero"));
    write_cfg(f);
    h.keys({k::Up, k::ch('H'), k::Enter});  // a typed H (the code of Up) does nothing
    EXPECT_EQ(pick_area_list(), 1);
    // After two keys that must not move the highlight, Enter picks record 0: the return value is 1
    // and the position is the start of the section.
    EXPECT_EQ(area_list_position, kStart);
    EXPECT_EQ(R(area_list_record).text(R::kComment), "Zero");
}

// ---- The form ------------------------------------------------------------

TEST_F(AreaListsTest, FullEditWritesEveryField) {
    Bytes f = layout_file(9);
    R old = named("Old");
    // The 40 group bytes end at 491. The bytes after them get a pattern, so that the test can tell
    // whether saving the form leaves them alone.
    for (std::size_t b = 491; b < R::kSize; ++b) old.bytes[b] = static_cast<uint8_t>(b * 3);
    // The picker covers 26 groups, A to Z. The other 14 bytes get a value that must come through
    // the edit.
    for (std::size_t b = 26; b < 40; ++b) old.bytes[R::kGroupsAt + b] = 0x5A;
    // These are bits 11 to 15, above Creation (0x400). The check below expects exactly 0x069E, so
    // saving is to drop them.
    old.set_include_flags(0xF800);  // bits no flag field owns
    old.set_security(R::MinRead, 7);
    put_record(f, 1, old);
    // A record right behind the edited one, to catch a write that runs past its 1006 bytes.
    put_record(f, 2, named("Next"));
    write_cfg(f);

    h.term.keep_snapshots = true;
    h.keys({k::Down, k::Enter});                        // record 1
    h.type("My areas");                                 // comment, as typed
    h.to("Path & name:").type("c:\\lists\\ echo.lst");  // upper case, no blanks
    h.to("Listformat :").type("%a %d \x84");
    // The picker starts on A: Space marks it, two Downs go to C, Space marks that, and Tab goes on
    // to the next field.
    h.to_group_picker().keys({k::Space, k::Down, k::Down, k::Space, k::Tab});  // groups A and C
    h.to("Header-file:").type("hdr.txt");
    h.to("Group-File :").type("grp.txt");
    h.to("Group-Text :").type("== %g ==");
    h.to("Footer-File:").type("ftr.txt");
    h.to("Min RSec:").type("10");
    h.to("Min WSec:").type("20");
    h.to("Max RSec:").type("65535");
    h.to("Max WSec:").type("300");
    const char* const flags[] = {"Local:", "PT:",       "Passive:",   "Squish:",         "SDM:",     "JAM:",
                                 "QBBS:",  "Zoneinfo:", "Pointinfo:", "Include Points:", "Creation:"};
    // Each letter answers the flag at the same place in the list: y for Local, n for PT, y for
    // Passive and so on, up to y for Creation.
    for (std::size_t i = 0; i < std::size(flags); ++i) h.to(flags[i]).keys({k::ch("ynyynynynyy"[i])});
    // The sort byte starts at 0, so two steps give 2. F10 then saves the record.
    h.to("Sort by:").keys({k::Space, k::Space, k::F10});  // Areatag
    EXPECT_EQ(edit_area_lists(), 0);
    EXPECT_EQ(h.term.remaining(), 0u);

    const Bytes after = read_cfg();
    const R r = record_in(after, 1);
    EXPECT_EQ(r.text(R::kComment), "My areas");
    EXPECT_EQ(r.text(R::kPath), "C:\\LISTS\\ECHO.LST");
    EXPECT_EQ(r.text(R::kListFormat), "%a %d \x84");
    EXPECT_EQ(r.text(R::kHeaderFile), "HDR.TXT");
    EXPECT_EQ(r.text(R::kGroupFile), "GRP.TXT");
    EXPECT_EQ(r.text(R::kGroupText), "== %g ==");
    EXPECT_EQ(r.text(R::kFooterFile), "FTR.TXT");
    EXPECT_EQ(r.security(R::MinRead), 10);
    EXPECT_EQ(r.security(R::MinWrite), 20);
    EXPECT_EQ(r.security(R::MaxRead), 65535);
    EXPECT_EQ(r.security(R::MaxWrite), 300);
    // The security values start at 442 with two bytes each, so Max RSec is at 446 and Max WSec at
    // 448. Reading raw bytes here checks the byte order without the helper's u16.
    EXPECT_EQ(r.bytes[446], 0xFF);
    EXPECT_EQ(r.bytes[448], 0x2C);  // 300 little-endian
    EXPECT_EQ(r.bytes[449], 0x01);
    EXPECT_EQ(r.include_flags(), list_flag::Local | list_flag::Passive | list_flag::Squish | list_flag::Jam |
                                     list_flag::ZoneInfo | list_flag::IncludePoints | list_flag::Creation);
    // 0x069E is the sum of 0x002, 0x004, 0x008, 0x010, 0x080, 0x200 and 0x400, stored low byte
    // first: 9E at 440 and 06 at 441.
    EXPECT_EQ(r.bytes[440], 0x9E);
    EXPECT_EQ(r.bytes[441], 0x06);
    EXPECT_EQ(r.list_sort(), 2);
    const auto groups = r.include_groups();
    for (std::size_t g = 0; g < 26; ++g) EXPECT_EQ(groups[g], g == 0 || g == 2 ? 1 : 0) << g;
    for (std::size_t g = 26; g < 40; ++g) EXPECT_EQ(groups[g], 0x5A) << g;
    // Unnamed tail, unused bytes of the text fields and the other records.
    for (std::size_t b = 491; b < R::kSize; ++b) EXPECT_EQ(r.bytes[b], old.bytes[b]) << b;
    // "My areas" has 8 characters, so its terminator is at byte 8.
    EXPECT_EQ(r.bytes[R::kComment.at + 8], 0);
    // The neighbours on both sides and the last record must be unchanged.
    for (int i : {0, 2, 254}) EXPECT_EQ(record_in(after, i).bytes, record_in(f, i).bytes);

    // The picker's result is shown as letters; the sort option steps.
    const CellScreen* header = at_help("Full path and name of the header-file");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(text_on(*header, 12, 23, 3), "AC ");
    EXPECT_EQ(text_on(*header, 10, 7, 8), "%a %d \x84 ");  // format below its label
    EXPECT_EQ(text_on(h.term.snapshots.back(), 20, 16, 11), "Areatag    ");
}

TEST_F(AreaListsTest, FormShowsTheRecord) {
    Bytes f = layout_file(9);
    R r = named("Shown");
    // Above 32767 on purpose: shown as a signed 16-bit number this would be -536.
    r.set_security(R::MaxWrite, 65000);
    // The highest and the lowest of the named flag bits; PassThrough is the one shown as "PT:".
    r.set_include_flags(list_flag::Creation | list_flag::PassThrough);
    r.set_list_sort(5);
    // Byte 1 stands for B and byte 25 for Z, the last letter; the form shows them together as
    // "BZ".
    r.bytes[R::kGroupsAt + 1] = 1;
    r.bytes[R::kGroupsAt + 25] = 1;
    put_record(f, 0, r);
    write_cfg(f);
    h.term.keep_snapshots = true;
    h.keys({k::Enter, k::Esc});
    edit_area_lists();
    const CellScreen& s = at_key(1);
    EXPECT_EQ(text_on(s, 5, 4, 73), std::string("\xDA").append(71, '\xC4').append("\xBF"));
    EXPECT_EQ(text_on(s, 22, 4, 1), "\xC0");
    EXPECT_EQ(text_on(s, 12, 7, 19), "Include groups: BZ ");
    EXPECT_EQ(text_on(s, 17, 58, 15), "Max WSec: 65000");
    EXPECT_EQ(text_on(s, 18, 7, 8), "Local: N");
    EXPECT_EQ(text_on(s, 18, 17, 5), "PT: Y");
    EXPECT_EQ(text_on(s, 19, 59, 11), "Creation: Y");
    EXPECT_EQ(text_on(s, 20, 7, 20), "Sort by: Conference ");
    // The label "Max WSec: " takes ten cells from column 58, so column 68 is the first digit of
    // the value. Label and value have different colours.
    EXPECT_EQ(s.attr(17, 68), attr_of(11, 1));
    EXPECT_EQ(s.attr(17, 58), attr_of(0, 7));
    EXPECT_EQ(s.attr(23, 10), 0x07);  // shadow
}

TEST_F(AreaListsTest, StoredTextsLongerThanTheirFieldsAreKeptUnlessTypedOver) {
    Bytes f = layout_file(9);
    R r;
    // 60 and 80 bytes without a terminator, as another program might leave them.
    std::memset(&r.bytes[R::kComment.at], 'c', 60);
    std::memset(&r.bytes[R::kPath.at], 'P', 60);
    std::memset(&r.bytes[R::kListFormat.at], 'f', 80);
    put_record(f, 0, r);
    write_cfg(f);
    h.term.keep_snapshots = true;
    // The first Enter opens record 0, the next two pass the comment and the path, and F10 saves
    // from the list format.
    h.keys({k::Enter, k::Enter, k::Enter, k::F10});  // through the comment and the path, untouched
    edit_area_lists();
    const CellScreen& s = at_key(1);
    EXPECT_EQ(text_on(s, 7, 76, 1), "\xB3");  // the comment stops before the frame
    EXPECT_EQ(text_on(s, 10, 76, 1), "\xB3");
    // The value starts at column 20, behind its label. Of the 60 stored characters 55 are shown,
    // up to column 74.
    EXPECT_EQ(text_on(s, 7, 20, 55), std::string(55, 'c'));
    // Kept byte for byte: no terminator added, nothing cut.
    EXPECT_EQ(record_in(read_cfg(), 0).bytes, r.bytes);

    // A new value typed over the path goes back with its NUL; the comment
    // and the list format stay whole.
    h.keys({k::Enter, k::Enter}).type("X:\\A.LST").keys({k::F10});
    edit_area_lists();
    const R w = record_in(read_cfg(), 0);
    // text() stops at the end of the field when it finds no NUL, so all 60 characters come back.
    EXPECT_EQ(w.text(R::kComment), std::string(60, 'c'));
    EXPECT_EQ(w.text(R::kPath), "X:\\A.LST");
    // The typed path has 8 characters and its NUL goes to byte 8. From byte 9 on the old P must
    // still stand, so the rest of the field was not cleared.
    EXPECT_EQ(w.bytes[R::kPath.at + 8], 0);
    EXPECT_EQ(w.bytes[R::kPath.at + 9], 'P');
    EXPECT_EQ(w.text(R::kListFormat), std::string(80, 'f'));
}

TEST_F(AreaListsTest, TextsGoBackWithoutClearingTheRestOfTheirFields) {
    Bytes f = layout_file(9);
    R r = named("Old comment");
    r.set_text(R::kGroupText, "-- old group text --");
    // "Old comment" fills bytes 0 to 10 and its NUL is byte 11. The marks begin at 12, behind the
    // end of the text, where a save that clears the field would wipe them.
    for (std::size_t b = R::kComment.at + 12; b < R::kComment.at + 60; ++b) r.bytes[b] = 'x';
    put_record(f, 0, r);
    write_cfg(f);
    h.keys({k::Enter}).type("New").to("Group-Text :").type("==").keys({k::F10});
    edit_area_lists();
    const R w = record_in(read_cfg(), 0);
    // "New" and its NUL cover "Old" and the blank, so "comment", the old NUL and the marks stay
    // behind it. The length is given because a string built from the literal alone would end at
    // the first NUL.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&w.bytes[R::kComment.at]), 14),
              std::string("New\0comment\0xx", 14));
    // The same for the group text: "==" and a NUL replace "-- ", and the other 17 characters stay.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&w.bytes[R::kGroupText.at]), 21),
              std::string("==\0old group text --\0", 21));
    for (std::size_t b = R::kComment.at + 12; b < R::kComment.at + 60; ++b) EXPECT_EQ(w.bytes[b], 'x') << b;
    // Fields left as they were come back byte for byte.
    EXPECT_EQ(w.text(R::kPath), "C:\\AREAS.LST");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&w.bytes[R::kPath.at]), 60),
              std::string(reinterpret_cast<const char*>(&r.bytes[R::kPath.at]), 60));
}

// A definition in record 0, and the keys that open it and go to Min RSec.
Bytes open_at_min_rsec(AreaListsTest& t) {
    Bytes f = layout_file(9);
    put_record(f, 0, named("Sec"));
    t.write_cfg(f);
    t.h.term.keep_snapshots = true;
    // The keys are only queued here. The test adds its own and then starts the editor, and
    // compares the file with the returned copy if nothing may change.
    t.h.keys({k::Enter}).to("Min RSec:");
    return f;
}

TEST_F(AreaListsTest, TabVisitsTheFieldsInOrder) {
    Bytes f = layout_file(9);
    put_record(f, 0, named("Order"));
    write_cfg(f);
    // The empty name stands for the groups field, between the list format and the header file.
    const std::vector<FieldName> order = {{"Comment    :"}, {"Path & name:"},
                                          {"Listformat :"}, {""},
                                          {"Header-file:"}, {"Group-File :"},
                                          {"Group-Text :"}, {"Footer-File:"},
                                          {"Min RSec:"},    {"Min WSec:"},
                                          {"Max RSec:"},    {"Max WSec:"},
                                          {"Local:"},       {"PT:"},
                                          {"Passive:"},     {"Squish:"},
                                          {"SDM:"},         {"JAM:"},
                                          {"QBBS:"},        {"Zoneinfo:"},
                                          {"Pointinfo:"},   {"Include Points:"},
                                          {"Creation:"},    {"Sort by:"}};
    h.term.keep_snapshots = true;
    h.keys({k::Enter});
    // One Tab for each of the 24 fields; the last one leaves "Sort by:", and Esc then closes the
    // unchanged form.
    for (std::size_t i = 0; i < order.size(); ++i) h.keys({k::Tab});
    h.keys({k::Esc});
    EXPECT_EQ(edit_area_lists(), 0);
    // Starts at screen 1, because screen 0 is the list, recorded when Enter was read.
    EXPECT_EQ(order_error(h.term, 1, order), "");
}

TEST_F(AreaListsTest, SecurityAboveLimitHoldsTheCursor) {
    const Bytes f = open_at_min_rsec(*this);
    // 70000 has the five digits a valid value may have but is over the limit. Esc and n then leave
    // the form without saving, so the file must stay as it was.
    h.type("70000").keys({k::Enter, k::F10, k::Esc, k::ch('n')});
    EXPECT_EQ(edit_area_lists(), 0);
    EXPECT_EQ(h.term.remaining(), 0u);
    // Enter and F10 are refused; row 25 says why until the next key.
    const std::size_t esc = h.term.snapshots.size() - 2;
    EXPECT_TRUE(refused_in(at_key(esc), "Min RSec:", "The largest number this field takes is 65535"));
    EXPECT_EQ(read_cfg(), f);
}

TEST_F(AreaListsTest, SecurityAboveLimitGoesBackAfterEscAndYes) {
    open_at_min_rsec(*this);
    // Answering y must not save the record with the value left out or cut: the form stays open at
    // the same field, ready for a new number.
    h.type("99999").keys({k::Enter, k::Esc, k::ch('y')});  // not stored: back
    h.type("5").keys({k::F10});
    EXPECT_EQ(edit_area_lists(), 0);
    EXPECT_EQ(h.term.remaining(), 0u);
    // The last screen is the one for F10, so this is the one recorded when "5" was read, directly
    // after the y.
    const std::size_t back = h.term.snapshots.size() - 2;
    EXPECT_TRUE(refused_in(at_key(back), "Min RSec:", "The largest number this field takes is 65535"));
    EXPECT_EQ(record_in(read_cfg(), 0).security(R::MinRead), 5);
}

// ---- Comments the list keeps -----------------------------------------------

struct CommentCase {
    const char* name;
    std::string typed;  // code page 437
    bool kept;
};

// Makes a failing case appear under its name, not as a dump of its bytes.
std::ostream& operator<<(std::ostream& o, const CommentCase& c) { return o << c.name; }

// Only the exact word "Unused" is refused: other case, or more text behind it, is kept. The umlaut
// is refused although it is a letter, as the list loader clears such a comment too.
const CommentCase kComments[] = {
    {"hash first", "#Local list", false},      {"umlaut first", "\x8Erger-Liste", false},
    {"dash first", "-- list", false},          {"Unused", "Unused", false},
    {"unused in other case", "unused", true},  {"letter first", "Local list", true},
    {"digit first", "2nd list", true},         {"blank first", " indented", true},
    {"Unused and more", "Unused areas", true},
};

// 65 characters long, which is the width the tests read from row 25.
constexpr const char* kCommentRule = "Comments start with a letter, digit or blank and are not \"Unused\"";

class AreaListComments : public AreaListsTest, public ::testing::WithParamInterface<CommentCase> {};

// F10 and "y" to the save question keep a definition only under a comment
// the list keeps when it loads again; any other sends the cursor back to
// the comment with the rule on row 25, and nothing is written.
TEST_P(AreaListComments, KeptOnlyUnderACommentTheListKeeps) {
    const CommentCase& c = GetParam();
    // Saves each comment both ways, since the check has to hold for F10 as well as for y to the
    // save question.
    for (bool by_question : {false, true}) {
        SCOPED_TRACE(by_question ? "ESC and y" : "F10");
        Bytes f = layout_file(9);
        put_record(f, 0, named("Old"));
        write_cfg(f);
        h.term.keep_snapshots = true;
        h.term.snapshots.clear();
        // Both rounds run inside one test without a new SetUp, so the flag and the screens are
        // reset by hand.
        ui::modified_flag = 0;
        h.keys({k::Enter}).type(c.typed);
        if (by_question) h.keys({k::Tab, k::Esc, k::ch('y')});
        else h.keys({k::F10});
        // A refused save leaves the form open, so two more keys are needed to close it without
        // saving.
        if (!c.kept) h.keys({k::Esc, k::ch('n')});
        EXPECT_EQ(edit_area_lists(), 0);
        EXPECT_EQ(h.term.remaining(), 0u);
        if (!c.kept) {
            // The screen read by the closing Esc, just after the refusal.
            const CellScreen& back = at_key(h.term.snapshots.size() - 2);
            EXPECT_EQ(text_on(back, 25, 1, 65), kCommentRule);
            EXPECT_EQ(back.cur_row, 7);
            EXPECT_EQ(read_cfg(), f);
            continue;
        }
        // Loads the list once more: if the form and the loader disagreed about the comment, the
        // saved record would be cleared here.
        h.keys({k::Esc});
        EXPECT_EQ(pick_area_list(), 0);
        const R r = record_in(read_cfg(), 0);
        EXPECT_EQ(r.text(R::kComment), c.typed);
        EXPECT_EQ(r.text(R::kPath), "C:\\AREAS.LST");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AreaListComments, ::testing::ValuesIn(kComments));

// Del writes "Unused"; opening that definition at once shows it, and it is
// kept only under another comment.
TEST_F(AreaListsTest, DeletedDefinitionIsKeptOnlyUnderANewComment) {
    Bytes f = layout_file(9);
    put_record(f, 0, named("Gone"));
    write_cfg(f);
    h.term.keep_snapshots = true;
    h.keys({k::Del, k::ch('y'), k::Enter, k::Enter});     // delete, then open
    h.keys({k::Tab}).type("C:\\NEW.LST").keys({k::F10});  // refused: back to the comment
    // The path typed before the refusal is kept in the form. With a valid comment the second F10
    // saves both.
    h.type("Mine").keys({k::F10});
    EXPECT_EQ(edit_area_lists(), 0);
    EXPECT_EQ(h.term.remaining(), 0u);
    EXPECT_EQ(text_on(at_key(4), 7, 20, 6), "Unused");
    // The last five keys are M, i, n, e and F10, so this is the screen when M was read, straight
    // after the refused save.
    const std::size_t back = h.term.snapshots.size() - 5;
    EXPECT_EQ(text_on(at_key(back), 25, 1, 65), kCommentRule);

    h.keys({k::Esc});
    EXPECT_EQ(pick_area_list(), 0);
    const R r = record_in(read_cfg(), 0);
    EXPECT_EQ(r.text(R::kComment), "Mine");
    EXPECT_EQ(r.text(R::kPath), "C:\\NEW.LST");
}

TEST_F(AreaListsTest, MovesWrapBetweenCommentAndSortBy) {
    Bytes f = layout_file(9);
    put_record(f, 0, named("Wrap"));
    write_cfg(f);
    h.term.keep_snapshots = true;
    h.keys({k::Enter, k::Up, k::Down, k::Esc});
    edit_area_lists();
    // Screen 2 follows Up and shows the help of "Sort by:"; screen 3 follows Down and shows that
    // of the comment.
    EXPECT_EQ(text_on(at_key(2), 25, 1, 19), "Use space to toggle");
    EXPECT_EQ(text_on(at_key(3), 25, 1, 12), "Your comment");
}

TEST_F(AreaListsTest, F1ShowsTemplateBoxesWhereTheyExist) {
    Bytes f = layout_file(9);
    put_record(f, 0, named("Help"));
    write_cfg(f);
    // Block 5 first (skipped), then block 1; no block 2.
    write_help(head(5, 2, 2) + "\xC9\xCD\xBB\n\xC8\xCD\xBC\n" + head(1, 3, 10) +
               "\xC9\xCD\xCD\xCD\xBB\n\xBA%a \xBA\n\xC8\xCD\xCD\xCD\xBC\n");
    h.term.keep_snapshots = true;
    h.keys({k::Enter}).to("Listformat :");
    // The number of entries so far is the index of the F1 queued next. read_of turns such an index
    // into a screen number, so the test need not count the keys that to() uses.
    const std::size_t f1 = h.term.entries();
    h.keys({k::F1, k::Down});  // box; an extended key closes it
    h.to("Group-Text :");
    const std::size_t f1_again = h.term.entries();
    h.keys({k::F1});  // no block 2
    h.keys({k::Esc});
    EXPECT_EQ(edit_area_lists(), 0);
    EXPECT_EQ(h.term.remaining(), 0u);

    // Recorded when Down was read, while the box was open. The head puts its corner at row 3,
    // column 10, so it covers columns 10 to 14 of rows 3 to 5.
    const CellScreen& box = at_key(h.term.read_of(f1 + 1));
    EXPECT_EQ(text_on(box, 3, 10, 5), "\xC9\xCD\xCD\xCD\xBB");
    EXPECT_EQ(text_on(box, 4, 10, 5), "\xBA%a \xBA");
    EXPECT_EQ(text_on(box, 5, 10, 5), "\xC8\xCD\xCD\xCD\xBC");
    EXPECT_EQ(box.attr(4, 15), 0x07);  // shadow right, one row down
    EXPECT_EQ(box.attr(6, 11), 0x07);  // and below the last line
    EXPECT_FALSE(box.cursor_visible);

    const CellScreen& back = at_key(h.term.read_of(f1 + 2));  // the list format is edited again
    EXPECT_EQ(text_on(back, 25, 1, 14), "The listformat");
    // The cells under the box must look as they did before F1, and Down must not have moved on to
    // another field.
    EXPECT_EQ(text_on(back, 3, 10, 5), text_on(at_key(h.term.read_of(f1)), 3, 10, 5));
    EXPECT_TRUE(back.cursor_visible);
    // F1 on the group text with no block 2: nothing shown, the field again.
    EXPECT_EQ(text_on(at_key(h.term.read_of(f1_again + 1)), 25, 1, 12), "Text to be i");
}

TEST_F(AreaListsTest, F1WithoutHelpFileSaysWhereItWasLookedFor) {
    Bytes f = layout_file(9);
    put_record(f, 0, named("Help"));
    write_cfg(f);
    h.term.keep_snapshots = true;
    h.keys({k::Enter}).to("Listformat :");
    const std::size_t f1 = h.term.entries();
    h.keys({k::F1, k::ch('q')});  // the message; any key ends it
    h.keys({k::Esc});
    EXPECT_EQ(edit_area_lists(), 0);
    EXPECT_EQ(h.term.remaining(), 0u);

    const std::string where = "No MENDRIX.HLP found at " + (dir / "MENDRIX.HLP").string();
    const CellScreen& told = at_key(h.term.read_of(f1 + 1));
    // The message must blank the rest of row 25, or parts of the field's help would show behind
    // it. The sum needs a message of at most 80 characters.
    EXPECT_EQ(text_on(told, 25, 1, 80), where + std::string(80 - where.size(), ' '));
    EXPECT_EQ(told.attr(25, 1), attr_of(0, 7));
    EXPECT_FALSE(told.cursor_visible);
    // The key is taken by the message: the list format is edited again, empty.
    const CellScreen& back = at_key(h.term.read_of(f1 + 2));
    EXPECT_EQ(text_on(back, 25, 1, 14), "The listformat");
    EXPECT_EQ(text_on(back, 10, 7, 2), "%a");
    EXPECT_TRUE(back.cursor_visible);
}

TEST_F(AreaListsTest, MissingHelpFileIsShownWithItsFullPath) {
    // The current directory belongs to the whole process. It is put back at the end, before
    // TearDown removes the directory the test moved into.
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // With "/MENDRIX.HLP" this makes 71 + 12 = 83 characters, more than a row even without the
    // directory. The message takes 24 for its words and 3 for the dots, which leaves 53 for the
    // end of the path.
    const std::string deep = std::string("/").append(70, 'd');
    const struct {
        std::string help;
        std::string shown;
    } cases[] = {
        {"./sub/../MENDRIX.HLP", "No MENDRIX.HLP found at " + dir.string() + "/MENDRIX.HLP"},
        {"MENDRIX.HLP", "No MENDRIX.HLP found at " + dir.string() + "/MENDRIX.HLP"},
        // Too long for the row: its end, where the file name is.
        {dir.string() + deep + "/MENDRIX.HLP",
         "No MENDRIX.HLP found at ..." + (deep + "/MENDRIX.HLP").substr(deep.size() + 12 - 53)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.help);
        help_path = c.help;
        // Set by hand, as no field is being edited: the message hides the cursor and has to
        // restore it.
        screen().cursor_visible = true;
        const CellScreen before = screen();
        h.term.snapshots.clear();
        h.term.keep_snapshots = true;
        h.keys({k::ch('x')});
        show_help_block(1);
        EXPECT_EQ(h.term.remaining(), 0u);
        ASSERT_EQ(h.term.snapshots.size(), 1u);
        ASSERT_LE(c.shown.size(), 80u);
        EXPECT_EQ(text_on(at_key(0), 25, 1, 80), c.shown + std::string(80 - c.shown.size(), ' '));
        // The whole screen is compared, so row 25 must be given back too.
        EXPECT_EQ(screen().mem, before.mem);
        EXPECT_TRUE(screen().cursor_visible);
    }
    std::filesystem::current_path(cwd);
}

// ---- MENDRIX.HLP directly -------------------------------------------------

struct Cell {
    int row, col;
    std::string text;
};
struct HelpCase {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file
    // The number in the file is a single signed byte: a head with 0xFF is found as block -1 and
    // not as 255.
    int32_t block;
    std::optional<bool> shown;  // nullopt: either way (random bytes)
    // The dots in these texts are the test's background and mark where the box ends. With the head
    // at row 0 and column 0, "cd" lands on row 1 with its c off the screen, so "d." is expected at
    // column 1.
    std::vector<Cell> cells;    // expected while shown
};

std::string random_bytes(std::size_t n) {
    std::string s;
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    uint32_t x = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s.push_back(static_cast<char>(x >> 24));
    }
    return s;
}

// The bottom line of a box, which ends a block. Without it the block goes on into the next head,
// as "open_block_swallows_the_next" shows.
const std::string kBottom = "\xC8\xCD\xBC";

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class HelpFile : public AreaListsTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpFile, ShowsClipsOrIgnores) {
    const HelpCase& c = GetParam();
    if (c.file) write_help(*c.file);
    // Fills every cell with a dot in one colour, so that any cell a box writes or fails to restore
    // is seen.
    for (int r = 1; r <= 25; ++r)
        for (int col = 1; col <= 80; ++col) screen().set_cell(r, col, '.', 0x17);
    screen().cursor_visible = true;
    const CellScreen before = screen();
    h.term.keep_snapshots = true;
    h.keys({k::ch('x')});
    show_help_block(c.block);
    if (c.shown) {
        // A box takes the x to close. With no box the key must stay in the script for the field
        // that would read it next.
        EXPECT_EQ(h.term.remaining(), *c.shown ? 0u : 1u);
    }
    EXPECT_EQ(screen().mem, before.mem);
    EXPECT_TRUE(screen().cursor_visible);
    // No key was read, so no box was on the screen and there are no cells to check.
    if (h.term.snapshots.empty()) return;
    const CellScreen& s = at_key(0);
    // For the box placed at row 24, column 75, six of its ten characters fit up to column 80 and
    // two of its lines up to row 25; the rest must be cut and not wrapped.
    for (const Cell& cell : c.cells) {
        SCOPED_TRACE(cell.row);
        EXPECT_EQ(text_on(s, cell.row, cell.col, static_cast<int>(cell.text.size())), cell.text);
    }
}

// A FIFO, a directory or a device as MENDRIX.HLP shows nothing and the
// key stays for the field; nothing waits on it.
TEST_F(AreaListsTest, HelpFileThatIsNoRegularFileShowsNothing) {
    for (const char* kind : {"fifo", "directory", "device"}) {
        SCOPED_TRACE(kind);
        // Removes what the round before made. For the link to the device this deletes the link and
        // not its target.
        std::filesystem::remove_all(help_path);
        if (std::string(kind) == "fifo") {
            ASSERT_EQ(::mkfifo(help_path.c_str(), 0600), 0);
        }
        if (std::string(kind) == "directory") std::filesystem::create_directory(help_path);
        if (std::string(kind) == "device") std::filesystem::create_symlink("/dev/zero", help_path);
        // Opening a FIFO for reading can wait for a writer, and /dev/zero never ends, so the call
        // runs under a time limit that turns such a hang into a failure.
        EXPECT_TRUE(test::finishes_within(std::chrono::seconds(1), [this] {
            h.keys({k::ch('x')});
            show_help_block(1);
            return h.term.remaining() == 1;
        }));
    }
}

// Covers files that are cut short, lack the block or hold damaged ones. Where nothing is shown the
// expected cells are empty. The 3000-character line checks that an overlong block is skipped and
// the one after it still found; the random bytes have no fixed outcome and must just leave screen
// and cursor as they were.
INSTANTIATE_TEST_SUITE_P(
    Damage, HelpFile,
    ::testing::Values(
        HelpCase{"empty_file", "", 1, false, {}}, HelpCase{"head_cut_short", "\x01\x02", 1, false, {}},
        HelpCase{"head_without_lines", head(1, 2, 2), 1, false, {}},
        HelpCase{"other_block_only", head(2, 2, 2) + "ab\n" + kBottom + "\n", 1, false, {}},
        HelpCase{
            "negative_number", head(0xFF, 2, 2) + "ab\n" + kBottom + "\n", -1, true, {{2, 2, "ab."}, {3, 2, kBottom}}},
        HelpCase{"negative_is_not_255", head(0xFF, 2, 2) + "ab\n" + kBottom + "\n", 255, false, {}},
        HelpCase{"crlf_line_ends",
                 head(1, 2, 2) + "ab\r\n" + kBottom + "\r\n",
                 1,
                 true,
                 {{2, 1, ".ab."}, {3, 2, kBottom + "."}}},
        HelpCase{"long_line_clipped_not_wrapped",
                 head(1, 2, 1) + std::string(200, 'x') + "\n" + kBottom + "\n",
                 1,
                 true,
                 {{2, 1, std::string(79, 'x') + "."}, {3, 1, kBottom + "."}}},
        HelpCase{"placed_partly_off_screen",
                 head(1, 24, 75) + "abcdefghij\nabcdefghij\nklm\n" + kBottom + "\n",
                 1,
                 true,
                 {{24, 75, "abcdef"}, {25, 75, "abcdef"}}},
        HelpCase{"row_and_column_zero", head(1, 0, 0) + "ab\ncd\n" + kBottom + "\n", 1, true, {{1, 1, "d."}}},
        HelpCase{"last_block_without_bottom", head(1, 2, 2) + "ab\ncd", 1, true, {{2, 2, "ab."}, {3, 2, "cd."}}},
        HelpCase{"open_block_swallows_the_next",
                 head(2, 2, 2) + "ab\n" + head(1, 5, 5) + "cd\n" + kBottom + "\n",
                 1,
                 false,
                 {}},
        // Control bytes stay in the cells; the terminal shows their glyphs.
        HelpCase{"control_bytes_as_glyphs",
                 head(1, 2, 2) + std::string("a\tb\0c\x1B", 6) + "\n" + kBottom + "\n",
                 1,
                 true,
                 {{2, 2, std::string("a\tb\0c\x1B.", 7)}}},
        HelpCase{
            "after_a_damaged_block",
            head(3, 2, 2) + std::string(3000, 'z') + "\n" + kBottom + "\n" + head(1, 9, 9) + "ok\n" + kBottom + "\n",
            1,
            true,
            {{9, 9, "ok."}}},
        HelpCase{"random_bytes", random_bytes(20000), 1, std::nullopt, {}}),
    [](const ::testing::TestParamInfo<HelpCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace mx
