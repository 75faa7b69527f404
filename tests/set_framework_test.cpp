// The area-set framework: tidying the records, appending missing sections,
// the list's keys and bounds, the chooser, read_flag_key, the record
// accessors and the flag conversions.
#include <gtest/gtest.h>

#include "boards/boards.h"
#include "screen_pictures.h"
#include "sets_fixture.h"

namespace mx {
namespace {

using namespace test;

// ---- Tidying -------------------------------------------------------------

struct TidyCase {
    const char* name;
    // 0 is a group set and 1 an area set; the kind decides the record size and every offset used
    // in the test.
    uint8_t kind;            // set_kind
    std::string name_bytes;  // written from offset 0
    uint8_t description;
    uint8_t common;
    // Decides whether a name that fills its whole field ends there. With 0 it does; with 7 after
    // sixty letters the text runs on past the field, and the record counts as damaged.
    uint8_t after_name;  // the byte right after the name field
    bool cleared;
};

// Makes GoogleTest name the case in a failure instead of dumping its bytes.
std::ostream& operator<<(std::ostream& o, const TidyCase& c) { return o << c.name; }

// These fill the name field of a group set (60 bytes) and of an area set (50 bytes) to the last
// byte, leaving no terminator inside.
const std::string k60(60, 'g');
const std::string k50(50, 'a');

// The cases sit on both sides of each limit: description 2 and common bits 3 are kept in "digit
// first kept", while 3 and 4 clear the record. Only the whole word "unused" clears, in any case;
// "Unused sets" stays. One damaged field is enough to zero the entire record.
const TidyCase kTidy[] = {
    {"letter first kept", 0, "Echo areas", 0, 0, 0, false},
    {"digit first kept", 0, "2nd set", 2, 3, 0, false},
    {"paren first kept", 0, "(local)", 0, 0, 0, false},
    {"blank first kept", 0, " indented", 0, 0, 0, false},
    {"empty name kept", 0, "", 1, 2, 0, false},
    {"Unused in any case cleared", 0, "UnUsEd", 0, 0, 0, true},
    {"UNUSED cleared", 1, "UNUSED", 0, 0, 0, true},
    {"unused cleared", 0, "unused", 0, 0, 0, true},
    {"Unused with more text kept", 0, "Unused sets", 0, 0, 0, false},
    {"hyphen first cleared", 0, "-old", 0, 0, 0, true},
    {"asterisk first cleared", 1, "*.TEST", 0, 0, 0, true},
    {"umlaut first cleared", 0, "\x84rger", 0, 0, 0, true},
    {"description 3 cleared", 0, "Echo", 3, 0, 0, true},
    {"common bits 4 cleared", 1, "ECHO", 0, 4, 0, true},
    {"group name of 60 kept", 0, k60, 0, 0, 0, false},
    {"group name past 60 cleared", 0, k60, 0, 0, 7, true},
    {"area tag of 50 kept", 1, k50, 0, 0, 0, false},
    {"area tag past 50 cleared", 1, k50, 0, 0, 1, true},
};

class SetTidy : public SetsTest, public ::testing::WithParamInterface<TidyCase> {};

TEST_P(SetTidy, ZeroesDamagedRecordsOnLoad) {
    const TidyCase& c = GetParam();
    // A global that tells run_set_list() which section to load, so it has to be set before the
    // call.
    set_kind = c.kind;
    const bool group = c.kind == 0;
    // Index 3 is the fourth slot. Slot 1 is drawn on row 8, so this one is on row 11.
    const uint32_t at = group ? group_at(3) : area_at(3);
    const uint32_t size = group ? kGroupBytes : kAreaBytes;
    Bytes f = layout_file(9);
    put_str(f, at, c.name_bytes);
    // The two record kinds keep the same fields at different places: the first offset of each pair
    // is for a group set, the second for an area set.
    f[at + (group ? 114 : 105)] = c.description;
    f[at + (group ? 65 : 57)] = c.common;
    f[at + (group ? 60 : 50)] = c.after_name;
    f[at + (group ? 66 : 58)] = 0x42;  // read_level, so that a kept record is not all zero
    write_cfg(f);
    const Bytes before = slice(f, at, size);

    // Esc leaves the list without opening a set, so any change found in the file comes from
    // loading alone.
    h.keys({k::Esc});
    EXPECT_EQ(sets::run_set_list(), 0);
    const Bytes after = slice(read_cfg(), at, size);
    if (c.cleared) {
        EXPECT_EQ(after, Bytes(size, 0));
    } else {
        // A kept record must come back byte for byte, not merely with its name intact.
        EXPECT_EQ(after, before);
    }
    // The list shows slot 4 on row 11: "Unused" for a cleared or empty slot.
    const std::string shown = text_on(at_key(0), 11, 11, 6);
    if (c.cleared || c.name_bytes.empty()) {
        EXPECT_EQ(shown, "Unused");
    }
    EXPECT_EQ(read_cfg().size(), cfg::kFileSize);
}

INSTANTIATE_TEST_SUITE_P(Table, SetTidy, ::testing::ValuesIn(kTidy));

// ---- Appending missing sections ------------------------------------------

struct AppendCase {
    const char* name;
    int last_section;  // the file holds sections 1..last
    uint8_t kind;
    // Each section is a 6-byte header and 255 records. Group sets: 271126 + 255 * 1554 = 667396.
    // Area sets: 667396 + 6 = 667402 for the first record, and 667402 + 255 * 430 = 777052 for the
    // end.
    uint32_t size_after;
    uint32_t position;  // set_position of slot 1
};

std::ostream& operator<<(std::ostream& o, const AppendCase& c) { return o << c.name; }

// Sections are appended in order up to the one asked for and no further. Area sets on a file of
// seven sections therefore bring the group section with them, while group sets on a file of six
// stop after section 8.
const AppendCase kAppend[] = {
    {"section 8 alone", 7, 0, 667396, 271126},
    {"section 9 alone", 8, 1, 777052, 667402},
    {"area sets first: 8 then 9", 7, 1, 777052, 667402},
    {"group sets on a file of six sections: 7 then 8", 6, 0, 667396, 271126},
};

class SetAppend : public SetsTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(SetAppend, AppendsAtTheFixedPlacesAndOpensSlotOne) {
    const AppendCase& c = GetParam();
    set_kind = c.kind;
    write_cfg(layout_file(c.last_section));
    // Put into the current set so that the test can tell a set that was emptied from one that was
    // never touched.
    cfg::put_text(sets::current_set(), 0, 50, "left over");

    // When a section had to be appended, the call goes straight to slot 1 and returns 1, as if
    // Enter had been pressed there.
    EXPECT_EQ(sets::run_set_list(), 1);  // no list, no key read
    EXPECT_EQ(h.term.reads(), 0);
    EXPECT_EQ(cfg::store().set_list.position, c.position);
    EXPECT_EQ(cfg::store().set_list.records_start, c.position);
    EXPECT_EQ(cfg::get_text(sets::current_set(), 0, 50), "");

    const Bytes f = read_cfg();
    ASSERT_EQ(f.size(), c.size_after);
    // Every header of the file is where the fixed layout puts it.
    for (const cfg::SectionInfo& s : cfg::kSections) {
        // The table runs in file order, so the first header beyond the end of the file finishes
        // the check.
        if (s.header_at >= f.size()) break;
        EXPECT_EQ(f[s.header_at], s.number) << "section " << int(s.number);
        // A header starts with the section number and holds, from byte 2, the place of the next
        // header as four bytes, low byte first.
        EXPECT_EQ(get_le(f, s.header_at + 2, 4), s.next_header) << "section " << int(s.number);
    }
    // last_section counts from 1 and the table from 0, so this index is the first section the file
    // lacked: 7 gives section 8. All bytes from there on were appended.
    const uint32_t data_from = cfg::kSections[static_cast<std::size_t>(c.last_section)].header_at;
    for (uint32_t i = data_from; i < f.size(); ++i) {
        bool header = false;
        for (const cfg::SectionInfo& s : cfg::kSections)
            if (i >= s.header_at && i < s.header_at + 6) header = true;
        // Outside the six bytes of each header the new part must be zero, which is what makes
        // every new slot empty. The loop stops at the first bad byte to keep the output short.
        if (!header && f[i] != 0) {
            ADD_FAILURE() << "non-zero byte at " << i;
            break;
        }
    }

    // The next call finds the section and lists 255 empty slots.
    h.keys({k::Esc});
    // The same call now returns 0, because it shows the list and Esc leaves it. The size must not
    // grow a second time.
    EXPECT_EQ(sets::run_set_list(), 0);
    EXPECT_EQ(text_on(at_key(0), 8, 11, 6), "Unused");
    EXPECT_EQ(read_cfg().size(), c.size_after);
}

INSTANTIATE_TEST_SUITE_P(Table, SetAppend, ::testing::ValuesIn(kAppend));

TEST_F(SetsTest, RefusesAFileWhoseChainCannotBeFollowed) {
    Bytes f = layout_file(9);
    // The header of section 6 is at 808 and its link is at + 2. Pointing it to 700 would lead the
    // search backwards.
    put_le(f, 808 + 2, 700, 4);  // section 6 points back before itself
    write_cfg(f);
    h.keys({k::Enter});  // the message waits for a key
    EXPECT_EQ(sets::run_set_list(), 0);
    // A file that is refused must not be tidied or extended either.
    EXPECT_EQ(read_cfg(), f);
    bool shown = false, named = false;
    // Every row is searched, so the test does not depend on where the message box is drawn.
    for (int r = 1; r <= 25; ++r) {
        if (text_on(at_key(0), r, 1, 80).find("damaged") != std::string::npos) shown = true;
        if (text_on(at_key(0), r, 1, 80).find(cfg::store().path) != std::string::npos) named = true;
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(named);  // the full path of the file (the fixture's is one)
}

TEST_F(SetsTest, RefusesAMissingFile) {
    h.keys({k::Enter});
    EXPECT_EQ(sets::run_set_list(), 0);
    // Appending sections must not turn into creating a file that was not there.
    EXPECT_FALSE(std::filesystem::exists(cfg::store().path));
    bool named = false;
    for (int r = 1; r <= 25; ++r)
        if (text_on(at_key(0), r, 1, 80).find(cfg::store().path) != std::string::npos) named = true;
    EXPECT_TRUE(named);
}

// ---- The list --------------------------------------------------------------

struct SetListTest : SetsTest {
    void SetUp() override {
        // Overriding SetUp replaces the base version, so it has to be called here.
        SetsTest::SetUp();
        Bytes f = layout_file(9);
        // Slot n, counted from 1, is named "Set n", so the text of a row tells which slot it
        // shows. These names also pass the tidying unchanged.
        for (int i = 0; i < 255; ++i) put_str(f, group_at(i), "Set " + std::to_string(i + 1));
        write_cfg(f);
    }
};

TEST_F(SetListTest, DrawsFifteenRowsInTheWindow) {
    h.keys({k::Esc});
    sets::run_set_list();
    const CellScreen& s = at_key(0);
    // The frame takes rows 7 and 23, which leaves rows 8 to 22 for fifteen slots.
    EXPECT_EQ(s.ch(7, 8), 0xDA);
    EXPECT_EQ(s.ch(7, 72), 0xBF);
    EXPECT_EQ(s.ch(23, 8), 0xC0);
    EXPECT_EQ(text_on(s, 8, 11, 6), "Set 1 ");
    EXPECT_EQ(text_on(s, 22, 11, 6), "Set 15");
    EXPECT_EQ(s.attr(8, 11), attr_of(15, 0));  // cursor row
    EXPECT_EQ(s.attr(8, 69), attr_of(15, 0));  // cleared over 59 cells
    EXPECT_EQ(s.attr(9, 11), attr_of(11, 1));
    EXPECT_EQ(s.attr(24, 9), 0x07);  // shadow below
}

TEST_F(SetsTest, ListRowsNeverKeepPartsOfALongerName) {
    Bytes f = layout_file(9);
    put_str(f, group_at(0), std::string(60, 'g'));  // a full comment field
    put_str(f, group_at(1), "Short");
    write_cfg(f);
    // Fourteen Downs take the cursor to the last row and the fifteenth scrolls, which puts the
    // short name on row 8, where the long one was.
    for (int i = 0; i < 15; ++i) h.term.push(k::Down);  // the 15th scrolls slot 1 away
    h.keys({k::Esc});
    sets::run_set_list();
    EXPECT_EQ(text_on(at_key(0), 8, 11, 59), std::string(59, 'g'));
    EXPECT_EQ(at_key(0).ch(8, 70), ' ');
    // Sixty cells are compared, one more than a name can take up, so a letter left over from the
    // long name would show.
    EXPECT_EQ(text_on(at_key(15), 8, 11, 60), "Short" + std::string(55, ' '));
}

struct ScrollCase {
    const char* name;
    std::vector<Key> keys;  // before Enter
    // top is the slot in the first row, counted from 1; row is the cursor's row in the window,
    // counted from 0 to 14.
    uint16_t top, row;
};

std::ostream& operator<<(std::ostream& o, const ScrollCase& c) { return o << c.name; }

std::vector<Key> times(int n, Key k) { return std::vector<Key>(static_cast<std::size_t>(n), k); }
std::vector<Key> join(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The cursor moves first and the list scrolls only at the edge: of 16 Downs 14 move it and 2
// scroll, giving top 3, row 14. A second PgDn scrolls by 14, from top 1 to 15. At the end top is
// 241, as 241 + 14 = 255. The letters in the last case share their codes with the arrow keys but
// arrive as typed characters.
const ScrollCase kScroll[] = {
    {"up at the top stays", {k::Up, k::PgUp}, 1, 0},
    {"down moves the cursor", times(3, k::Down), 1, 3},
    {"down past row 14 scrolls", times(16, k::Down), 3, 14},
    {"pgdn is 14 downs", {k::PgDn}, 1, 14},
    {"pgdn twice", {k::PgDn, k::PgDn}, 15, 14},
    {"bottom stops at slot 255", times(30, k::PgDn), 241, 14},
    {"up from the bottom", join(times(30, k::PgDn), {k::Up}), 241, 13},
    {"pgup back to the top", join(times(30, k::PgDn), times(30, k::PgUp)), 1, 0},
    {"typed codes of arrows do nothing", {k::ch('P'), k::ch('H'), k::ch('Q')}, 1, 0},
};

class SetListScroll : public SetListTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(SetListScroll, KeepsTopAndRowInBounds) {
    const ScrollCase& c = GetParam();
    for (const Key& key : c.keys) h.term.push(key);
    h.keys({k::Enter});
    ASSERT_EQ(sets::run_set_list(), 1);
    EXPECT_EQ(cfg::store().set_list.top, c.top);
    EXPECT_EQ(cfg::store().set_list.row, c.row);
    // Counts from 0: top 3 and row 14 give 16, which is the slot named "Set 17".
    const int slot = c.top - 1 + c.row;
    EXPECT_EQ(cfg::store().set_list.position, group_at(slot));
    EXPECT_EQ(cfg::store().set_list.group[0], 'S');
    EXPECT_EQ(cfg::get_text(sets::current_set(), 0, 50), "Set " + std::to_string(slot + 1));
}

INSTANTIATE_TEST_SUITE_P(Table, SetListScroll, ::testing::ValuesIn(kScroll));

TEST_F(SetListTest, SlotTwoHundredFiftyFiveIsTheLastRow) {
    for (int i = 0; i < 30; ++i) h.term.push(k::PgDn);
    h.keys({k::Enter});
    ASSERT_EQ(sets::run_set_list(), 1);
    // The thirty PgDns are keys 0 to 29, so key 30 is the Enter, read with the list at its end.
    const CellScreen& s = at_key(30);
    EXPECT_EQ(text_on(s, 22, 11, 7), "Set 255");
    EXPECT_EQ(text_on(s, 8, 11, 7), "Set 241");
    EXPECT_EQ(cfg::store().set_list.position, kGroupStart + 254u * kGroupBytes);
}

TEST_F(SetListTest, PositionIsKeptAfterEnterAndResetByEsc) {
    // PgDn and Down leave top at 2 and row at 14, which is slot 16 on screen row 22.
    h.keys({k::PgDn, k::Down, k::Enter});
    ASSERT_EQ(sets::run_set_list(), 1);
    h.keys({k::Esc});
    EXPECT_EQ(sets::run_set_list(), 0);
    // Keys go on counting over both calls: the first used 0 to 2, so the Esc of the second is key
    // 3.
    EXPECT_EQ(text_on(at_key(3), 22, 11, 6), "Set 16");  // reopened on the same slot
    EXPECT_EQ(at_key(3).attr(22, 11), attr_of(15, 0));
    EXPECT_EQ(cfg::store().set_list.top, 1);
    EXPECT_EQ(cfg::store().set_list.row, 0);
}

TEST_F(SetListTest, DeleteWritesAnUnusedRecordThatTheNextLoadEmpties) {
    Bytes f = read_cfg();
    // A value besides the name, so that the test sees the delete clear the whole record and not
    // only its text.
    put_le(f, group_at(2) + 66, 500, 2);
    write_cfg(f);
    // 'y' and the first Enter answer the question; the second Enter, key 5, opens the slot that
    // was just deleted.
    h.keys({k::Down, k::Down, k::Del, k::ch('y'), k::Enter, k::Enter});
    ASSERT_EQ(sets::run_set_list(), 1);
    EXPECT_EQ(text_on(at_key(5), 10, 11, 7), "Unused ");
    // Right after the delete the file holds the word and zeros. The word itself goes only when a
    // later load tidies the record.
    Bytes expected(kGroupBytes, 0);
    put_str(expected, 0, "Unused");
    EXPECT_EQ(slice(read_cfg(), group_at(2), kGroupBytes), expected);
    // Enter on it at once opens a set named "Unused".
    EXPECT_EQ(cfg::get_text(sets::current_set(), 0, 50), "Unused");
    EXPECT_EQ(cfg::get_u16(sets::current_set(), 66), 0u);  // read security

    h.keys({k::Esc});
    sets::run_set_list();
    EXPECT_EQ(slice(read_cfg(), group_at(2), kGroupBytes), Bytes(kGroupBytes, 0));
    // The neighbouring slot shows that the clearing stayed within one record.
    EXPECT_EQ(slice(read_cfg(), group_at(1), 5), (Bytes{'S', 'e', 't', ' ', '2'}));
}

TEST_F(SetListTest, DeleteAnsweredNoKeepsTheRecord) {
    const Bytes before = read_cfg();
    h.keys({k::Del, k::ch('n'), k::Enter, k::Esc});
    EXPECT_EQ(sets::run_set_list(), 0);
    EXPECT_EQ(read_cfg(), before);
}

TEST_F(SetsTest, AreaListUsesAreaRecords) {
    set_kind = 1;
    Bytes f = layout_file(9);
    put_str(f, area_at(1), "COMP.LANG");
    // Offset 302 is where an area set keeps its start number, so reading 77 back shows that area
    // records were used.
    put_le(f, area_at(1) + 302, 77, 2);
    write_cfg(f);
    h.keys({k::Down, k::Enter});
    ASSERT_EQ(sets::run_set_list(), 1);
    EXPECT_EQ(cfg::store().set_list.position, area_at(1));
    EXPECT_EQ(cfg::get_text(sets::current_set(), 0, 50), "COMP.LANG");
    EXPECT_EQ(cfg::get_u16(sets::current_set(), 302), 77u);
}

// ---- Chooser ---------------------------------------------------------------

struct ChooserCase {
    const char* name;
    std::vector<Key> keys;
    // Items count from 0 with the general settings first, so group sets are 1 and area sets 2,
    // each one more than the matching set_kind. Esc gives 4.
    uint8_t result;
};

std::ostream& operator<<(std::ostream& o, const ChooserCase& c) { return o << c.name; }

const ChooserCase kChooser[] = {
    {"enter on the first item", {k::Enter}, 0},
    {"down to group settings", {k::Down, k::Enter}, 1},
    {"up wraps to area settings", {k::Up, k::Enter}, 2},
    {"down wraps to the first", {k::Down, k::Down, k::Down, k::Enter}, 0},
    {"esc", {k::Esc}, 4},
    {"other keys ignored", {k::ch('x'), k::Tab, k::ch('P'), k::Enter}, 0},
};

class SetChooser : public SetsTest, public ::testing::WithParamInterface<ChooserCase> {};

TEST_P(SetChooser, ReturnsTheChosenItem) {
    for (const Key& key : GetParam().keys) h.term.push(key);
    const CellScreen before = screen();
    EXPECT_EQ(choose_set_kind(), GetParam().result);
    // Without the cursor: only the cells under the menu have to come back.
    EXPECT_TRUE(test::same_screen(screen(), before, false));  // restored
}

INSTANTIATE_TEST_SUITE_P(Table, SetChooser, ::testing::ValuesIn(kChooser));

TEST_F(SetsTest, ChooserDrawsItsItems) {
    h.keys({k::Down, k::Esc});
    choose_set_kind();
    // Key 1 is read after Down has moved the bar, so the second item is highlighted and the first
    // is back in the normal colour.
    const CellScreen& s = at_key(1);
    EXPECT_EQ(text_on(s, 12, 27, 16), "General settings");
    EXPECT_EQ(text_on(s, 13, 27, 16), " Group settings ");
    EXPECT_EQ(text_on(s, 14, 27, 16), " Area settings  ");
    EXPECT_EQ(s.attr(12, 27), attr_of(11, 1));
    EXPECT_EQ(s.attr(13, 27), attr_of(15, 0));
    EXPECT_EQ(s.ch(11, 25), 0xDA);
    EXPECT_EQ(s.ch(15, 44), 0xD9);
}

// ---- read_flag_key ---------------------------------------------------------

struct FlagKeyCase {
    Key key;
    // 1 to 26 stand for A to Z in either case, 27 to 32 for the digits 1 to 6, 100 for a step back
    // (Up or Shift-Tab), and 0 for any other key tested.
    uint8_t result;
};

class ReadFlagKey : public SetsTest, public ::testing::WithParamInterface<FlagKeyCase> {};

TEST_P(ReadFlagKey, MapsKeys) {
    h.term.push(GetParam().key);
    EXPECT_EQ(sets::read_flag_key(), GetParam().result)
        << "code " << int(GetParam().key.code) << (GetParam().key.extended ? " extended" : "");
}

INSTANTIATE_TEST_SUITE_P(Table, ReadFlagKey,
                         ::testing::Values(FlagKeyCase{k::ch('a'), 1}, FlagKeyCase{k::ch('A'), 1},
                                           FlagKeyCase{k::ch('b'), 2}, FlagKeyCase{k::ch('Z'), 26},
                                           FlagKeyCase{k::ch('z'), 26}, FlagKeyCase{k::ch('1'), 27},
                                           FlagKeyCase{k::ch('6'), 32}, FlagKeyCase{k::ch('7'), 0},
                                           FlagKeyCase{k::ch('0'), 0}, FlagKeyCase{k::ch('-'), 0},
                                           FlagKeyCase{k::ShiftTab, 100}, FlagKeyCase{k::Up, 100},
                                           FlagKeyCase{k::Enter, 0}, FlagKeyCase{k::Tab, 0}, FlagKeyCase{k::Esc, 0},
                                           FlagKeyCase{k::Down, 0}, FlagKeyCase{k::F10, 0},
                                           // A typed character with an extended key's code is a character...
                                           FlagKeyCase{k::ch('H'), 8}, FlagKeyCase{Key::plain(15), 0},
                                           // ...and an extended key with a letter's code is no flag.
                                           FlagKeyCase{Key::ext('A'), 0}, FlagKeyCase{Key::ext('1'), 0}));

// ---- Record access -----------------------------------------------------------

// A form of one field bound to `key`, its buffer set to `value` and stored
// into `rec` (as a group set or an area set).
void store_one(const char* key, ui::Kind kind, const std::string& value, cfg::MutBytes rec, bool area_set) {
    forms::Bound b;
    b.add(ui::Field{.label = "X:", .row = 1, .col = 1, .width = 5, .kind = kind}, key);
    // Loading comes first because it fills the form's values; done later, it would replace the
    // value under test with the one in the record.
    b.load_record(rec, area_set);
    b.form.values[0] = value;
    b.store_record(rec, area_set);
}

TEST(SetRecordAccess, BoundFieldsAtTheirPlacesLittleEndian) {
    sets::GroupSetRecord g;
    sets::AreaSetRecord a;
    // 4660 is 0x1234, so the low byte 0x34 comes first.
    store_one("ra.start_at", ui::Kind::Number, "4660", g.bytes, false);
    store_one("ra.start_at", ui::Kind::Number, "4660", a.bytes, true);
    EXPECT_EQ(g.bytes[532], 0x34);
    EXPECT_EQ(g.bytes[533], 0x12);
    EXPECT_EQ(a.bytes[302], 0x34);
    EXPECT_EQ(a.bytes[303], 0x12);
    // Purge days: a byte in a group set, a word in an area set.
    store_one("ra.days_old", ui::Kind::Number, "300", g.bytes, false);
    store_one("ra.days_old", ui::Kind::Number, "300", a.bytes, true);
    // 300 is 256 + 44. The group set keeps only the 44, and the byte after it must stay 0; the
    // area set has room for the 1 in its high byte.
    EXPECT_EQ(g.bytes[61], 300 % 256);
    EXPECT_EQ(g.bytes[62], 0);
    EXPECT_EQ(a.bytes[52], 300 % 256);
    EXPECT_EQ(a.bytes[53], 1);
    store_one("ra.altgroup3", ui::Kind::Number, "70000", g.bytes, false);
    // A number too large for the word loses its high part: 70000 - 65536 = 4464.
    EXPECT_EQ(get_le(Bytes(g.bytes.begin(), g.bytes.end()), 122, 2), 70000u % 65536);
}

TEST(SetRecordAccess, NeverLeavesAFieldOrTheRecord) {
    sets::AreaSetRecord a;
    // Fields an area set lacks show their empty value and are not stored.
    store_one("wme.sec_goto", ui::Kind::Number, "5", a.bytes, true);
    store_one("wme.alias_file", ui::Kind::Text, "X", a.bytes, true);
    // The whole record is compared with a fresh one, so a value written to any wrong place would
    // be found as well.
    EXPECT_EQ(a.bytes, sets::AreaSetRecord{}.bytes);
    // A text is cut to the field with its terminator inside.
    store_one("ra.areatag", ui::Kind::Text, std::string(80, 'T'), a.bytes, true);
    // Of the 80 letters 49 are kept. Byte 49 is the terminator, and byte 50 already belongs to the
    // next field.
    EXPECT_EQ(a.bytes[48], 'T');
    EXPECT_EQ(a.bytes[49], 0);
    EXPECT_EQ(a.bytes[50], 0);
    // An unterminated text reads no further than its field.
    std::fill(a.bytes.begin(), a.bytes.end(), 'Q');
    forms::Bound b;
    b.add(ui::Field{.label = "T:", .row = 1, .col = 1, .width = 5, .kind = ui::Kind::Text}, "ra.areatag");
    b.add(ui::Field{.label = "S:", .row = 2, .col = 1, .width = 5, .kind = ui::Kind::Text}, "pb.sysop");
    b.load_record(a.bytes, true);
    // With no zero byte anywhere, the lengths show that each read stops at its field's own size,
    // 50 and 76 bytes.
    EXPECT_EQ(b.form.values[0].size(), 50u);
    EXPECT_EQ(b.form.values[1].size(), 76u);
    // A record shorter than a field's place: the field is not touched.
    uint8_t tail[4] = {'Q', 'Q', 'Q', 'Q'};
    // The start number of an area set belongs at offset 302, far beyond these four bytes.
    store_one("ra.start_at", ui::Kind::Number, "0", cfg::MutBytes(tail), true);
    EXPECT_EQ(tail[0], 'Q');
}

// ---- Flag conversions ----------------------------------------------------------

struct FlagSetCase {
    // Bit 0 is the first character of the text: on 0x09 with off 0x02 reads "XO-X----".
    uint8_t on, off;
    const char* text;
};

class FlagSetText : public ::testing::TestWithParam<FlagSetCase> {};

TEST_P(FlagSetText, RoundTrips) {
    const FlagSetCase& c = GetParam();
    EXPECT_EQ(forms::flag_set_text(c.on, c.off), c.text);
    // Filled with other bits beforehand, so that a conversion which only adds bits, without
    // clearing the old ones, fails.
    uint8_t on = 0xAA, off = 0x55;
    forms::flag_set_bits(c.text, on, off);
    EXPECT_EQ(on, c.on);
    // A flag set in both bytes shows as X, so its off bit does not survive the round trip: on 0x01
    // and off 0x01 come back as 0x01 and 0.
    EXPECT_EQ(off, c.off & ~c.on);
}

INSTANTIATE_TEST_SUITE_P(Table, FlagSetText,
                         ::testing::Values(FlagSetCase{0, 0, "--------"}, FlagSetCase{0x09, 0x02, "XO-X----"},
                                           FlagSetCase{0x80, 0x01, "O------X"}, FlagSetCase{0xFF, 0, "XXXXXXXX"},
                                           FlagSetCase{0, 0xFF, "OOOOOOOO"},
                                           // both bits set: the flags-on bit wins
                                           FlagSetCase{0x01, 0x01, "X-------"}));

// Flag n, counted from 0, is bit n % 8 of byte n / 8, so flag 31 ("6") is 0x80 in the fourth byte.
// Where both bits are set, off wins here, while in flag_set_text() on wins.
TEST(SetFlagStates, ThirtyTwoFlagsFromAndToTheBytes) {
    sets::GroupSetRecord g;
    g.bytes[68] = 0x01;  // A on
    g.bytes[71] = 0x80;  // "6" on
    g.bytes[72] = 0x02;  // B off
    g.bytes[75] = 0x80;  // "6" off as well: state 2 wins
    const std::string s = forms::flag_states(g.bytes, 68, 72);
    EXPECT_EQ(s[0], '1');
    EXPECT_EQ(s[1], '2');
    EXPECT_EQ(s[31], '2');
    // -1 in place of an offset means the record has no off field, so B reads as not set.
    EXPECT_EQ(forms::flag_states(g.bytes, 68, -1)[1], '0');  // without the off field
    EXPECT_EQ(sets::flag_char(0, 1), 'A');
    EXPECT_EQ(sets::flag_char(25, 2), 'Z');
    EXPECT_EQ(sets::flag_char(26, 1), '1');
    EXPECT_EQ(sets::flag_char(31, 1), '6');
    // State 0 gives '-' whatever the flag; states 1 and 2 both give the flag's own character.
    EXPECT_EQ(sets::flag_char(31, 0), '-');

    std::string states(32, '0');
    states[2] = '1';   // C on: byte 0 bit 2
    states[26] = '2';  // "1" off: byte 3 bit 2
    forms::put_flag_states(g.bytes, 68, 72, states);
    // All eight bytes are written anew: the bits set at the top of the test are gone, and only C
    // on and "1" off are left.
    EXPECT_EQ(Bytes(g.bytes.begin() + 68, g.bytes.begin() + 76), (Bytes{0x04, 0, 0, 0, 0, 0, 0, 0x04}));
    // Without an off field, state 2 is dropped and the off bytes stay.
    g.bytes[75] = 0x11;
    forms::put_flag_states(g.bytes, 68, -1, states);
    EXPECT_EQ(g.bytes[75], 0x11);
}

}  // namespace
}  // namespace mx
