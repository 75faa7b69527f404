// The pieces the board editors build their forms from: field builders, the
// A-D flag sets and the 32-flag fields with their key reader.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/binding.h"
#include "platform/terminal.h"
#include "ui/form.h"

namespace mx::sets {

// ---- Flag keys ---------------------------------------------------------

// One key: "A".."Z"/"a".."z" 1..26, "1".."6" 27..32, Shift-Tab or Up 100,
// anything else 0.  The key's code is left in last_key.
uint8_t read_flag_key();
// The same for a key already read.
uint8_t flag_key(const Key& k);
inline constexpr uint8_t kFlagBack = 100;

// ---- Helpers for the board tables --------------------------------------

// "A-Flag :" to "D-Flag :" on four rows from `row`, one help text each, the
// four sets of the flag-set entry `key` ("ra.read_flags").
struct FlagSetBlock {
    int row, col;
    const char* help[4];
};
void add_flag_sets(forms::Bound& b, const FlagSetBlock& block, const char* key);

// 32 flags "A".."Z", "1".."6": states 0 (does not matter), 1 (on), 2 (off).
using FlagStates = std::array<uint8_t, 32>;
// The character flag k (0-based) shows: "-" for state 0, its letter/digit.
char flag_char(int k, uint8_t state);

// Field builders (absolute label place; value one column after the label).
ui::Field text_field(const char* label, int row, int col, int width, const char* help, bool upper = false);
ui::Field number_field(const char* label, int row, int col, int width, long max, const char* help);
ui::Field yes_no_field(const char* label, int row, int col, const char* help);
// An option field shows the catalogue's texts for its board (forms::Bound::board).
ui::Field option_field(const char* label, int row, int col, int width, const char* help);
ui::Field flag_set_field(const char* label, int row, int col, const char* help);
ui::Field groups_field(const char* label, int row, int col, int width, const char* help);

// ---- 32-flag fields (ProBoard, WME) -------------------------------------

// A 32-flag field is a Custom field whose edit buffer holds one state
// character per flag, '0' (does not matter), '1' (must have) or '2' (must
// not have), flag "A" first.  The board's form routes its `custom` and
// `draw` hooks for these fields to run_flags32 and draw_flags32.
enum class FlagMode : uint8_t {
    ThreeStates,  // a key steps 0, 1, 2, 0; state 2 shown black on light grey
    TwoStates,    // a key steps 0 to 1 and 1 or 2 to 0; state 2 shown like 1
};

// `area`: the width of the painted value area; the 32 characters always run
// over 32 columns from the value column, and a click on any of them finds
// the field.
ui::Field flags32_field(const char* label, int row, int col, int area, const char* help);
FlagStates flags32_states(const std::string& buffer);
void draw_flags32(const ui::Form& f, int i, uint8_t text, uint8_t back, FlagMode mode);
// Reads flag keys until another key: Shift-Tab/Up give endkey::Prev, any
// other key (Esc and F10 included) endkey::Next.  Every flag key sets
// modified_flag.  While the form takes clicks, a click on a flag toggles
// it and one elsewhere gives endkey::Click.
uint8_t run_flags32(ui::Form& f, int i, FlagMode mode);
// Routes the form's Custom fields to run_flags32 and draw_flags32; a draw
// hook set before still draws the other fields.
void use_flags32(ui::Form& f, FlagMode mode);
// Draws field i's value over a painted area of `area` cells, the text up
// to `shown` characters (for fields typed wider or narrower than their
// area).
void draw_in_area(const ui::Form& f, int i, int area, int shown, uint8_t text, uint8_t back);

}  // namespace mx::sets
