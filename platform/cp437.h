// Code page 437, the character set of the PC text screen: every one of the
// 256 codes has a visible glyph (the codes below 0x20 and 0x7F included), so
// a byte from a file can always be shown and never acts as a control code.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mx::cp437 {

// Unicode glyph of each code.  Code 0 is shown as a blank.  One row of the
// table per 16 codes, kept so by the formatter.
// clang-format off
inline constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00 - 0x1F: the PC's glyphs for the control codes
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20 - 0x7F: ASCII, with the house glyph for 0x7F
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80 - 0xFF
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

static_assert(kGlyphs[0x20] == U' ' && kGlyphs[0x7E] == U'~' && kGlyphs[0xB0] == U'\u2591');

constexpr char32_t to_unicode(uint8_t code) { return kGlyphs[code]; }

// Code page 437 code of a Unicode character, if the code page has it.
std::optional<uint8_t> from_unicode(char32_t u);

// UTF-8 text of a code page 437 byte string.
std::string to_utf8(const std::string& cp437_text);

// Appends the UTF-8 encoding of one code point.
void append_utf8(std::string& out, char32_t u);

// Length of the UTF-8 character that starts at s[i]: 1 for ASCII, 2 to 4 for
// a well-formed sequence (no overlong forms, no surrogates, nothing above
// U+10FFFF), 0 where the bytes are not one.
std::size_t utf8_length(std::string_view s, std::size_t i);

// The UTF-8 character that starts at s[i], with `i` moved past it; nothing
// (and `i` left) where the bytes are not one.
std::optional<char32_t> next_utf8(std::string_view s, std::size_t& i);

}  // namespace mx::cp437
