// Behaviour the four board editors share through the set frame, run on
// each of them: an option stepped once round its list still counts as a
// change; a set is kept only under a name the list keeps when it loads
// again; a stored value the field cannot show whole, or one another board
// allows, neither traps the cursor nor changes; "y" to the save question
// with a value its field refuses goes back to that field.
#include <gtest/gtest.h>

#include <cstring>

#include "board_sets_support.h"
#include "boards/boards.h"
#include "config/bytes.h"
#include "ui/form.h"
#include "ui/state.h"

namespace mx {
namespace {

using namespace test;

struct BoardCase {
    const char* name;
    uint8_t (*edit)();
    int name_row;             // row of field 1
    int group_col, area_col;  // its value column for each kind
    bool upper_tag;           // an area tag is typed in upper case
    const char* source;       // label of the description source field
};

std::ostream& operator<<(std::ostream& o, const BoardCase& c) { return o << c.name; }

const BoardCase kBoards[] = {
    {"Remote Access", edit_ra_sets, 3, 27, 14, true, "Description to use  :"},
    {"ProBoard", edit_pb_sets, 4, 21, 10, true, "Description   :"},
    {"WME", edit_wme_sets, 4, 17, 10, true, "Echo Tag  :"},
    {"SuperBBS", edit_sbbs_sets, 4, 22, 22, false, "Name           :"},
};
enum : int { kRa, kPb, kWme, kSbbs };

constexpr const char* kNameRule = "Names start with a letter, digit, blank or \"(\" and are not \"Unused\"";

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

class BoardSetsCommon : public BoardSetsTest, public ::testing::WithParamInterface<BoardCase> {
protected:
    bool asked_at(std::size_t i) const {
        for (int r = 1; r <= 25; ++r)
            if (text_on(at_key(i), r, 1, 80).find("Save changes (Y/N) ?") != std::string::npos) return true;
        return false;
    }
};

// Every board has a list of three description sources.  Three
// SPACEs bring it back to the code it was entered with; each step changed
// the code, so leaving with ESC asks before anything is dropped.
TEST_P(BoardSetsCommon, OptionSteppedRoundStillAsksToSave) {
    for (uint8_t kind : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(kind == 0 ? "group set" : "area set");
        Rec r(kind == 0 ? kGroupBytes : kAreaBytes);
        r.str(0, "KEPT", 50).u8(kind == 0 ? grp::description : area::description, 1);
        store_slot1(kind, r);
        const Bytes before = read_cfg();
        ui::modified_flag = 0;
        restart();
        key(k::Enter);          // slot 1
        to(GetParam().source);  // the name as it was
        key(k::Space, 3);       // Areatag -> Areamixed -> Areacomment -> Areatag
        key(k::Esc);
        const std::size_t answer = key(k::ch('n'));
        EXPECT_EQ(GetParam().edit(), 2);
        EXPECT_TRUE(asked_at(answer));
        EXPECT_EQ(read_cfg(), before);
    }
}

// Without a step, ESC leaves at once: the question needs a change.
TEST_P(BoardSetsCommon, OptionLeftAsItWasLeavesWithoutQuestion) {
    Rec r(kGroupBytes);
    r.str(0, "KEPT", 50);
    store_slot1(0, r);
    key(k::Enter);
    to(GetParam().source);
    key(k::Esc);
    EXPECT_EQ(GetParam().edit(), 2);
    EXPECT_EQ(h.term.remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardSetsCommon, ::testing::ValuesIn(kBoards));

// ---- Names the set list keeps ---------------------------------------------

struct NameCase {
    const char* name;
    std::string typed;  // code page 437
    bool kept;
};

std::ostream& operator<<(std::ostream& o, const NameCase& c) { return o << c.name; }

const NameCase kNames[] = {
    {"dash first", "-Local echoes", false},
    {"umlaut first",
     "\x9A"
     "berregional",
     false},
    {"asterisk first", "*Fido*", false},
    {"hash first", "#Local", false},
    {"Unused", "Unused", false},
    {"unused", "unused", false},
    {"UNUSED", "UNUSED", false},
    {"letter first", "Local echoes", true},
    {"digit first", "2nd net", true},
    {"blank first", " Indented", true},
    {"parenthesis first", "(Fido) echoes", true},
    {"Unused and more", "Unused echoes", true},
};

struct SetNames : BoardSetsTest, ::testing::WithParamInterface<NameCase> {
    // The name of slot 1 once the list has loaded (and tidied) again.
    std::string name_after_reload(uint8_t kind) {
        set_kind = kind;
        h.keys({k::Esc});
        EXPECT_EQ(sets::run_set_list(), 0);
        const Bytes slot = slot1();
        return cfg::get_text(slot, 0, kind == 0 ? 60 : 50);
    }
};

// F10 and "y" to the save question keep a set only under a name its list
// keeps; any other name sends the cursor back to the name with the rule on
// row 25, and nothing is written.  What is kept is still there after the
// list loads again.
TEST_P(SetNames, KeptOnlyUnderANameTheListKeeps) {
    const NameCase& c = GetParam();
    for (const BoardCase& b : kBoards) {
        for (uint8_t kind : {uint8_t{0}, uint8_t{1}}) {
            for (bool by_question : {false, true}) {
                SCOPED_TRACE(std::string(b.name) + (kind == 0 ? ", group set" : ", area set") +
                             (by_question ? ", ESC and y" : ", F10"));
                Rec r(kind == 0 ? kGroupBytes : kAreaBytes);
                r.str(0, "OLD", 50).u16(kind == 0 ? grp::read_level : area::read_level, 77);
                store_slot1(kind, r);
                const Bytes before = read_cfg();
                ui::modified_flag = 0;
                restart();
                key(k::Enter);
                type(c.typed);
                if (by_question) {
                    key(k::Tab);  // ESC in the name itself would take the typing back
                    key(k::Esc);
                    key(k::ch('y'));
                } else {
                    key(k::F10);
                }
                if (c.kept) {
                    ASSERT_EQ(b.edit(), 1);
                    const std::string want = kind == 1 && b.upper_tag ? upper(c.typed) : c.typed;
                    EXPECT_EQ(name_after_reload(kind), want);
                    EXPECT_EQ(get_le(slot1(), kind == 0 ? grp::read_level : area::read_level, 2), 77u);
                    continue;
                }
                const std::size_t back = key(k::Esc);
                key(k::ch('n'));
                ASSERT_EQ(b.edit(), 2);
                EXPECT_EQ(help_at(back), kNameRule);
                const CellScreen& s = at_key(back);
                const int col = kind == 0 ? b.group_col : b.area_col;
                EXPECT_EQ(s.cur_row, b.name_row);
                EXPECT_GE(s.cur_col, col);
                EXPECT_LE(s.cur_col, col + static_cast<int>(c.typed.size()));
                EXPECT_EQ(read_cfg(), before);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SetNames, ::testing::ValuesIn(kNames));

// Del writes "Unused" into the slot; opening it at once shows that name,
// and the set is kept only once it has another one.
TEST_P(BoardSetsCommon, DeletedSlotIsKeptOnlyUnderANewName) {
    const BoardCase& b = GetParam();
    for (uint8_t kind : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(kind == 0 ? "group set" : "area set");
        Rec r(kind == 0 ? kGroupBytes : kAreaBytes);
        r.str(0, "GONE", 50);
        store_slot1(kind, r);
        restart();
        key(k::Del);
        type("y");
        key(k::Enter);  // the delete question
        const std::size_t opened = key(k::Enter);
        key(k::Tab);
        key(k::F10);  // refused: back to the name
        const std::size_t back = type("MINE");
        key(k::F10);
        ASSERT_EQ(b.edit(), 1);
        const int col = kind == 0 ? b.group_col : b.area_col;
        EXPECT_EQ(text_on(at_key(opened + 1), b.name_row, col, 6), "Unused");
        EXPECT_EQ(help_at(back), kNameRule);
        EXPECT_EQ(at_key(back).cur_row, b.name_row);

        h.keys({k::Esc});
        EXPECT_EQ(sets::run_set_list(), 0);
        EXPECT_EQ(cfg::get_text(slot1(), 0, 50), "MINE");
    }
}

// ---- Stored values the field cannot show or would refuse ----------------

struct StoredCase {
    const char* name;
    int board;
    uint8_t kind;
    const char* label;  // of the field
    std::size_t at;     // the value in the record
    int bytes;          // 1 or 2
    unsigned stored;
    std::string typed;  // empty: passed with Tab
    unsigned want;      // in the record afterwards
    int row, col;       // the value on the screen
    std::string shown;
    const char* help;
};

std::ostream& operator<<(std::ostream& o, const StoredCase& c) { return o << c.name; }

const char* const kWmeRead = "Security level needed to read an area";
const char* const kRaAge = "How old must users be to get access to this area(s) ?";
const char* const kPbGroup1 = "To which alternate group 1 do these areas belong ?";
const char* const kSbbsAge = "Minimum age required for these areas/this area";
const char* const kDaysOld = "Days to keep messages";

const StoredCase kStored[] = {
    // Wider than the field: shown as far as it fits, kept unless typed over.
    {"WME sec read 12345 passed", kWme, 0, "Sec Read   :", grp::read_level, 2, 12345, "", 12345, 12, 18, "1234",
     kWmeRead},
    {"WME sec read 12345 typed 1234", kWme, 0, "Sec Read   :", grp::read_level, 2, 12345, "1234", 1234, 12, 18, "1234",
     kWmeRead},
    {"WME area sec read 12345 passed", kWme, 1, "Sec Read   :", area::read_level, 2, 12345, "", 12345, 12, 18, "1234",
     kWmeRead},
    {"RA age 150 passed", kRa, 0, "Age      :", grp::min_age, 1, 150, "", 150, 17, 41, "15", kRaAge},
    {"RA age 150 typed 15", kRa, 0, "Age      :", grp::min_age, 1, 150, "15", 15, 17, 41, "15", kRaAge},
    {"RA area age 150 passed", kRa, 1, "Age      :", area::min_age, 1, 150, "", 150, 17, 41, "15", kRaAge},
    {"PB group 1000 passed", kPb, 0, "Group #1 :", grp::groups, 2, 1000, "", 1000, 4, 63, "100", kPbGroup1},
    {"PB group 1000 typed 100", kPb, 0, "Group #1 :", grp::groups, 2, 1000, "100", 100, 4, 63, "100", kPbGroup1},
    {"PB area group 1000 passed", kPb, 1, "Group #1 :", area::groups, 2, 1000, "", 1000, 4, 63, "100", kPbGroup1},
    {"SBBS age 150 passed", kSbbs, 0, "Minimum Age    :", grp::min_age, 1, 150, "", 150, 8, 61, "15", kSbbsAge},
    {"SBBS age 150 typed 15", kSbbs, 0, "Minimum Age    :", grp::min_age, 1, 150, "15", 15, 8, 61, "15", kSbbsAge},
    // Shown whole, above what this board lets the operator type.
    {"PB group 200 from RA passed", kPb, 0, "Group #1 :", grp::groups, 2, 200, "", 200, 4, 63, "200", kPbGroup1},
    {"PB area kill after 5000 passed", kPb, 1, "Kill after ", area::days_old, 2, 5000, "", 5000, 16, 63, "5000 ",
     kDaysOld},
    {"RA area days old 300 from PB passed", kRa, 1, "Days old :", area::days_old, 2, 300, "", 300, 9, 41, "300",
     kDaysOld},
    {"RA read security 65000 passed", kRa, 0, "Read Security  :", grp::read_level, 2, 65000, "", 65000, 6, 22, "65000",
     "Security level needed to read in an area"},
};

class StoredValues : public BoardSetsTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredValues, NeverTrapTheCursorAndStayUnlessTypedOver) {
    const StoredCase& c = GetParam();
    Rec r(c.kind == 0 ? kGroupBytes : kAreaBytes);
    const std::size_t spare = c.kind == 0 ? 1200 : 400;  // a byte no board touches
    r.str(0, "STORED", 50).u8(spare, 0x5A);
    if (c.bytes == 1) r.u8(c.at, c.stored);
    else r.u16(c.at, c.stored);
    store_slot1(c.kind, r);
    key(k::Enter);
    to(c.label);
    const std::size_t arrive = c.typed.empty() ? key(k::Tab) : type(c.typed);
    if (!c.typed.empty()) key(k::Tab);
    const std::size_t after = key(k::F10);
    if (c.board == kWme) key(k::F10);  // the first one moves on out of a flag field
    ASSERT_EQ(kBoards[c.board].edit(), 1);
    EXPECT_EQ(text_on(at_key(1), c.row, c.col, static_cast<int>(c.shown.size())), c.shown);
    EXPECT_EQ(help_at(arrive), c.help);
    EXPECT_NE(help_at(after), c.help);  // moved on
    // The board writes what it always writes; compare the value and a byte
    // no board touches.
    const Bytes got = slot1();
    EXPECT_EQ(get_le(got, c.at, c.bytes), c.want);
    EXPECT_EQ(got[spare], 0x5A);
}

INSTANTIATE_TEST_SUITE_P(Table, StoredValues, ::testing::ValuesIn(kStored));

// ---- "y" to the save question with a value the field refuses --------------

struct RefusedCase {
    const char* name;
    int board;
    uint8_t kind;
    const char* label;      // of the field
    std::vector<Key> keys;  // typed into the field
    const char* help;
};

std::ostream& operator<<(std::ostream& o, const RefusedCase& c) { return o << c.name; }

std::vector<Key> typed(const std::string& s) {
    std::vector<Key> v;
    for (char ch : s) v.push_back(k::ch(ch));
    return v;
}
const std::vector<Key> kEmptied{k::Bksp, k::Bksp, k::Bksp, k::Bksp};

const RefusedCase kRefused[] = {
    {"RA comment emptied", kRa, 0, "Comment for this set:", kEmptied, "Your comment for this setting"},
    {"RA tag emptied", kRa, 1, "AreaTag:", kEmptied, "For which area shall this setting be used ? (Areatag)"},
    {"RA read security 64001", kRa, 0, "Read Security  :", typed("64001"), "Security level needed to read in an area"},
    {"RA days old 999 in a byte", kRa, 0, "Days old :", typed("999"), kDaysOld},
    {"RA area days old 999", kRa, 1, "Days old :", typed("999"), kDaysOld},
    {"RA max msgs 99999", kRa, 0, "Max msgs :", typed("99999"), "Maximum number of messages to keep"},
    {"PB comment emptied", kPb, 0, "Comment       :", kEmptied, "Your comment for this setting"},
    {"PB kill after 999 in a byte", kPb, 0, "Kill after ", typed("999"), kDaysOld},
    {"PB group 128", kPb, 0, "Group #1 :", typed("128"), kPbGroup1},
    {"PB start at 99999", kPb, 1, "Start at ", typed("99999"), "Boardnumber for this area"},
    {"WME comment emptied", kWme, 0, "Comment   :", kEmptied, "Your comment for this setting"},
    {"WME start at 99999", kWme, 0, "Start at :", typed("99999"),
     "Starting number in MSGAREAS.WME for areas this setting is valid"},
    {"SBBS tag emptied", kSbbs, 1, "Description/Tag:", kEmptied,
     "For which area shall this setting be used ? (Areatag)"},
    {"SBBS read security 99999", kSbbs, 0, "Read Security  :", typed("99999"),
     "Security level required to read in an area"},
    {"SBBS sysop security 65536", kSbbs, 1, "Sysop Security :", typed("65536"),
     "Security level needed for Sysop-Access"},
};

class RefusedOnSave : public BoardSetsTest, public ::testing::WithParamInterface<RefusedCase> {};

// The value holds the cursor; ESC and "y" bring it back to the field, as
// Enter would, and nothing is written.
TEST_P(RefusedOnSave, YesGoesBackToTheField) {
    const RefusedCase& c = GetParam();
    Rec r(c.kind == 0 ? kGroupBytes : kAreaBytes);
    r.str(0, "SET", 50);
    store_slot1(c.kind, r);
    const Bytes before = read_cfg();
    key(k::Enter);
    to(c.label);
    for (const Key& x : c.keys) key(x);
    key(k::Tab);  // held
    key(k::Esc);
    key(k::ch('y'));
    const std::size_t back = key(k::Esc);
    key(k::ch('n'));
    ASSERT_EQ(kBoards[c.board].edit(), 2);
    EXPECT_EQ(h.term.remaining(), 0u);
    // Back on the field, row 25 says why until the next key.
    const bool number = !c.keys.front().extended && c.keys.front().code >= '0' && c.keys.front().code <= '9';
    EXPECT_TRUE(refused_in(at_key(back), c.label,
                           number ? "The largest number this field takes is " : "This field may not be left empty"));
    EXPECT_EQ(read_cfg(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedOnSave, ::testing::ValuesIn(kRefused));

// An emptied yes/no field holds the cursor too, but "y" keeps the form:
// empty means "N", a defined value.
TEST_F(BoardSetsTest, EmptiedYesNoIsSavedAsNoAfterEscAndYes) {
    struct Case {
        int board;
        const char* label;
        std::size_t at;
        uint8_t bit;
    };
    for (const Case& c :
         {Case{kRa, "Echoinfo :", grp::option_bits, 0x01}, Case{kPb, "Use Fe-Origin:", grp::common_bits, 0x02}}) {
        SCOPED_TRACE(kBoards[c.board].name);
        Rec r(kGroupBytes);
        r.str(0, "SET", 50).u8(c.at, c.bit);
        store_slot1(0, r);
        ui::modified_flag = 0;
        key(k::Enter);
        to(c.label);
        key(k::Del);
        key(k::Tab);  // held
        key(k::Esc);
        key(k::ch('y'));
        ASSERT_EQ(kBoards[c.board].edit(), 1);
        EXPECT_EQ(slot1()[c.at] & c.bit, 0);
    }
}

}  // namespace
}  // namespace mx
