// Row 25 says why a key was refused: a character a field does not take, a
// value that may not be left.  The reason stands until the next key is read;
// then the row shows again what it showed before (the field's help line).
#pragma once
#include <cstdint>
#include <string>

namespace mx::ui {

// Shows `text` (code page 437) on row 25 in the help line's colours, padded
// to `width` cells; the row's former cells come back at end_refusal().
void show_refusal(const std::string& text, int width = 66);
// Puts row 25 back if a refusal is showing; otherwise does nothing.
void end_refusal();
bool refusal_showing();

// Why edit_field drops the typed character `c` in a field taking `allowed`
// with `options` ("" for a character it takes).
std::string refused_char_reason(uint8_t c, const char* allowed, uint8_t options);

}  // namespace mx::ui
