// The SuperBBS set editor: group and area sets edited and saved against
// records built from the layout (seven option bits written whole, the
// group letter as its code), the one check, the help line of the groups
// field, and a set saved by Remote Access and reopened here.
#include <gtest/gtest.h>

#include "board_sets_support.h"
#include "boards/boards.h"
#include "ui/state.h"

namespace mx {
namespace {

using namespace test;

struct SbbsSets : BoardSetsTest {};

// Kept once because three tests expect it, for the D-Flag field itself and for the group picker
// that follows it.
const char* const kSysopDHelp = "D-Flag setting a user needs for sysop access, use X, - and SPACE";

// Called once to fill the file and once more as the base of the expected record, so both calls
// must build the same bytes. Many fields that no step touches, and the bare byte at offset 1200,
// hold values other than zero, so a save that clears or overwrites them breaks the comparison.
Rec stored_group() {
    Rec r(kGroupBytes);
    r.str(grp::comment, "Old", 60)
        .u8(grp::days_rcvd, 10)
        .u8(grp::days_old, 20)
        .u16(grp::max_msgs, 500)
        .u8(grp::option_bits, 0x45)
        .u8(grp::common_bits, 0x03)
        .u16(grp::read_level, 10)
        .bytes(grp::read_on, {0x80, 0x01, 0, 0})
        .bytes(grp::read_off, {0, 0, 0x02, 0})
        .u16(grp::write_level, 20)
        .bytes(grp::write_on, {0, 0, 0, 0x10})
        .u16(grp::goto_level, 5)
        .bytes(grp::goto_on, {0, 0, 0, 0x80})
        .u16(grp::sysop_level, 30)
        .bytes(grp::sysop_off, {0x80, 0, 0, 0})
        .u8(grp::sbbs_status, 1)
        .u8(grp::description, 0)
        .u16(grp::groups, 1)
        .u16(grp::groups + 6, 4)
        .str(grp::alias_file, "A.TXT", 59)
        .str(grp::area_sysop, "Mod", 81)
        .u16(grp::reply_board, 12)
        .u8(grp::name_option, 1)
        .u8(grp::echomail_tag, 2)
        .u8(grp::min_age, 30)
        .u8(grp::area_status, 4)
        .u8(grp::sbbs_group, 'Q')
        .u8(grp::reserved, 5)
        .u8(grp::user_names, 3)
        .u8(grp::fe_groups + 3, 1)
        .u8(grp::fe_groups + 33, 2)
        .u16(grp::start_number, 100)
        .u8(grp::ra_type, 2)
        .u8(1200, 0x5A);
    return r;
}

// The steps only queue keys; nothing is edited until edit_sbbs_sets() reads them. That is why the
// screens are looked at afterwards, by key number.
TEST_F(SbbsSets, GroupSetSavedAsTheLayoutSays) {
    store_slot1(0, stored_group());
    key(k::Enter);
    type("SBBS group");
    to("Name           :");
    key(k::Space);  // 0 -> 1
    to("Short QWK name :");
    key(k::Space);  // 1 -> 0
    to("Status         :");
    key(k::Space);
    key(k::Space);  // 1 -> 3
    to("Minimum Age    :");
    type("99");
    to("User Names     :");
    key(k::Space);  // 3 -> 0
    to("Reply status   :");
    // Reply status has texts for codes 0 to 3. The stored 4 is shown by its number until Space
    // moves it, and it then goes to 0, not to 5.
    const std::size_t reply = key(k::Space);  // code 4, then 0
    to("Combined       :");
    type("n");
    to("Allow Delete   :");
    key(k::Del);  // empty counts as N
    to("Allow taglines :");
    type("y");
    to("Template       :");
    type("y");
    to("Group          :");
    type("c");
    to("Read Security  :");
    type("65535");  // a 16-bit word
    to("A-Flag :", "Read Security  :");
    // The typed text takes the place of the old flags, so the stored 0x80 goes. Each character is
    // one bit, lowest first: "xo-x" sets bits 0 and 3 of the on byte (0x09) and bit 1 of the off
    // byte (0x02).
    type("xo-x");
    to("D-Flag :", "Sysop Security :");
    // The D-Flag field is the last of the level's four flag bytes, so a lone "o" sets bit 0 there.
    // The 0x80 in the first byte of sysop_off stays, as that level's A-Flag field is not typed in.
    type("o");
    const std::size_t picker = to_group_picker();
    key(k::Tab);  // leaves the picker: field 1
    key(k::F10);
    // 1 is the result after F10 has saved the set; the tests that leave with Esc and 'n' expect 2.
    EXPECT_EQ(edit_sbbs_sets(), 1);

    // key() returns the number of the key it queued, and at_key() gives the screen as that key was
    // read, before it took effect. The old code is therefore still on show here.
    EXPECT_EQ(text_on(at_key(reply), 9, 61, 8), "#4      ");
    // The groups field shows no help: row 25 keeps the field before's.
    EXPECT_EQ(help_at(picker), kSysopDHelp);

    // Starts from the stored record, so whatever is not named below must come back unchanged. The
    // option bits go from 0x45 to 0x58: Combined (0x01) and Allow Delete (0x04) are cleared, Allow
    // taglines (0x08) and Template (0x10) are set, and 0x40 stays.
    Rec want = stored_group();
    want.str(grp::comment, "SBBS group", 60)
        .u8(grp::description, 1)
        .u8(grp::name_option, 0)
        .u8(grp::sbbs_status, 3)
        .u8(grp::min_age, 99)
        .u8(grp::user_names, 0)
        .u8(grp::area_status, 0)
        .u8(grp::option_bits, 0x08 | 0x10 | 0x40)
        .u8(grp::sbbs_group, 'C')
        .u16(grp::read_level, 65535)
        .bytes(grp::read_on, {0x09, 0x01, 0, 0})
        .bytes(grp::read_off, {0x02, 0, 0x02, 0})
        .bytes(grp::sysop_off, {0x80, 0, 0, 0x01});
    EXPECT_TRUE(same_bytes(slot1(), want.b));
}

// The area layout is not the group layout: the purge days are words here, so 300 fits, where a
// group set has single bytes. The bytes at the bare offsets 80 and 400 must survive the save.
Rec stored_area() {
    Rec r(kAreaBytes);
    r.str(area::tag, "OLD", 50)
        .u16(area::days_rcvd, 300)
        .u16(area::days_old, 20)
        .u16(area::max_msgs, 100)
        .u8(area::option_bits, 0x7F)
        .u8(area::common_bits, 0x03)
        .u16(area::read_level, 10)
        .bytes(area::write_off, {0, 0, 0, 0x80})
        .u8(80, 0x11)
        .u16(area::sysop_level, 30)
        .bytes(area::sysop_on, {0x04, 0, 0, 0})
        .u8(area::sbbs_status, 2)
        .u8(area::description, 2)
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

TEST_F(SbbsSets, AreaSetSavedAsTheLayoutSays) {
    store_slot1(1, stored_area());
    const std::size_t first = key(k::Enter);
    type("comp.lang.c");  // no upper case
    to("Combined       :");
    type("nnnnnn");  // typing over, still N
    to("Group          :");
    key(k::Del);  // emptied: stored 0
    to("Read Security  :");
    type("1");
    // An area set has no group picker, so this flag field ends the form and Down wraps from it.
    const std::size_t last = to("D-Flag :", "Sysop Security :");
    key(k::Down);  // the last field -> the first
    const std::size_t wrapped = key(k::F10);
    EXPECT_EQ(edit_sbbs_sets(), 1);

    // key() gives the number of the key pressed, so its effect is seen one key later, hence the +
    // 1. to() already gives the number of the first key read in the field it reached.
    EXPECT_EQ(help_at(first + 1), "For which area shall this setting be used ? (Areatag)");
    EXPECT_EQ(help_at(last), kSysopDHelp);
    EXPECT_EQ(help_at(wrapped), "For which area shall this setting be used ? (Areatag)");

    // All seven option bits were set, so answering N to Combined alone must take 0x7F to 0x7E and
    // leave the other six.
    Rec want = stored_area();
    want.str(area::tag, "comp.lang.c", 50).u8(area::option_bits, 0x7E).u8(area::sbbs_group, 0).u16(area::read_level, 1);
    EXPECT_TRUE(same_bytes(slot1(), want.b));
}

TEST_F(SbbsSets, TagTakesFortyNineCharactersOverFiftyColumns) {
    store_slot1(1, stored_area());
    const std::size_t first = key(k::Enter);
    type(std::string(50, 't'));
    key(k::F10);
    EXPECT_EQ(edit_sbbs_sets(), 1);
    // The terminator lies inside the 50 bytes of the field: of the 50 characters typed 49 are
    // stored, and byte 49 is 0.
    Bytes want(50, 't');
    want[49] = 0;
    EXPECT_EQ(slice(slot1(), 0, 50), want);
    // The value area is 50 columns wide.
    const CellScreen& s = at_key(first + 1);
    // The value starts in column 22, so column 71 is the last one in the field's colour and column
    // 72 is already outside it.
    EXPECT_EQ(s.attr(4, 22 + 49), attr_of(11, 1));
    EXPECT_NE(s.attr(4, 22 + 50), attr_of(11, 1));
}

TEST_F(SbbsSets, OnlyTheNameIsChecked) {
    // An all-zero record has an empty name, which lets both ways out of the field, Tab and F10, be
    // tried before anything is typed.
    store_slot1(0, Rec(kGroupBytes));
    key(k::Enter);
    const std::size_t empty = key(k::Tab);  // empty: stays
    const std::size_t f10 = key(k::F10);    // F10 held as well
    type("New");
    // Empty fields all let the cursor go on (a held one fails the steps).
    const std::size_t age = to("Minimum Age    :");
    const std::size_t sysop_d = to("D-Flag :", "Sysop Security :");
    to_group_picker();
    key(k::Tab);  // leaves the picker: field 1
    // Esc needs an answer, here 'n', and the editor then returns 2 instead of the 1 that F10
    // gives.
    const std::size_t end = key(k::Esc);
    key(k::ch('n'));
    EXPECT_EQ(edit_sbbs_sets(), 2);
    EXPECT_TRUE(refused_in(at_key(empty + 1), "Description/Tag:", "This field may not be left empty"));
    EXPECT_TRUE(refused_in(at_key(f10 + 1), "Description/Tag:", "This field may not be left empty"));
    EXPECT_EQ(help_at(age), "Minimum age required for these areas/this area");
    EXPECT_EQ(help_at(sysop_d), kSysopDHelp);
    EXPECT_EQ(help_at(end), "Your comment for this setting");
}

// ---- Field order -----------------------------------------------------------

// Fields of both kinds after the name, in the order Tab visits them.
std::vector<FieldName> sbbs_fields() {
    // Fourteen plain fields, then three levels with four flag fields each: 29 names. Both kinds of
    // set put the name field before them, and only the group set adds its picker after them.
    std::vector<FieldName> f = {{"Name           :"}, {"Short QWK name :"}, {"Status         :"}, {"Minimum Age    :"},
                                {"User Names     :"}, {"Reply status   :"}, {"Combined       :"}, {"Default comb   :"},
                                {"Allow Delete   :"}, {"Allow taglines :"}, {"Template       :"}, {"8Bit -> 7Bit   :"},
                                {"Group          :"}, {"Force Mail chk :"}};
    for (const char* level : {"Read Security  :", "Write Security :", "Sysop Security :"}) {
        f.push_back({level});
        // The flag labels occur three times on the form, so a flag field is found by its own label
        // together with that of its level.
        for (const char* flags : {"A-Flag :", "B-Flag :", "C-Flag :", "D-Flag :"}) f.push_back({flags, level});
    }
    return f;
}

TEST_F(SbbsSets, TabVisitsTheGroupSetFieldsInOrder) {
    store_slot1(0, stored_group());
    std::vector<FieldName> order = {{"Description/Tag:"}};
    for (const FieldName& f : sbbs_fields()) order.push_back(f);
    order.push_back({""});  // the FastEcho groups, last
    EXPECT_TRUE(visits_in_order(*this, edit_sbbs_sets, order));
}

TEST_F(SbbsSets, TabVisitsTheAreaSetFieldsInOrder) {
    store_slot1(1, stored_area());
    std::vector<FieldName> order = {{"Description/Tag:"}};
    for (const FieldName& f : sbbs_fields()) order.push_back(f);
    EXPECT_TRUE(visits_in_order(*this, edit_sbbs_sets, order));
}

struct OptionCase {
    const char* name;
    const char* label;
    int row, col, width;  // value place
    // The first text belongs to code 0 and the last repeats it, which proves the wrap.
    std::vector<const char*> steps;
};

// GoogleTest prints a parameter through this operator, so a failed case shows its name instead of
// raw bytes.
std::ostream& operator<<(std::ostream& o, const OptionCase& c) { return o << c.name; }

const OptionCase kOptions[] = {
    {"short QWK name", "Short QWK name :", 6, 22, 11, {"Areatag", "Areacomment", "Areatag"}},
    {"status", "Status         :", 8, 22, 8, {"Public", "ReadOnly", "Both", "Private", "Public"}},
    {"user names", "User Names     :", 9, 22, 12, {"No alias", "Aliases only", "Ask Alias", "Alias/Name", "No alias"}},
    {"reply status", "Reply status   :", 9, 61, 8, {"Normal", "Net/Norm", "Net only", "No reply", "Normal"}},
};

// WithParamInterface is used because the fixture already brings in ::testing::Test; TestWithParam
// would add a second one.
class SbbsOptions : public SbbsSets, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(SbbsOptions, SpaceStepsAndWraps) {
    const OptionCase& c = GetParam();
    // All options start at code 0. The comment has to be filled, as an empty one would hold the
    // cursor in the first field.
    Rec r(kGroupBytes);
    r.str(grp::comment, "Options", 60);
    store_slot1(0, r);
    key(k::Enter);
    to(c.label);
    // One Space fewer than there are texts: the first text is on show before any Space, and the
    // last is seen when Esc is read. Status has five texts, so four Spaces.
    const std::size_t first = key(k::Space, static_cast<int>(c.steps.size()) - 1);
    key(k::Esc);
    key(k::ch('n'));
    EXPECT_EQ(edit_sbbs_sets(), 2);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        std::string want = c.steps[i];
        // Padded to the full width, so that the end of a longer text left on the screen fails:
        // "Both" after "ReadOnly" needs four blanks.
        want.resize(static_cast<std::size_t>(c.width), ' ');
        EXPECT_EQ(text_on(at_key(first + i), c.row, c.col, c.width), want) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, SbbsOptions, ::testing::ValuesIn(kOptions));

// ---- Sets saved by Remote Access ------------------------------------------

TEST_F(SbbsSets, RemoteAccessSetSavedHereRewritesTheOptionBits) {
    Rec r(kGroupBytes);
    r.str(grp::comment, "A Remote Access comment of fifty characters, typed", 60)
        .u8(grp::area_status, 4)
        .u8(grp::option_bits, 0x45)
        .u8(grp::common_bits, 0x01)
        .bytes(grp::read_on, {0x81, 0, 0, 0})
        .bytes(grp::read_off, {0x02, 0, 0x10, 0})
        .u8(grp::fe_groups + 1, 1);
    store_slot1(0, r);
    key(k::Enter);
    to("Age      :");
    type("30");
    key(k::F10);
    ASSERT_EQ(edit_ra_sets(), 1);
    // Taken after the first save, so that what the Remote Access editor itself changed, such as
    // the age, is not held against the second one.
    const Bytes ra = slot1();
    ASSERT_EQ(ra[grp::option_bits], 0x45);

    // This flag is global and outlives the first editor; cleared, it carries nothing over into the
    // second run.
    ui::modified_flag = 0;
    key(k::Enter);
    to("Combined       :");
    type("n");  // 0x01 of the Remote Access view: Echoinfo
    to("Template       :");
    type("y");  // 0x10: SoftCRs there
    key(k::F10);
    EXPECT_EQ(edit_sbbs_sets(), 1);
    // 0x45 loses 0x01 and gains 0x10, which makes 0x54; every other byte must be as the first
    // editor left it.
    Bytes want = ra;
    want[grp::option_bits] = 0x04 | 0x10 | 0x40;
    EXPECT_TRUE(same_bytes(slot1(), want));
}

}  // namespace
}  // namespace mx
