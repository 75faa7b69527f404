// How the 16 PC text colours reach a terminal.  The colours are the PC's own
// (the values below); a terminal with 256 colours or direct colour is told
// these values, so that a screen looks the same on every terminal whatever
// its palette.  A terminal with 16 or 8 colours, or an operator who asks for
// the terminal's own palette, gets the palette entries of the same names.
#pragma once
#include <cstdint>
#include <string>

namespace mx {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

namespace colours {

// The PC's value of colour 0..15 (blue in bit 0, red in bit 2, bright in bit 3).
Rgb pc_rgb(int pc);
// The entry of the 256-colour table (cube 16..231 and grey ramp 232..255,
// never the palette 0..15) nearest to `c`, and the value it stands for.
int nearest_256(Rgb c);
Rgb rgb_of_256(int index);
// The colour number a direct-colour terminal description is given for
// PC colour `pc`: its value as 0xRRGGBB, except that black goes out as
// 0x010101, because such descriptions hand the numbers 0..7 to the palette.
int direct_value(int pc);

// Contrast of two colours, (L1 + 0.05) / (L2 + 0.05) with the relative
// luminances of sRGB, lighter over darker: 1 (none) to 21.
double contrast(Rgb a, Rgb b);

enum class Mode { Direct, Cube256, Sixteen, Eight, None };
const char* mode_name(Mode m);

// What decides the mode: the terminal description (colours and colour
// pairs; 0 when it has none) and the environment.
struct Facts {
    int colours = 0;
    int pairs = 0;
    const char* no_color = nullptr;  // NO_COLOR: set and not empty gives no colours
    const char* palette = nullptr;   // MENDRIX_PALETTE: "terminal" keeps the palette
};
// NO_COLOR -> None; MENDRIX_PALETTE=terminal -> Sixteen or Eight as the
// terminal has them; otherwise Direct (a description with 2^24 colours),
// Cube256 (256 or more), Sixteen, Eight or None.  Modes with colours need
// 129 pairs (Eight: 64).
Mode choose(const Facts& f);

// True for COLORTERM values that announce direct colour ("truecolor", "24bit").
bool announces_direct(const char* colorterm);
// The direct-colour description of the same terminal ("xterm-256color" ->
// "xterm-direct"), or "" when the name has no such sibling.
std::string direct_sibling(const std::string& name);

}  // namespace colours
}  // namespace mx
