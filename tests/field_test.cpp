// The field editor as a table: initial value, width, character set and
// options, keys -> resulting value, returned key and modified_flag.
#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/field.h"
#include "ui/state.h"

namespace mx {
namespace {

using namespace test;

struct FieldCase {
    const char* name;
    std::string initial;
    int width;
    const char* allowed;
    uint8_t options;
    std::vector<Key> keys;
    std::string value;
    uint8_t result;
    uint8_t modified;
};

class FieldEditor : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldEditor, KeysGiveValueResultAndModifiedFlag) {
    const FieldCase& c = GetParam();
    Headless h;
    for (const Key& key : c.keys) h.term.push(key);
    ui::modified_flag = 0;
    std::string v = c.initial;
    const uint8_t r = ui::edit_field(5, 10, c.width, v, c.allowed, c.options);
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(ui::last_key, c.result);
    EXPECT_EQ(ui::modified_flag, c.modified);
    EXPECT_EQ(h.term.remaining(), 0u);
}

const char* kLetters = "abcdefghijklmnopqrstuvwxyz";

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
    bool typed;
};

class FieldTyped : public ::testing::TestWithParam<TypedCase> {};

TEST_P(FieldTyped, ReportsWhetherTheValueWasTyped) {
    const TypedCase& c = GetParam();
    Headless h;
    for (const Key& key : c.keys) h.term.push(key);
    std::string v = "12345";
    bool typed = !c.typed;
    ui::edit_field(5, 10, 4, v, ui::chars::Digits, 5, &typed);
    EXPECT_EQ(typed, c.typed);
    EXPECT_EQ(h.term.remaining(), 0u);
}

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

TEST(FieldEditorScreen, ShowsFillPatternAndFinalValue) {
    Headless h;
    h.term.keep_snapshots = true;
    h.keys({k::End, k::Enter});
    std::string v = "ab";
    screen().set_colours(15, 1);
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

}  // namespace
}  // namespace mx
