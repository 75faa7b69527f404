// Code page 437, the character set of the PC text screen: every one of the
// 256 codes has a visible glyph (the codes below 0x20 and 0x7F included), so
// a byte from a file can always be shown and never acts as a control code.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace mx::cp437 {

// Unicode glyph of each code.  Code 0 is shown as a blank.
extern const std::array<char32_t, 256> kGlyphs;

inline char32_t to_unicode(uint8_t code) { return kGlyphs[code]; }

// Code page 437 code of a Unicode character, if the code page has it.
std::optional<uint8_t> from_unicode(char32_t u);

// UTF-8 text of a code page 437 byte string.
std::string to_utf8(const std::string& cp437_text);

// Appends the UTF-8 encoding of one code point.
void append_utf8(std::string& out, char32_t u);

}  // namespace mx::cp437
