// The single-line field editor.
#pragma once
#include <cstdint>
#include <string>

#include "platform/terminal.h"

namespace mx::ui {

namespace opt {
inline constexpr uint8_t Upper = 1;      // a..z typed are stored as A..Z
inline constexpr uint8_t AnyChar = 2;    // no character filter
inline constexpr uint8_t NoBlanks = 4;   // SPACE ignored; Right stops at the value's end
inline constexpr uint8_t DigitFill = 8;  // freed positions and a fresh field fill with '0'
}  // namespace opt

// Character sets used by the forms (code page 437).
namespace chars {
inline constexpr const char* YesNo = "YNyn";
inline constexpr const char* YesNoLower = "ynYN";
inline constexpr const char* FlagSet = "XO-xo";
inline constexpr const char* Digits = "0123456789";
inline constexpr const char* BlankDigits = " 0123456789";
inline constexpr const char* LogLevel = "01234";
inline constexpr const char* Letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr const char* FileName = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.";
inline constexpr const char* Name =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ -.\x84\x94\x81\x8E\x99\x9A\xE1";
inline constexpr const char* Any = "a";
}  // namespace chars

inline constexpr int kMaxValue = 149;  // longest value a field holds
inline constexpr int kMaxWidth = 72;

// Edits `value` in a field of `width` cells at (row, col) in the colours in
// force.  Returns the ending key (13 Enter/Down, 9 Tab, 15 Shift-Tab/Up,
// 27 ESC, 68 F10, 59 F1, 60 F2) and leaves it in last_key.  Sets
// modified_flag when the value changed in its first `width` characters.
// `typed`, when given, tells whether the operator changed the value: a
// character typed, or one taken out with Delete or Backspace (cursor keys
// alone, and ESC, leave it false).  While ui::clicks_end_fields is set, a
// click inside the field places the cursor and one outside it ends the
// field as Tab does, returning ui::kClickKey (ui/state.h).
uint8_t edit_field(int row, int col, int width, std::string& value, const char* allowed, uint8_t options,
                   bool* typed = nullptr);

// For the editors of a form's fields (edit_field, an option, the board
// forms' flag fields, the group picker).
// The next key: mouse events too while ui::clicks_end_fields is set.
Key read_field_key();
// Ends the field on a click outside it, as Tab would: keeps the click in
// last_click_row and last_click_col for the form to find the field
// clicked, and returns kClickKey.
uint8_t end_by_click(const Key& click);

}  // namespace mx::ui
