// The ProBoard set editor: group and area sets edited and saved against
// records built from the layout, the three-state flag fields, the ranges
// that differ by set kind, and sets saved by Remote Access and reopened.
#include <gtest/gtest.h>

#include "board_sets_support.h"
#include "boards/boards.h"
#include "ui/state.h"

namespace mx {
namespace {

using namespace test;

// The field draws one character per flag, so flag n sits at column 40 + n: A at 41, Z at 66, and
// the digits 1 to 6 at 67 to 72.
constexpr int kFlagsRow = 11, kFlagsCol = 41;  // "Read Flags:" value

struct PbSets : BoardSetsTest {};

// Every field a group set holds, with bytes outside the ProBoard view.
Rec stored_group() {
    // Most fields get a distinct nonzero value, so a field that is lost or written at the wrong
    // offset shows up in the byte comparison. In the flag bytes, flag n is bit (n - 1) % 8 of byte
    // (n - 1) / 8: read_on holds A, and read_off holds J (byte 1, 0x02) and 6 (byte 3, 0x80).
    Rec r(kGroupBytes);
    r.str(grp::comment, "Old", 60)
        .u8(grp::days_rcvd, 10)
        .u8(grp::days_old, 20)
        .u16(grp::max_msgs, 500)
        .u8(grp::option_bits, 0x28)
        .u8(grp::common_bits, 0x02)
        .u16(grp::read_level, 100)
        .bytes(grp::read_on, {0x01, 0, 0, 0})
        .bytes(grp::read_off, {0, 0x02, 0, 0x80})
        .u16(grp::write_level, 200)
        .bytes(grp::write_on, {0, 0, 0, 0x01})
        .bytes(grp::write_off, {0x04, 0, 0, 0})
        .u16(grp::goto_level, 77)
        .bytes(grp::goto_on, {0xFF, 0x10, 0, 0})
        .u16(grp::sysop_level, 300)
        .u8(grp::sbbs_status, 3)
        .u8(grp::description, 2)
        .u16(grp::groups, 1)
        .u16(grp::groups + 2, 2)
        .u16(grp::groups + 4, 3)
        .u16(grp::groups + 6, 4)
        .str(grp::alias_file, "ALIAS.TXT", 59)
        .str(grp::area_sysop, "Joe", 81)
        .u16(grp::reply_board, 12)
        .u8(grp::name_option, 1)
        .u8(grp::echomail_tag, 0)
        .u8(grp::min_age, 18)
        .u8(grp::area_status, 4)
        .u8(grp::sbbs_group, 'Q')
        .u8(grp::reserved, 5)
        .u8(grp::user_names, 2)
        .u8(grp::fe_groups + 0, 1)
        .u8(grp::fe_groups + 2, 1)
        .u8(grp::fe_groups + 30, 9)
        .u16(grp::start_number, 1000)
        .u8(grp::ra_type, 2)
        .u8(1000, 0x5A);
    return r;
}

// The keys are queued first and consumed only when edit_pb_sets() runs at the end, so screens can
// be examined only after that call. key() and type() return the index of the read that takes the
// (first) key, and the screen at that index is the one before the key acts.
TEST_F(PbSets, GroupSetSavedAsTheLayoutSays) {
    store_slot1(0, stored_group());
    key(k::Enter);  // slot 1
    type("Echo areas");
    to("Description   :");
    key(k::Space);  // 2 -> 0
    to("Message Type  :");
    // Code 4 lies past the end of the list, and the first Space takes it to 0 rather than to 5.
    // The index is kept because its screen still shows the stored code.
    const std::size_t type_shown = key(k::Space);  // code 4 shown, then 0, 1
    key(k::Space);
    to("Read Level    :");
    type("64001");
    to("Read Flags:");
    // Each letter steps its flag from "does not matter" to "must have" to "must not have" and
    // back. The on bytes therefore end as B (0x02) and flag 27 (0x04 in byte 3), and the off bytes
    // keep A alone.
    type("aj61b");  // A 1->2, J 2->0, flag 32 2->0, flag 27 on, B on
    to("Write Flags:");
    // Nothing is typed here, so the stored write flags must come back unchanged in the saved
    // record.
    key(k::Esc);  // Esc moves on to the sysop level
    type("5");
    to("Sysop Flags:");
    type("zz");
    key(k::F10);  // Z off; F10 moves on to Use Fe-Origin
    // Clears bit 0x02 of common_bits. The "y" for "All groups :" further down sets bit 0x01 of the
    // same byte, so it goes from 0x02 to 0x01 and shows that each field changes its own bit.
    type("n");
    to("EchoMail Tag :");
    key(k::Space);  // 0 -> 1
    to("QWK Area Name:");
    // This field is stored in name_option, while "Name Options  :" is stored in user_names, as the
    // area set test shows.
    key(k::Space);
    key(k::Space);  // 1 -> 2 -> 0
    to("Reply Area   :");
    type("999");
    to("Sysop        :");
    type("Moderator Mike");
    to("Group #1 :");
    type("127");
    to("All groups :");
    type("y");
    to("Kill after ");
    type("255");
    to("Max ");
    type("9999");
    to("Start at ");
    type("65535");
    to_group_picker();
    key(k::Tab);  // the picker left with Tab: field 1
    // Outside a flag field F10 saves and ends the form. The picker has to be left before this key.
    key(k::F10);
    EXPECT_EQ(edit_pb_sets(), 1);

    // The message type shows a code beyond the ProBoard list by its number.
    EXPECT_EQ(text_on(at_key(type_shown), 7, 21, 10), "#4        ");

    // The expected record starts from the stored one, so every byte not listed below must survive
    // the save, such as the goto flags, the extra FastEcho bytes and offset 1000. The age and the
    // reserved byte are listed although no key touches them: saving here sets both to 0.
    Rec want = stored_group();
    want.str(grp::comment, "Echo areas", 60)
        .u8(grp::description, 0)
        .u8(grp::area_status, 1)
        .u16(grp::read_level, 64001)
        .bytes(grp::read_on, {0x02, 0, 0, 0x04})
        .bytes(grp::read_off, {0x01, 0, 0, 0})
        .u16(grp::sysop_level, 5)
        .bytes(grp::sysop_off, {0, 0, 0, 0x02})
        .u8(grp::common_bits, 0x01)
        .u8(grp::echomail_tag, 1)
        .u8(grp::name_option, 0)
        .u16(grp::reply_board, 999)
        .str(grp::area_sysop, "Moderator Mike", 81)
        .u16(grp::groups, 127)
        .u8(grp::days_old, 255)
        .u16(grp::max_msgs, 9999)
        .u16(grp::start_number, 65535)
        .u8(grp::min_age, 0)
        .u8(grp::reserved, 0);
    EXPECT_TRUE(same_bytes(slot1(), want.b));
}

// An area set keeps its days in two bytes where a group set uses one, so days_rcvd can hold 300.
// Offsets 80 and 400 lie outside the fields edited here and must come through the save untouched.
Rec stored_area() {
    Rec r(kAreaBytes);
    r.str(area::tag, "OLD.TAG", 50)
        .u16(area::days_rcvd, 300)
        .u16(area::days_old, 20)
        .u16(area::max_msgs, 100)
        .u8(area::option_bits, 0x7F)
        .u8(area::common_bits, 0x03)
        .u16(area::read_level, 10)
        .bytes(area::read_off, {0x01, 0, 0, 0})
        .u16(area::write_level, 20)
        .bytes(area::write_on, {0, 0x80, 0, 0})
        .u8(80, 0x11)
        .u16(area::sysop_level, 30)
        .bytes(area::sysop_off, {0, 0, 0x40, 0})
        .u8(area::sbbs_status, 2)
        .u8(area::description, 1)
        .u16(area::groups, 5)
        .u16(area::groups + 2, 6)
        .u16(area::groups + 4, 7)
        .u16(area::groups + 6, 8)
        .u8(area::name_option, 2)
        .str(area::area_sysop, "Old sysop", 76)
        .u16(area::reply_board, 7)
        .u8(area::echomail_tag, 2)
        .u8(area::min_age, 21)
        .u8(area::sbbs_group, 'C')
        .u8(area::area_status, 3)
        .u8(area::reserved, 9)
        .u8(area::user_names, 0)
        .u16(area::start_number, 42)
        .u8(area::ra_type, 1)
        .u8(400, 0xA5);
    return r;
}

TEST_F(PbSets, AreaSetSavedAsTheLayoutSays) {
    store_slot1(1, stored_area());
    key(k::Enter);
    type("fido.net");  // the tag, upper case
    to("Message Type  :");
    // 3 is the last code in the list, so Space wraps to the first.
    key(k::Space);  // 3 -> 0
    to("Name Options  :");
    key(k::Space);  // 0 -> 1
    to("Read Flags:");
    // A starts in read_off. The first key clears it there and the second sets it in read_on, so
    // the bit has to move from one mask to the other.
    type("aa");  // A 2 -> 0 -> 1
    to("All groups :");
    // Clears bit 0x01 only: common_bits goes from 0x03 to 0x02 and the Fe-Origin bit stays.
    type("n");
    to("Kill after ");
    type("300");  // fine in an area set
    to("Start at ");
    const std::size_t at_start = type("4242");     // the last field
    // This index names the screen on which Down is pressed, still at "Start at "; the tag field
    // appears one read later, hence the + 1 below.
    const std::size_t back_at_tag = key(k::Down);  // Down wraps to the tag
    key(k::F10);
    EXPECT_EQ(edit_pb_sets(), 1);

    EXPECT_EQ(help_at(at_start), "Boardnumber for this area");
    EXPECT_EQ(help_at(back_at_tag + 1), "Echotag of the area this setting is valid for");

    // As in the group test, the unlisted bytes must equal the stored ones. days_old is compared as
    // a word: 300 is 0x012C and needs both bytes.
    Rec want = stored_area();
    want.str(area::tag, "FIDO.NET", 50)
        .u8(area::area_status, 0)
        .u8(area::user_names, 1)
        .bytes(area::read_on, {0x01, 0, 0, 0})
        .bytes(area::read_off, {0, 0, 0, 0})
        .u16(area::days_old, 300)
        .u8(area::common_bits, 0x02)
        .u8(area::min_age, 0)
        .u8(area::reserved, 0)
        .u16(area::start_number, 4242);
    EXPECT_TRUE(same_bytes(slot1(), want.b));
}

// ---- Field order -----------------------------------------------------------

// Fields of both kinds after the name, in the order Tab visits them.
const std::vector<FieldName> kPbFields = {{"Description   :"},  {"Message Type  :"},
                                          {"Name Options  :"},  {"Read Level    :"},
                                          {"Read Flags:"},      {"Write Level   :"},
                                          {"Write Flags:"},     {"Sysop Level   :"},
                                          {"Sysop Flags:"},     {"Use Fe-Origin:"},
                                          {"EchoMail Tag :"},   {"QWK Area Name:"},
                                          {"Reply Area   :"},   {"Sysop        :"},
                                          {"Group #1 :"},       {"Group #2 :"},
                                          {"Group #3 :"},       {"Group #4 :"},
                                          {"All groups :"},     {"Kill after "},
                                          {"Kill rcvd after "}, {"Max "},
                                          {"Start at "}};

TEST_F(PbSets, TabVisitsTheGroupSetFieldsInOrder) {
    store_slot1(0, stored_group());
    std::vector<FieldName> order = {{"Comment       :"}};
    order.insert(order.end(), kPbFields.begin(), kPbFields.end());
    order.push_back({""});  // the FastEcho groups, last
    EXPECT_TRUE(visits_in_order(*this, edit_pb_sets, order));
}

// An area set has no FastEcho group picker, so the order ends with "Start at " and has no empty
// label after it.
TEST_F(PbSets, TabVisitsTheAreaSetFieldsInOrder) {
    store_slot1(1, stored_area());
    std::vector<FieldName> order = {{"Tag:"}};
    order.insert(order.end(), kPbFields.begin(), kPbFields.end());
    EXPECT_TRUE(visits_in_order(*this, edit_pb_sets, order));
}

// ---- Flag field keys -----------------------------------------------------

struct FlagCase {
    const char* name;
    // The last key has to leave the field, because the test then presses F10 to save, and F10
    // inside a flag field would only move on.
    std::vector<Key> keys;  // in "Read Flags:", the last one leaving it
    const char* shown;      // the 32 characters afterwards
    const char* grey;       // per character: 'g' drawn black on light grey
    const char* lands;      // help text of the field reached
    // Four bytes each, lowest flag first: A is 0x01 in byte 0, Y is 0x01 in byte 3 and 6 is 0x80
    // in byte 3. A flag that does not matter is clear in both.
    Bytes on, off;          // read flags after F10 there
};

// googletest finds this through the parameter's namespace and prints the case by its name when a
// test fails, instead of dumping its bytes.
std::ostream& operator<<(std::ostream& o, const FlagCase& c) { return o << c.name; }

const char* const kDashes = "--------------------------------";
const char* const kNoGrey = "................................";
// The flag field lies between the two level fields, so this help text shows that the cursor went
// back and the next one that it went on.
const char* const kReadLevelHelp = "Security level needed to read in an area";
const char* const kWriteLevelHelp = "Security level needed to write into an area";

const FlagCase kFlagCases[] = {
    {"A once: must have",
     {k::ch('a'), k::Tab},
     "A-------------------------------",
     kNoGrey,
     kWriteLevelHelp,
     {1, 0, 0, 0},
     {0, 0, 0, 0}},
    {"A twice: must not have",
     {k::ch('a'), k::ch('A'), k::Tab},
     "A-------------------------------",
     "g...............................",
     kWriteLevelHelp,
     {0, 0, 0, 0},
     {1, 0, 0, 0}},
    {"A three times: does not matter",
     {k::ch('a'), k::ch('A'), k::ch('a'), k::Tab},
     kDashes,
     kNoGrey,
     kWriteLevelHelp,
     {0, 0, 0, 0},
     {0, 0, 0, 0}},
    {"6 is the last flag",
     {k::ch('6'), k::Enter},
     "-------------------------------6",
     kNoGrey,
     kWriteLevelHelp,
     {0, 0, 0, 0x80},
     {0, 0, 0, 0}},
    {"7 leaves the field",
     {k::ch('z'), k::ch('7')},
     "-------------------------Z------",
     kNoGrey,
     kWriteLevelHelp,
     {0, 0, 0, 0x02},
     {0, 0, 0, 0}},
    {"Shift-Tab goes back",
     {k::ch('1'), k::ShiftTab},
     "--------------------------1-----",
     kNoGrey,
     kReadLevelHelp,
     {0, 0, 0, 0x04},
     {0, 0, 0, 0}},
    {"Up goes back", {k::Up}, kDashes, kNoGrey, kReadLevelHelp, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"Esc moves on without a question",
     {k::ch('b'), k::Esc},
     "-B------------------------------",
     kNoGrey,
     kWriteLevelHelp,
     {2, 0, 0, 0},
     {0, 0, 0, 0}},
    {"F10 moves on",
     {k::ch('c'), k::F10},
     "--C-----------------------------",
     kNoGrey,
     kWriteLevelHelp,
     {4, 0, 0, 0},
     {0, 0, 0, 0}},
    {"Down moves on",
     {k::ch('y'), k::ch('Y'), k::Down},
     "------------------------Y-------",
     "........................g.......",
     kWriteLevelHelp,
     {0, 0, 0, 0},
     {0, 0, 0, 0x01}},
    {"Space moves on", {k::Space}, kDashes, kNoGrey, kWriteLevelHelp, {0, 0, 0, 0}, {0, 0, 0, 0}},
};

class PbFlagKeys : public PbSets, public ::testing::WithParamInterface<FlagCase> {};

// Starts from a record with no flags set, so what is shown and saved comes from the keys of the
// case alone. Screen and record are both checked, since a flag could be drawn correctly and still
// be stored in the wrong mask.
TEST_P(PbFlagKeys, StepThreeStatesAndLeave) {
    const FlagCase& c = GetParam();
    Rec r(kGroupBytes);
    // The comment must not be empty, or the cursor would be held in the first field and never
    // reach the flags.
    r.str(grp::comment, "Flags", 60);
    store_slot1(0, r);
    key(k::Enter);
    to("Read Flags:");
    for (const Key& x : c.keys) key(x);
    // Pressed in the neighbouring level field, where it saves. Its screen is the one just before
    // saving, with the flag field already left and back in its normal colours.
    const std::size_t landed = key(k::F10);
    EXPECT_EQ(edit_pb_sets(), 1);

    const CellScreen& s = at_key(landed);
    EXPECT_EQ(help_at(landed), c.lands);
    EXPECT_EQ(text_on(s, kFlagsRow, kFlagsCol, 32), c.shown);
    for (int i = 0; i < 32; ++i) {
        const bool grey = c.grey[i] == 'g';
        // Outside editing a flag is light cyan on blue, unless it is a "must not have" flag, which
        // is black on light grey. The letter is the same for both set states, so the colour alone
        // tells them apart.
        EXPECT_EQ(s.attr(kFlagsRow, kFlagsCol + i), grey ? attr_of(0, 7) : attr_of(11, 1)) << "flag " << i + 1;
    }
    const Bytes rec = slot1();
    EXPECT_EQ(slice(rec, grp::read_on, 4), c.on);
    EXPECT_EQ(slice(rec, grp::read_off, 4), c.off);
}

INSTANTIATE_TEST_SUITE_P(Keys, PbFlagKeys, ::testing::ValuesIn(kFlagCases));

// Follows A through a full round while the field still has the cursor. Screen first + n shows the
// state after n keys: dashes, A in white, A on grey, then dashes again.
TEST_F(PbSets, FlagFieldShowsEditingColoursAndGreyWhileEdited) {
    Rec r(kGroupBytes);
    r.str(grp::comment, "Flags", 60);
    store_slot1(0, r);
    key(k::Enter);
    to("Read Flags:");
    const std::size_t first = type("aAa");
    // The flag field must be left first, as Esc inside it only moves on and would not bring up the
    // question.
    key(k::Tab);
    key(k::Esc);  // changed and back: the question
    key(k::ch('n'));
    EXPECT_EQ(edit_pb_sets(), 2);
    // Entering: all 32 in bright white on blue.
    EXPECT_EQ(at_key(first).attr(kFlagsRow, kFlagsCol + 5), attr_of(15, 1));
    EXPECT_EQ(text_on(at_key(first + 1), kFlagsRow, kFlagsCol, 2), "A-");
    EXPECT_EQ(at_key(first + 1).attr(kFlagsRow, kFlagsCol), attr_of(15, 1));
    EXPECT_EQ(text_on(at_key(first + 2), kFlagsRow, kFlagsCol, 2), "A-");
    EXPECT_EQ(at_key(first + 2).attr(kFlagsRow, kFlagsCol), attr_of(0, 7));
    // The grey belongs to the single flag and must not spill over to its neighbour.
    EXPECT_EQ(at_key(first + 2).attr(kFlagsRow, kFlagsCol + 1), attr_of(15, 1));
    EXPECT_EQ(text_on(at_key(first + 3), kFlagsRow, kFlagsCol, 2), "--");
}

// ---- Checks that hold the cursor ----------------------------------------

struct RangeCase {
    const char* name;
    // 0 is a group set and 1 an area set, the same numbers store_slot1() takes.
    uint8_t kind;
    const char* label;  // of the field
    const char* value;
    bool holds;
};

std::ostream& operator<<(std::ostream& o, const RangeCase& c) { return o << c.name; }

// The pairs sit on either side of a limit where the exact limit matters, as with 127 and 128.
// "Kill after " appears for both kinds because its limit depends on the kind: 300 does not fit the
// single byte of a group set but passes in an area set.
const RangeCase kRanges[] = {
    {"group 2 of 128 holds", 0, "Group #2 :", "128", true},
    {"group 2 of 127 passes", 0, "Group #2 :", "127", false},
    {"kill after 300 holds in a group set", 0, "Kill after ", "300", true},
    {"kill after 255 passes in a group set", 0, "Kill after ", "255", false},
    {"kill after 300 passes in an area set", 1, "Kill after ", "300", false},
    {"kill after 1000 holds in an area set", 1, "Kill after ", "1000", true},
    {"kill rcvd after 256 holds in a group set", 0, "Kill rcvd after ", "256", true},
    {"max 10000 holds", 0, "Max ", "10000", true},
    {"reply area 1000 holds", 1, "Reply Area   :", "1000", true},
    {"reply area 999 passes", 1, "Reply Area   :", "999", false},
};

class PbRanges : public PbSets, public ::testing::WithParamInterface<RangeCase> {};

// Types a value, tries to leave with Tab, then drops the change. A held value must leave the
// cursor in the field with the reason shown; an accepted one must show another field's help text.
TEST_P(PbRanges, OutOfRangeKeepsTheCursor) {
    const RangeCase& c = GetParam();
    Rec r(c.kind == 0 ? kGroupBytes : kAreaBytes);
    r.str(0, "SET", c.kind == 0 ? 60 : 50);
    store_slot1(c.kind, r);
    key(k::Enter);
    to(c.label);
    const std::size_t typed = type(c.value);
    // The outcome of Tab is on the next screen, after + 1, which is also the one on which Esc is
    // pressed.
    const std::size_t after = key(k::Tab);
    key(k::Esc);
    // Answers the question about saving, which comes up because a value was typed. Declining makes
    // the editor return 2 instead of 1.
    key(k::ch('n'));
    EXPECT_EQ(edit_pb_sets(), 2);
    const std::string help = help_at(typed);
    // A held value: row 25 says why until the next key; else the next field.
    if (c.holds) EXPECT_TRUE(refused_in(at_key(after + 1), c.label, "The largest number this field takes is "));
    else EXPECT_NE(help_at(after + 1), help);
}

INSTANTIATE_TEST_SUITE_P(Checks, PbRanges, ::testing::ValuesIn(kRanges));

// Covers two fields that refuse to be empty: the comment of a blank record, and a yes/no field
// whose letter has been deleted.
TEST_F(PbSets, EmptyCommentHoldsAndYesNoMustNotBeEmpty) {
    store_slot1(0, Rec(kGroupBytes));
    key(k::Enter);
    const std::size_t first = key(k::Tab);  // empty comment: stays
    // Without some text here the comment would keep holding the cursor and the later fields could
    // not be reached.
    type("X");
    to("Use Fe-Origin:");
    const std::size_t yn = key(k::Del);  // empty it
    key(k::Tab);                         // held
    // Esc is read right after the refused Tab, so its screen still carries the message that is
    // checked below.
    const std::size_t held = key(k::Esc);
    key(k::ch('n'));
    EXPECT_EQ(edit_pb_sets(), 2);
    EXPECT_TRUE(refused_in(at_key(first + 1), "Comment       :", "This field may not be left empty"));
    EXPECT_EQ(help_at(yn), "Shall the origin-lines defined in Fastecho's config be used ?");
    EXPECT_TRUE(refused_in(at_key(held), "Use Fe-Origin:", "This field may not be left empty"));
}

// Answering "y" must not get a failing value past the check: the form stays open on the field with
// the reason shown, and only a corrected value is saved.
TEST_F(PbSets, FailingNumberGoesBackAfterEscAndYes) {
    store_slot1(0, stored_group());
    key(k::Enter);
    to("Kill after ");
    type("300");
    key(k::Tab);  // held in a group set
    key(k::Esc);
    key(k::ch('y'));  // not stored: back to the field
    // The first digit replaces the rejected 300 rather than adding to it, which is why the stored
    // byte is expected to be exactly 30.
    const std::size_t back = type("30");
    key(k::F10);
    EXPECT_EQ(edit_pb_sets(), 1);
    EXPECT_TRUE(refused_in(at_key(back), "Kill after ", "The largest number this field takes is 255"));
    EXPECT_EQ(slot1()[grp::days_old], 30);
}

TEST_F(PbSets, GroupStartHelpDiffersFromArea) {
    store_slot1(0, stored_group());
    key(k::Enter);
    const std::size_t at = to("Start at ");
    // Nothing was changed, so Esc ends the form without a question and no answer is queued.
    key(k::Esc);
    EXPECT_EQ(edit_pb_sets(), 2);
    EXPECT_EQ(help_at(at), "Starting number in PROCFG for areas this setting is valid for");
}

// ---- Sets saved by Remote Access ------------------------------------------

// Remote Access group set with an age, a long comment and X/O flags.
Bytes saved_by_ra(BoardSetsTest& t) {
    // Code 4 is in the Remote Access list but beyond the ProBoard one, so this record also checks
    // that a code the ProBoard editor cannot offer is kept when the field is left alone.
    Rec r(kGroupBytes);
    r.str(grp::comment, "Comment of forty characters, from RA....", 60)
        .u8(grp::area_status, 4)
        .u8(grp::option_bits, 0x45)
        .u8(grp::common_bits, 0x01)
        .bytes(grp::read_on, {0x81, 0, 0, 0})
        .bytes(grp::read_off, {0x02, 0, 0x10, 0})
        .u8(grp::fe_groups + 1, 1)
        .u8(grp::reserved, 7);
    t.store_slot1(0, r);
    t.key(k::Enter);
    t.to("Age      :");
    t.type("30");
    t.key(k::F10);
    EXPECT_EQ(edit_ra_sets(), 1);
    // Returns the record as it stands after the Remote Access save, so the caller compares against
    // what that editor wrote and not against the bytes built above.
    return t.slot1();
}

TEST_F(PbSets, RemoteAccessSetSavedHereResetsTheAge) {
    const Bytes ra = saved_by_ra(*this);
    // Stops the test here if the age was not stored, since finding a 0 later would then prove
    // nothing about the reset.
    ASSERT_EQ(ra[grp::min_age], 30);
    // This global outlives a single editor run, so it is cleared to keep the Remote Access session
    // from influencing the one that follows.
    ui::modified_flag = 0;
    key(k::Enter);
    const std::size_t shown = to("Read Flags:");
    key(k::F10);  // leaves the flag field
    key(k::F10);
    EXPECT_EQ(edit_pb_sets(), 1);
    // The long comment shows its first 27 characters and is kept whole.
    EXPECT_EQ(text_on(at_key(shown), 4, 21, 27), "Comment of forty characters");
    // Only these two bytes may differ: the age goes from 30 to 0 and the reserved byte from 7 to
    // 0. Flags, option bits, FastEcho groups and the full comment must match what Remote Access
    // saved.
    Bytes want = ra;
    want[grp::min_age] = 0;
    want[grp::reserved] = 0;
    EXPECT_TRUE(same_bytes(slot1(), want));
}

}  // namespace
}  // namespace mx
