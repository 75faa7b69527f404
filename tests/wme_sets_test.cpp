// The WME set editor: group and area sets edited and saved against records
// built from the layout (flags-off kept for groups, rewritten for areas),
// the two-state flag fields, the moves around the alias file, and the
// value areas that differ from the typed widths.
#include <gtest/gtest.h>

#include "board_sets_support.h"
#include "boards/boards.h"

namespace mx {
namespace {

using namespace test;

struct WmeSets : BoardSetsTest {
    // A two-state flag field shows no mark of its own until a flag is typed:
    // it is reached with Tab from the level before it.
    void to_read_flags() {
        to("Sec Read   :");
        key(k::Tab);
    }
};

const char* const kHelp[] = {
    "Your comment for this setting",
    "What shall be used as Echo Tag in WME ? Use SPACE to toggle",
    "Who is the moderator of this area ?",
    "Status of area, use SPACE to toggle",
    "Are users allowed/forced to use aliases? Use SPACE to toggle",
    "Alias-file to use",
    "Scan method, SLOW or FAST, use SPACE to toggle",
    "Security level needed to read an area",
    "Flag setting a user needs for reading, use A-Z and 1-6",
    "Security level needed to write into an area",
    "Flag setting a user needs for writing, use A-Z and 1-6",
    "Security level needed for Sysop-Access",
    "Flag setting a user needs for sysop access, use A-Z and 1-6",
    "Security level needed for GOTO",
    "Flag setting a user needs for GOTO, use A-Z and 1-6",
    "Starting number in MSGAREAS.WME for areas this setting is valid",
    "This setting is valid for the these FE-groups: (SPACE to toggle)",
};
std::string help_of(int field) { return kHelp[field - 1]; }

Rec stored_group() {
    Rec r(kGroupBytes);
    r.str(grp::comment, "Old", 60)
        .u8(grp::days_rcvd, 10)
        .u8(grp::days_old, 20)
        .u16(grp::max_msgs, 500)
        .u8(grp::option_bits, 0x28)
        .u8(grp::common_bits, 0x03)
        .u16(grp::read_level, 10)
        .bytes(grp::read_on, {0x01, 0, 0, 0})
        .bytes(grp::read_off, {0x04, 0, 0, 0})
        .u16(grp::write_level, 20)
        .bytes(grp::write_off, {0, 0, 0x04, 0})
        .u16(grp::goto_level, 5)
        .bytes(grp::goto_on, {0, 0, 0, 0x80})
        .u16(grp::sysop_level, 30)
        .bytes(grp::sysop_off, {0x80, 0, 0, 0})
        .u8(grp::sbbs_status, 3)
        .u8(grp::description, 1)
        .u16(grp::groups, 1)
        .u16(grp::groups + 6, 4)
        .str(grp::alias_file, "A.TXT", 59)
        .str(grp::area_sysop, "Mod", 81)
        .u16(grp::reply_board, 12)
        .u8(grp::name_option, 0)
        .u8(grp::echomail_tag, 2)
        .u8(grp::min_age, 18)
        .u8(grp::area_status, 4)
        .u8(grp::sbbs_group, 'Q')
        .u8(grp::reserved, 5)
        .u8(grp::user_names, 0)
        .u8(grp::fe_groups + 3, 1)
        .u8(grp::fe_groups + 33, 2)
        .u16(grp::start_number, 100)
        .u8(grp::ra_type, 2)
        .u8(1200, 0x5A);
    return r;
}

TEST_F(WmeSets, GroupSetSavedAsTheLayoutSays) {
    const std::string comment = "A comment of fifty-eight characters that runs past the a";
    ASSERT_EQ(comment.size(), 56u);
    store_slot1(0, stored_group());
    key(k::Enter);
    type(comment + "re");  // 58 characters
    to("Echo Tag  :");
    key(k::Space);  // 1 -> 2
    to("Moderator :");
    type("Mike");
    to("Kinds     :");
    const std::size_t kinds = key(k::Space);  // code 4, then 0, 1
    key(k::Space);
    to("Use Alias :");
    key(k::Space);
    key(k::Space);  // 0 -> 2: the alias file next
    to("Alias File:");
    type("ALIASES.TXT");
    to("Scan in  :");
    key(k::Space);  // slow
    to("Sec Read   :");
    type("9999");
    key(k::Tab);
    type("ab");  // read flags: A off, B on
    to("Sec Write  :");
    key(k::Tab);
    key(k::Esc);  // write flags: Esc moves on to the area level
    type("12");
    key(k::Tab);
    key(k::F10);  // area flags: F10 moves on to the goto level
    type("7");
    key(k::Tab);
    type("61");  // goto flags: flag 32 off, flag 27 on
    to("Start at :");
    type("65535");
    to_group_picker();
    key(k::Tab);  // the picker left with Tab: field 1
    key(k::F10);
    EXPECT_EQ(edit_wme_sets(), 1);

    EXPECT_EQ(text_on(at_key(kinds), 7, 17, 10), "#4        ");

    Rec want = stored_group();
    want.str(grp::comment, comment + "re", 60)
        .u8(grp::description, 2)
        .str(grp::area_sysop, "Mike", 81)
        .u8(grp::area_status, 1)
        .u8(grp::user_names, 2)
        .str(grp::alias_file, "ALIASES.TXT", 59)
        .u8(grp::name_option, 1)
        .u16(grp::read_level, 9999)
        .bytes(grp::read_on, {0x02, 0, 0, 0})
        .u16(grp::sysop_level, 12)
        .u16(grp::goto_level, 7)
        .bytes(grp::goto_on, {0, 0, 0, 0x04})
        .u16(grp::start_number, 65535);
    // Flags-off fields, age, common bits and the other boards' bytes stay.
    EXPECT_TRUE(same_bytes(slot1(), want.b));
}

Rec stored_area() {
    Rec r(kAreaBytes);
    r.str(area::tag, "OLD", 50)
        .u16(area::days_rcvd, 300)
        .u16(area::days_old, 20)
        .u16(area::max_msgs, 100)
        .u8(area::option_bits, 0x7F)
        .u8(area::common_bits, 0x03)
        .u16(area::read_level, 10)
        .bytes(area::read_on, {0x01, 0, 0, 0})
        .bytes(area::read_off, {0x02, 0, 0, 0})
        .u16(area::write_level, 20)
        .bytes(area::write_off, {0, 0, 0, 0x80})
        .u8(80, 0x11)
        .u16(area::sysop_level, 30)
        .bytes(area::sysop_on, {0x04, 0, 0, 0})
        .u8(area::sbbs_status, 2)
        .u8(area::description, 0)
        .u16(area::groups, 5)
        .u16(area::groups + 6, 8)
        .u8(area::name_option, 1)
        .str(area::area_sysop, "Old", 76)
        .u16(area::reply_board, 7)
        .u8(area::echomail_tag, 2)
        .u8(area::min_age, 21)
        .u8(area::sbbs_group, 'C')
        .u8(area::area_status, 2)
        .u8(area::reserved, 9)
        .u8(area::user_names, 1)
        .u16(area::start_number, 42)
        .u8(area::ra_type, 1)
        .u8(400, 0xA5);
    return r;
}

TEST_F(WmeSets, AreaSetSavedAsTheLayoutSays) {
    store_slot1(1, stored_area());
    key(k::Enter);
    type("comp.lang");  // the tag, upper case
    to("Use Alias :");
    key(k::Tab);          // "Prompt": on to the scan method
    key(k::Up);           // Up reaches the alias file
    type("IGNORED.TXT");  // shown, not stored
    to("Sec Read   :");
    key(k::Tab);
    type("bd");  // read flags: B must-not -> off, D on (flag 32 must-not kept)
    to("Sec Goto   :");
    type("55");  // not stored
    key(k::Tab);
    type("a");  // goto flags: not stored
    to("Start at :");
    type("777");
    key(k::Down);  // Down from the last field to the tag
    key(k::F10);
    EXPECT_EQ(edit_wme_sets(), 1);

    // Must-not-have flags load as letters, drawn like must-have ones.
    EXPECT_EQ(text_on(at_key(1), 13, 18, 4), "AB--");
    EXPECT_EQ(at_key(1).attr(13, 19), attr_of(11, 1));
    EXPECT_EQ(text_on(at_key(1), 15, 18 + 31, 1), "6");

    Rec want = stored_area();
    want.str(area::tag, "COMP.LANG", 50)
        .bytes(area::read_on, {0x09, 0, 0, 0})
        .bytes(area::read_off, {0, 0, 0, 0})
        .u16(area::start_number, 777)
        .u8(area::common_bits, 0x01)
        .u8(area::min_age, 0)
        .u8(area::reserved, 0);
    EXPECT_TRUE(same_bytes(slot1(), want.b));
}

TEST_F(WmeSets, AreaSetAliasFileAndGotoFieldsShowEmpty) {
    store_slot1(1, stored_area());
    const std::size_t first = key(k::Enter);
    key(k::Esc);
    EXPECT_EQ(edit_wme_sets(), 2);
    const CellScreen& s = at_key(first + 1);
    EXPECT_EQ(text_on(s, 9, 17, 38), std::string(38, ' '));
    EXPECT_EQ(text_on(s, 18, 18, 4), "0   ");
    EXPECT_EQ(text_on(s, 19, 18, 32), std::string(32, '-'));
    EXPECT_EQ(text_on(s, 4, 5, 4), "Tag:");
}

TEST_F(WmeSets, ValueAreasDifferFromTypedWidths) {
    store_slot1(0, stored_group());
    key(k::Enter);
    const std::size_t second = to("Echo Tag  :");
    to_group_picker();
    key(k::Tab);  // Tab in the picker: back to field 1
    const std::size_t back = key(k::Esc);
    EXPECT_EQ(edit_wme_sets(), 2);
    const CellScreen& s = at_key(second);
    // Comment (seen from field 2): 49 columns painted although 58 are typed.
    EXPECT_EQ(s.attr(4, 17 + 48), attr_of(11, 1));
    EXPECT_NE(s.attr(4, 17 + 49), attr_of(11, 1));
    // Flags: a 26-column area, the characters over 32 columns.
    EXPECT_EQ(text_on(s, 19, 18 + 31, 1), "6");
    // FastEcho groups: 20 columns painted, 26 after the picker.
    EXPECT_EQ(text_on(s, 21, 26, 1), "D");
    EXPECT_EQ(s.attr(21, 26 + 19), attr_of(11, 1));
    EXPECT_NE(s.attr(21, 26 + 20), attr_of(11, 1));
    EXPECT_EQ(at_key(back).attr(21, 26 + 25), attr_of(11, 1));
}

// ---- Flag field keys -----------------------------------------------------

struct FlagCase {
    const char* name;
    std::vector<Key> keys;  // in "Flags Read :", the last one leaving it
    const char* shown;      // the 32 characters afterwards
    int lands;              // field reached
    Bytes on;               // read flags on after F10 there
};

std::ostream& operator<<(std::ostream& o, const FlagCase& c) { return o << c.name; }

const FlagCase kFlagCases[] = {
    {"b once: must have", {k::ch('b'), k::Tab}, "-B------------------------------", 10, {2, 0, 0, 0}},
    {"b twice: does not matter",
     {k::ch('b'), k::ch('B'), k::Tab},
     "--------------------------------",
     10,
     {0, 0, 0, 0}},
    {"6 toggles the last flag", {k::ch('6'), k::Enter}, "-------------------------------6", 10, {0, 0, 0, 0x80}},
    {"7 leaves the field", {k::ch('a'), k::ch('7')}, "A-------------------------------", 10, {1, 0, 0, 0}},
    {"Shift-Tab goes back", {k::ch('3'), k::ShiftTab}, "----------------------------3---", 8, {0, 0, 0, 0x10}},
    {"Up goes back", {k::Up}, "--------------------------------", 8, {0, 0, 0, 0}},
    {"Esc moves on without a question", {k::ch('z'), k::Esc}, "-------------------------Z------", 10, {0, 0, 0, 0x02}},
    {"F10 moves on", {k::F10}, "--------------------------------", 10, {0, 0, 0, 0}},
};

class WmeFlagKeys : public WmeSets, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(WmeFlagKeys, ToggleTwoStatesAndLeave) {
    const FlagCase& c = GetParam();
    Rec r(kGroupBytes);
    r.str(grp::comment, "Flags", 60);
    store_slot1(0, r);
    key(k::Enter);
    to_read_flags();
    for (const Key& x : c.keys) key(x);
    const std::size_t landed = key(k::F10);
    EXPECT_EQ(edit_wme_sets(), 1);
    EXPECT_EQ(help_at(landed), help_of(c.lands));
    EXPECT_EQ(text_on(at_key(landed), 13, 18, 32), c.shown);
    EXPECT_EQ(slice(slot1(), grp::read_on, 4), c.on);
}

INSTANTIATE_TEST_SUITE_P(Keys, WmeFlagKeys, ::testing::ValuesIn(kFlagCases));

TEST_F(WmeSets, FlagKeysRedrawInEditingColours) {
    Rec r(kGroupBytes);
    r.str(grp::comment, "Flags", 60);
    store_slot1(0, r);
    key(k::Enter);
    to_read_flags();
    const std::size_t first = type("bb");
    key(k::Tab);
    key(k::Esc);
    key(k::ch('n'));
    EXPECT_EQ(edit_wme_sets(), 2);
    EXPECT_EQ(text_on(at_key(first + 1), 13, 18, 2), "-B");
    EXPECT_EQ(at_key(first + 1).attr(13, 19), attr_of(15, 1));
    EXPECT_EQ(text_on(at_key(first + 2), 13, 18, 2), "--");
}

// A must-not-have flag of an area set: its key makes it "does not matter".
TEST_F(WmeSets, FlagKeyClearsMustNotHaveFlag) {
    store_slot1(1, stored_area());
    key(k::Enter);
    to_read_flags();
    type("b");
    key(k::Tab);
    key(k::F10);
    EXPECT_EQ(edit_wme_sets(), 1);
    EXPECT_EQ(slice(slot1(), area::read_on, 4), (Bytes{0x01, 0, 0, 0}));
    EXPECT_EQ(slice(slot1(), area::read_off, 4), (Bytes{0, 0, 0, 0}));
}

// ---- Moves -----------------------------------------------------------------

struct MoveCase {
    const char* name;
    uint8_t use_alias;      // stored code of "Use Alias :"
    std::vector<Key> keys;  // from "Use Alias :" (field 5)
    int lands;
};

std::ostream& operator<<(std::ostream& o, const MoveCase& c) { return o << c.name; }

const MoveCase kMoves[] = {
    {"real names: Tab skips the alias file", 0, {k::Tab}, 7},
    {"prompt: Enter skips the alias file", 1, {k::Enter}, 7},
    {"alias file: Down enters it", 2, {k::Down}, 6},
    {"the code as left counts", 0, {k::Space, k::Space, k::Tab}, 6},
    {"stepped away from alias file", 2, {k::Space, k::Tab}, 7},
    {"Up from scan in reaches the alias file", 0, {k::Tab, k::Up}, 6},
    {"Shift-Tab from scan in reaches the alias file", 1, {k::Tab, k::ShiftTab}, 6},
    {"Up from scan in with the alias file", 2, {k::Tab, k::Tab, k::Up}, 6},
    {"back from the alias file", 2, {k::Tab, k::ShiftTab}, 5},
};

class WmeMoves : public WmeSets, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(WmeMoves, AroundTheAliasFile) {
    const MoveCase& c = GetParam();
    Rec r(kGroupBytes);
    r.str(grp::comment, "Moves", 60).u8(grp::user_names, c.use_alias);
    store_slot1(0, r);
    key(k::Enter);
    to("Use Alias :");
    for (const Key& x : c.keys) key(x);
    const std::size_t landed = key(k::Esc);
    key(k::ch('n'));  // read only when something changed
    edit_wme_sets();
    EXPECT_EQ(help_at(landed), help_of(c.lands));
}

INSTANTIATE_TEST_SUITE_P(Moves, WmeMoves, ::testing::ValuesIn(kMoves));

TEST_F(WmeSets, NewGroupSetWalk) {
    store_slot1(0, Rec(kGroupBytes));
    key(k::Enter);
    const std::size_t empty = key(k::Tab);  // empty comment: stays
    type("New");
    const std::size_t walk = key(k::Tab, 16);  // the last one in the picker
    const std::size_t end = key(k::Esc);
    key(k::ch('n'));
    EXPECT_EQ(edit_wme_sets(), 2);
    EXPECT_TRUE(refused_in(at_key(empty + 1), "Comment   :", "This field may not be left empty"));
    const int order[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    for (std::size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(help_at(walk + i), help_of(order[i])) << "step " << i;
    EXPECT_EQ(help_at(end), help_of(1));
}

TEST_F(WmeSets, AreaSetWrapsBetweenTagAndStartAt) {
    store_slot1(1, stored_area());
    key(k::Enter);
    const std::size_t up = key(k::Up);      // tag -> start at
    const std::size_t down = key(k::Down);  // start at -> tag
    const std::size_t end = key(k::Esc);
    EXPECT_EQ(edit_wme_sets(), 2);
    EXPECT_EQ(help_at(up), "Echotag of the area this setting is valid for");
    EXPECT_EQ(help_at(down), "Boardnumber for this area");
    EXPECT_EQ(help_at(end), "Echotag of the area this setting is valid for");
}

TEST_F(WmeSets, ChangingOnlyKindsAsksAndStores) {
    store_slot1(0, stored_group());
    key(k::Enter);
    to("Kinds     :");
    key(k::Space);  // 4 -> 0
    key(k::Esc);
    key(k::ch('y'));
    EXPECT_EQ(edit_wme_sets(), 1);
    Rec want = stored_group();
    want.u8(grp::area_status, 0);
    EXPECT_TRUE(same_bytes(slot1(), want.b));
}

TEST_F(WmeSets, TagTakesFortyNineCharacters) {
    store_slot1(1, stored_area());
    key(k::Enter);
    type(std::string(50, 'T'));
    key(k::F10);
    EXPECT_EQ(edit_wme_sets(), 1);
    const Bytes rec = slot1();
    EXPECT_EQ(slice(rec, 0, 50), [] {
        Bytes b(50, 'T');
        b[49] = 0;
        return b;
    }());
}

}  // namespace
}  // namespace mx
