// The field editor as a table: initial value, width, character set and
// options, keys -> resulting value, returned key and modified_flag.
#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/draw.h"
#include "ui/field.h"
#include "ui/form.h"
#include "ui/state.h"

namespace mx {
namespace {

using namespace test;

// One row of the table: what edit_field is given, the keys it reads, and what must come out. The
// value is passed by reference and edited in place, so `initial` and `value` are the same string
// before and after.
struct FieldCase {
    // Also becomes the test name through the lambda at the end of the table. GoogleTest accepts
    // only letters, digits and underscores there, and no two rows may share a name.
    const char* name;
    std::string initial;
    int width;
    // Characters the field takes, unless options has bit 2: the rows with option 6 allow only "a"
    // and still accept 'c', 'z' or 'J'.
    const char* allowed;
    // Bits added together, as the rows show: 1 turns typed letters into upper case, 2 lifts the
    // limit of `allowed`, 4 refuses blanks and stops Right on the last character, 8 fills the free
    // places of a number with zeros. So 5 is 1 + 4 and 12 is 4 + 8.
    uint8_t options;
    // The last key has to be one that leaves the field, such as Enter, Tab, Esc, Up or F10, since
    // the edit goes on until it reads one.
    std::vector<Key> keys;
    std::string value;
    // Code of the key that ended the edit, checked both as the return value and in ui::last_key.
    // Up comes back as Shift-Tab (15) and Down as Enter (13).
    uint8_t result;
    // Not a plain comparison of `initial` and `value`: a long value cut to the width on Tab leaves
    // 0, while three blanks that become empty give 1. Esc leaves 0 even after typing, and so do
    // typed blanks that are cut off again.
    uint8_t modified;
};

class FieldEditor : public ::testing::TestWithParam<FieldCase> {};

// All keys are queued before the edit starts, because edit_field runs until a key ends it and the
// test cannot step in between.
TEST_P(FieldEditor, KeysGiveValueResultAndModifiedFlag) {
    const FieldCase& c = GetParam();
    Headless h;
    for (const Key& key : c.keys) h.term.push(key);
    // The flag is a global shared by all cases. Without this reset a 1 from an earlier case would
    // remain and the rows that expect 0 would fail.
    ui::modified_flag = 0;
    std::string v = c.initial;
    const uint8_t r = ui::edit_field(5, 10, c.width, v, c.allowed, c.options);
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(ui::last_key, c.result);
    EXPECT_EQ(ui::modified_flag, c.modified);
    // An empty queue proves that the last key ended the edit. A field that left too early would
    // leave keys unread even if value and result happened to match.
    EXPECT_EQ(h.term.remaining(), 0u);
}

// Lower case only, yet the upper_option row types 'a' and 'b' and expects "AB": a letter is
// accepted as typed, and its upper-case form need not be in the set.
const char* kLetters = "abcdefghijklmnopqrstuvwxyz";

// Many rows turn on the fresh state: a character typed first replaces the whole value ("abc" and
// 'd' give "d"), while after Home or End it edits in place ("abcd", Home, 'x' give "xbcd"). With
// zero fill, '5' over "3" in two places gives "50", and Home, Del on "123" give "230". Insert in a
// full field pushes the last character out: "abcd" becomes "xabc". Without option 4, Home and
// three Rights reach the fourth place of "ab", so 'z' gives "ab z".
INSTANTIATE_TEST_SUITE_P(
    Table, FieldEditor,
    ::testing::Values(
        FieldCase{"yn_lower_becomes_upper", "Y", 1, "YNyn", 5, {k::ch('n'), k::Enter}, "N", 13, 1},
        FieldCase{"yn_refuses_other", "Y", 1, "YNyn", 5, {k::ch('x'), k::Enter}, "Y", 13, 0},
        FieldCase{"fresh_typing_replaces", "abc", 10, kLetters, 0, {k::ch('d'), k::Enter}, "d", 13, 1},
        FieldCase{"end_then_type_appends", "abc", 10, kLetters, 0, {k::End, k::ch('d'), k::Tab}, "abcd", 9, 1},
        FieldCase{"home_delete", "abc", 10, kLetters, 0, {k::Home, k::Del, k::Enter}, "bc", 13, 1},
        FieldCase{"digit_fill_on_first_key", "3", 2, "0123456789", 12, {k::ch('5'), k::Enter}, "50", 13, 1},
        FieldCase{"backspace_at_start_keeps", "3", 2, "0123456789", 12, {k::Bksp, k::Enter}, "3", 13, 0},
        FieldCase{"blanks_only_become_empty", "   ", 5, " ", 0, {k::Enter}, "", 13, 1},
        FieldCase{"esc_restores", "abc", 10, kLetters, 0, {k::ch('x'), k::ch('y'), k::Esc}, "abc", 27, 0},
        FieldCase{"up_is_shift_tab", "abc", 10, kLetters, 0, {k::Up}, "abc", 15, 0},
        FieldCase{"down_is_enter", "abc", 10, kLetters, 0, {k::Down}, "abc", 13, 0},
        FieldCase{"f_keys_end", "abc", 10, kLetters, 0, {k::F1}, "abc", 59, 0},
        FieldCase{"f10_ends", "abc", 10, kLetters, 0, {k::F10}, "abc", 68, 0},
        FieldCase{"f2_ends", "abc", 10, kLetters, 0, {k::F2}, "abc", 60, 0},
        FieldCase{
            "insert_mode_shifts_right", "abcd", 4, kLetters, 0, {k::Home, k::Ins, k::ch('x'), k::Enter}, "xabc", 13, 1},
        FieldCase{"overwrite_mode", "abcd", 4, kLetters, 0, {k::Home, k::ch('x'), k::Enter}, "xbcd", 13, 1},
        FieldCase{"no_blanks_ignores_space", "ab", 5, "a", 6, {k::End, k::Space, k::ch('c'), k::Enter}, "abc", 13, 1},
        // With option 4 Right stops on the last character of the value.
        FieldCase{"no_blanks_right_stops",
                  "ab",
                  5,
                  "a",
                  6,
                  {k::Home, k::Right, k::Right, k::Right, k::ch('z'), k::Enter},
                  "az",
                  13,
                  1},
        FieldCase{"right_moves_past_end_without_4",
                  "ab",
                  5,
                  "a",
                  2,
                  {k::Home, k::Right, k::Right, k::Right, k::ch('z'), k::Enter},
                  "ab z",
                  13,
                  1},
        // The fill the fresh state writes over a shown value is free room like
        // blanks: End stops at its start, and Right with option 4 does not walk
        // into it.
        FieldCase{"end_after_typing_over_a_value",
                  "Old",
                  10,
                  "a",
                  2,
                  {k::ch('J'), k::ch('o'), k::End, k::ch('h'), k::ch('n'), k::Enter},
                  "John",
                  13,
                  1},
        FieldCase{"no_blanks_right_stops_before_fill",
                  "OLD.LOG",
                  24,
                  "a",
                  6,
                  {k::ch('a'), k::ch('b'), k::Home, k::Right, k::Right, k::Right, k::ch('X'), k::Enter},
                  "aX",
                  13,
                  1},
        FieldCase{"end_after_typing_over_a_full_value",
                  "abcd",
                  4,
                  kLetters,
                  0,
                  {k::ch('x'), k::End, k::ch('y'), k::Enter},
                  "xy",
                  13,
                  1},
        FieldCase{"end_on_empty_first_position", "", 4, kLetters, 0, {k::End, k::ch('q'), k::Enter}, "q", 13, 1},
        FieldCase{"end_on_full_field_is_past_end",
                  "abcd",
                  4,
                  kLetters,
                  0,
                  {k::Left, k::End, k::ch('q'), k::Enter},
                  "abcd",
                  13,
                  0},
        FieldCase{"upper_option", "", 4, kLetters, 1, {k::ch('a'), k::ch('b'), k::Enter}, "AB", 13, 1},
        FieldCase{"typing_past_width_ignored",
                  "",
                  3,
                  kLetters,
                  0,
                  {k::ch('a'), k::ch('b'), k::ch('c'), k::ch('d'), k::Enter},
                  "abc",
                  13,
                  1},
        FieldCase{"backspace_removes_before_cursor", "abc", 5, kLetters, 0, {k::End, k::Bksp, k::Enter}, "ab", 13, 1},
        FieldCase{"digit_fill_on_delete", "123", 3, "0123456789", 12, {k::Home, k::Del, k::Enter}, "230", 13, 1},
        FieldCase{"long_value_cut_to_width_on_leaving", "abcdefgh", 4, kLetters, 0, {k::Tab}, "abcd", 9, 0},
        FieldCase{"long_value_kept_on_esc", "abcdefgh", 4, kLetters, 0, {k::Esc}, "abcdefgh", 27, 0},
        FieldCase{"extended_code_is_not_a_char", "", 3, "HPK", 0, {k::Home, k::Enter}, "", 13, 0},
        FieldCase{"trailing_blanks_cut", "ab", 6, " abc", 0, {k::End, k::Space, k::Space, k::Enter}, "ab", 13, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// Whether a key changed the value: the forms keep a stored value the field
// cannot show whole only while the operator has not typed in it.
struct TypedCase {
    const char* name;
    std::vector<Key> keys;
    // Expected value of edit_field's last output argument.
    bool typed;
};

class FieldTyped : public ::testing::TestWithParam<TypedCase> {};

// The value has five digits and the field four places, so the screen can never show it whole. This
// is the case in which a form needs to know whether the operator typed or only passed through.
TEST_P(FieldTyped, ReportsWhetherTheValueWasTyped) {
    const TypedCase& c = GetParam();
    Headless h;
    for (const Key& key : c.keys) h.term.push(key);
    std::string v = "12345";
    // Starts as the opposite of the expected answer, so the check fails if edit_field does not
    // write the argument at all.
    bool typed = !c.typed;
    ui::edit_field(5, 10, 4, v, ui::chars::Digits, 5, &typed);
    EXPECT_EQ(typed, c.typed);
    EXPECT_EQ(h.term.remaining(), 0u);
}

// What counts is a key that edits, not a different text: typing 1234 over the shown 1234 is
// reported as typed. Refused characters, cursor keys and a Backspace with nothing before the
// cursor do not count, and Esc takes back the typing before it.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldTyped,
    ::testing::Values(TypedCase{"passed_with_tab", {k::Tab}, false},
                      TypedCase{"cursor_keys_only", {k::Home, k::Right, k::End, k::Left, k::Ins, k::F10}, false},
                      TypedCase{"refused_character", {k::ch('x'), k::Enter}, false},
                      TypedCase{"digit_typed", {k::ch('1'), k::Enter}, true},
                      TypedCase{
                          "same_digits_typed_again", {k::ch('1'), k::ch('2'), k::ch('3'), k::ch('4'), k::Tab}, true},
                      TypedCase{"delete", {k::Home, k::Del, k::Up}, true},
                      TypedCase{"backspace_at_start", {k::Home, k::Bksp, k::Tab}, false},
                      TypedCase{"backspace", {k::Bksp, k::Tab}, true},
                      TypedCase{"typed_then_esc", {k::ch('7'), k::Esc}, false}),
    [](const auto& p) { return std::string(p.param.name); });

// The terminal keeps one snapshot for each key read, taken before that key acts. Snapshot 0 is
// therefore the field as first drawn and snapshot 1 the screen after End.
TEST(FieldEditorScreen, ShowsFillPatternAndFinalValue) {
    Headless h;
    h.term.keep_snapshots = true;
    h.keys({k::End, k::Enter});
    std::string v = "ab";
    screen().set_colours(15, 1);
    // The field covers columns 5 to 8 of row 3. The value "ab" takes 5 and 6, which leaves 7 and 8
    // for the fill pattern.
    ui::edit_field(3, 5, 4, v, "a", 2);
    ASSERT_EQ(h.term.snapshots.size(), 2u);
    // While editing: value then the fill pattern, in the colours in force.
    const CellScreen& during = h.term.snapshots[0];
    EXPECT_EQ(during.ch(3, 5), 'a');
    EXPECT_EQ(during.ch(3, 7), 176);
    EXPECT_EQ(during.ch(3, 8), 176);
    EXPECT_EQ(during.attr(3, 7), attr_of(15, 1));
    // Cursor after End sits on the first free position.
    EXPECT_EQ(h.term.snapshots[1].cur_col, 7);
    // On leaving: the value and blanks.
    EXPECT_EQ(row_text(3, 5, 4), "ab  ");
}

// ---- A refused key says why on row 25 ------------------------------------
//
// After the keys before it, the refused key leaves the value and the cursor
// as they were; row 25 names the reason while the next key is awaited, and
// the key after that finds the help line back.

const std::string kHelp = "The help line of the field";

// Columns count from 1, and the result has all 80 of them, so callers compare only the start of
// the row. The cast keeps codes above 127 as the same bytes that a char literal holds.
std::string row25(const CellScreen& s) {
    std::string row;
    for (int c = 1; c <= 80; ++c) row.push_back(static_cast<char>(s.ch(25, c)));
    return row;
}

// One refused key with the state it meets. The options have the same meaning as in FieldCase.
struct RefusedKeyCase {
    const char* name;
    std::string initial;
    int width;
    const char* allowed;
    uint8_t options;
    std::vector<Key> before;  // keys typed first
    Key refused;
    std::string why;    // row 25 starts with it
    std::string value;  // as left with Enter
};

class FieldRefusal : public ::testing::TestWithParam<RefusedKeyCase> {};

// Snapshot `at` is the screen before the refused key, at + 1 after it, and at + 2 after the first
// Insert. The second Insert and Enter bring the total to at + 4. For name_colon one key comes
// before, so at is 1 and five snapshots are expected.
TEST_P(FieldRefusal, Row25SaysWhyAndNothingElseChanges) {
    const RefusedKeyCase& c = GetParam();
    Headless h;
    h.term.keep_snapshots = true;
    // The help line has to be on the screen before the edit starts, since the test expects the
    // field to put this same text back after the message.
    ui::show_help_line(kHelp.c_str());
    for (const Key& key : c.before) h.term.push(key);
    // Insert twice: keys that neither move the cursor nor change the value.
    h.keys({c.refused, k::Ins, k::Ins, k::Enter});
    std::string v = c.initial;
    EXPECT_EQ(ui::edit_field(5, 10, c.width, v, c.allowed, c.options), 13);
    EXPECT_EQ(v, c.value);
    const std::size_t at = c.before.size();  // the read of the refused key
    const auto& shots = h.term.snapshots;
    ASSERT_EQ(shots.size(), at + 4);
    EXPECT_EQ(row25(shots[at]).substr(0, kHelp.size()), kHelp);
    EXPECT_EQ(row25(shots[at + 1]).substr(0, c.why.size()), c.why);
    // The reason must replace the help text, not merely stand in front of it.
    EXPECT_EQ(row25(shots[at + 1]).find(kHelp), std::string::npos);
    EXPECT_EQ(row25(shots[at + 2]).substr(0, kHelp.size()), kHelp);
    EXPECT_EQ(shots[at + 1].cur_col, shots[at].cur_col);
    // The cells on the screen are compared too, because the final value alone would not show a
    // character that was drawn for a moment and then taken away.
    for (int col = 10; col < 10 + c.width; ++col) EXPECT_EQ(shots[at + 1].ch(5, col), shots[at].ch(5, col));
}

// Tail of the message for the Name character set. The letters outside ASCII are written as byte
// escapes so that the encoding of the source cannot change them. A hex escape runs on as long as
// hex digits follow, so do not put a digit or a letter A to F directly after one.
const std::string kNameWords = ": letters, blanks, \"-\", \".\" and \x84\x94\x81\x8E\x99\x9A\xE1";

// Not only characters outside the set are refused: full_field types a 'd' that is allowed but has
// no place left, and no_blanks refuses a blank although the field otherwise takes any character.
// Each of these has its own reason, and a control key is described without being quoted.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldRefusal,
    ::testing::Values(
        RefusedKeyCase{"name_colon",
                       "",
                       24,
                       ui::chars::Name,
                       0,
                       {k::ch('A')},
                       k::ch(':'),
                       "\":\" is not taken in this field" + kNameWords,
                       "A"},
        RefusedKeyCase{"name_backslash",
                       "Ann",
                       24,
                       ui::chars::Name,
                       0,
                       {k::End},
                       k::ch('\\'),
                       "\"\\\" is not taken in this field" + kNameWords,
                       "Ann"},
        RefusedKeyCase{"no_blanks",
                       "AB",
                       8,
                       ui::chars::Any,
                       ui::opt::AnyChar | ui::opt::NoBlanks,
                       {k::End},
                       k::Space,
                       "No blanks in this field",
                       "AB"},
        RefusedKeyCase{"digits",
                       "12",
                       5,
                       ui::chars::Digits,
                       0,
                       {k::End},
                       k::ch('x'),
                       "\"x\" is not taken in this field: only the digits 0 to 9",
                       "12"},
        RefusedKeyCase{"yes_no",
                       "Y",
                       1,
                       ui::chars::YesNo,
                       5,
                       {},
                       k::ch('x'),
                       "\"x\" is not taken in this field: only Y or N",
                       "Y"},
        RefusedKeyCase{"flag_set",
                       "X-------",
                       8,
                       ui::chars::FlagSet,
                       5,
                       {k::Right},
                       k::ch('z'),
                       "\"z\" is not taken in this field: only X, O or -",
                       "X-------"},
        RefusedKeyCase{"log_level",
                       "2",
                       1,
                       ui::chars::LogLevel,
                       0,
                       {},
                       k::ch('7'),
                       "\"7\" is not taken in this field: only 0, 1, 2, 3 or 4",
                       "2"},
        RefusedKeyCase{"file_name",
                       "LOG",
                       12,
                       ui::chars::FileName,
                       1,
                       {k::End},
                       k::ch('/'),
                       "\"/\" is not taken in this field: only letters and \".\"",
                       "LOG"},
        RefusedKeyCase{"full_field", "abc", 3, "abcd", 0, {k::End}, k::ch('d'), "The field is full", "abc"},
        RefusedKeyCase{
            "control_key", "abc", 5, "abc", 0, {k::End}, Key::plain(1), "This key is not taken in this field", "abc"}),
    [](const auto& p) { return std::string(p.param.name); });

// A value the form does not let go: the key is refused with the reason, and
// the field keeps the cursor (a number held by its range only when typed).
struct HeldCase {
    // The first letter also chooses the field under test: 'd' for Days, 'f' for Flag, any other
    // for Name. A new row with the wrong first letter would test another field.
    const char* name;
    std::string stored;  // value of the field on entry
    std::vector<Key> keys;
    std::string why;  // "" when the key leaves the field
};

class FormRefusal : public ::testing::TestWithParam<HeldCase> {};

// Runs a whole form instead of a single field, because it is the form that decides whether a value
// may be left. The field under test starts as the current one with the stored value in it, and the
// others hold values that are acceptable.
TEST_P(FormRefusal, HeldValueSaysWhy) {
    const HeldCase& c = GetParam();
    Headless h;
    h.term.keep_snapshots = true;
    ui::Form f;
    f.fields = {
        ui::Field{.label = "Name :",
                  .row = 4,
                  .col = 3,
                  .width = 10,
                  .kind = ui::Kind::Text,
                  .allowed = ui::chars::Any,
                  .options = ui::opt::AnyChar,
                  .help = "Name help",
                  .required = true},
        ui::Field{.label = "Days :",
                  .row = 5,
                  .col = 3,
                  .width = 3,
                  .kind = ui::Kind::Number,
                  .allowed = ui::chars::Digits,
                  .help = "Days help",
                  .max = 255},
        ui::Field{.label = "Flag :",
                  .row = 6,
                  .col = 3,
                  .width = 1,
                  .kind = ui::Kind::YesNo,
                  .help = "Flag help",
                  .required = true},
    };
    // One value for each field, in the order of f.fields. The entry of the current field is
    // overwritten below, so f.current has to be set first.
    f.values = {"Ann", "10", "Y"};
    const bool days = c.name[0] == 'd', flag = c.name[0] == 'f';
    if (days) f.current = 1;
    if (flag) f.current = 2;
    f.values[static_cast<std::size_t>(f.current)] = c.stored;
    ui::draw_form(f);
    for (const Key& key : c.keys) h.term.push(key);
    // Snapshots count from 0, so the number of keys is the index of the first screen after all of
    // them: days_typed_300 has four keys, and snapshot 4 shows the result of its Tab.
    const std::size_t after = c.keys.size();  // the read after the keys
    // Insert is a harmless next key, after which the help line must be back. Esc and 'n' then
    // bring the form to its end with result 2.
    h.keys({k::Ins, k::Esc, k::ch('n')});
    EXPECT_EQ(ui::run_form(f), 2);
    const CellScreen& s = h.term.snapshots.at(after);
    // The three fields stand on rows 4, 5 and 6, so the cursor row tells which one is active.
    const int field_row = 4 + (days ? 1 : flag ? 2 : 0);
    if (c.why.empty()) {
        EXPECT_NE(s.cur_row, field_row) << row25(s);
        return;
    }
    EXPECT_EQ(row25(s).substr(0, c.why.size()), c.why);
    EXPECT_EQ(s.cur_row, field_row);  // still in the field
    const std::string help = days ? "Days help" : flag ? "Flag help" : "Name help";
    EXPECT_EQ(row25(h.term.snapshots.at(after + 1)).substr(0, help.size()), help);
}

// Days has three places and a limit of 255, so 300 can be typed and is refused only on leaving.
// The same 300 already stored passes with Tab, since no digit was typed. An empty required field
// is held whichever way the operator tries to go: Enter, F10, Up or Shift-Tab.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FormRefusal,
    ::testing::Values(HeldCase{"name_emptied_enter",
                               "Ann",
                               {k::Home, k::Del, k::Del, k::Del, k::Enter},
                               "This field may not be left empty"},
                      HeldCase{"name_emptied_f10",
                               "Ann",
                               {k::Home, k::Del, k::Del, k::Del, k::F10},
                               "This field may not be left empty"},
                      HeldCase{"name_empty_up", "", {k::Up}, "This field may not be left empty"},
                      HeldCase{"days_typed_300",
                               "10",
                               {k::ch('3'), k::ch('0'), k::ch('0'), k::Tab},
                               "The largest number this field takes is 255"},
                      HeldCase{"days_stored_300_leaves", "300", {k::Tab}, ""},
                      HeldCase{"flag_emptied", "Y", {k::Del, k::ShiftTab}, "This field may not be left empty"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace mx
