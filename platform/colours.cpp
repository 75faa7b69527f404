/*
 * Turns PC colour numbers into RGB values and into colour numbers for 256-colour and direct-colour
 * terminals, and picks a mode from terminal facts and environment strings. pc_rgb is the base:
 * direct_value packs its result, and rgb_of_256 falls back on it outside the cube and grey ramp.
 * nearest_256 searches rgb_of_256 by squared distance. No function keeps state, so calls can come
 * in any order.
 */
#include "platform/colours.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mx::colours {

namespace {

constexpr int kCube[6] = {0, 95, 135, 175, 215, 255};

int distance2(Rgb a, Rgb b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

double linear(uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double luminance(Rgb c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

bool set(const char* v) { return v != nullptr && *v != '\0'; }

}  // namespace

Rgb pc_rgb(int pc) {
    // Only the low four bits count, so 16 wraps to black and no input is out of range.
    pc &= 15;
    if (pc == 6) return {0xAA, 0x55, 0x00};  // brown: green at half
    const uint8_t on = (pc & 8) ? 0xFF : 0xAA;
    const uint8_t off = (pc & 8) ? 0x55 : 0x00;
    return {(pc & 4) ? on : off, (pc & 2) ? on : off, (pc & 1) ? on : off};
}

Rgb rgb_of_256(int index) {
    if (index >= 232 && index <= 255) {
        const auto v = static_cast<uint8_t>(8 + 10 * (index - 232));
        return {v, v, v};
    }
    if (index >= 16 && index <= 231) {
        // Base-6 digits, red first: index 130 gives n = 114, digits 3, 1, 0, so (175, 95, 0).
        const int n = index - 16;
        return {static_cast<uint8_t>(kCube[n / 36]), static_cast<uint8_t>(kCube[(n / 6) % 6]),
                static_cast<uint8_t>(kCube[n % 6])};
    }
    return pc_rgb(index);  // the palette: only its usual meaning is known
}

int nearest_256(Rgb c) {
    int best = 16, best_d = distance2(c, rgb_of_256(16));
    for (int i = 17; i <= 255; ++i) {
        const int d = distance2(c, rgb_of_256(i));
        // Strictly less, so the lowest index wins a tie.
        if (d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

int direct_value(int pc) {
    const Rgb c = pc_rgb(pc);
    const int v = (c.r << 16) | (c.g << 8) | c.b;
    // Only black is below 8; the next smallest value, blue, is already 0xAA.
    return v < 8 ? 0x010101 : v;
}

double contrast(Rgb a, Rgb b) {
    double la = luminance(a), lb = luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

const char* mode_name(Mode m) {
    switch (m) {
    case Mode::Direct: return "direct colour";
    case Mode::Cube256: return "256 colours";
    case Mode::Sixteen: return "16 colours";
    case Mode::Eight: return "8 colours";
    case Mode::None: return "no colours";
    }
    return "";
}

// The tests run from richest to poorest, and too few pairs drops a terminal further down: 256
// colours with 64 pairs gives Eight. The terminal's own palette skips just the first two, so even
// 2^24 colours then end at Sixteen.
Mode choose(const Facts& f) {
    if (set(f.no_color)) return Mode::None;
    const bool own_palette = set(f.palette) && std::strcmp(f.palette, "terminal") == 0;
    if (!own_palette && f.colours >= (1 << 24) && f.pairs >= 129) return Mode::Direct;
    if (!own_palette && f.colours >= 256 && f.pairs >= 129) return Mode::Cube256;
    if (f.colours >= 16 && f.pairs >= 129) return Mode::Sixteen;
    if (f.colours >= 8 && f.pairs >= 64) return Mode::Eight;
    return Mode::None;
}

bool announces_direct(const char* colorterm) {
    return set(colorterm) && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}

std::string direct_sibling(const std::string& name) {
    if (name.find("-direct") != std::string::npos) return "";
    static constexpr const char* kSuffixes[] = {"-256color", "-88color", "-16color", "-color"};
    for (const char* s : kSuffixes) {
        const std::size_t n = std::strlen(s);
        // A name that is nothing but a suffix is not cut, which would leave no terminal name
        // before "-direct".
        if (name.size() > n && name.compare(name.size() - n, n, s) == 0)
            return name.substr(0, name.size() - n) + "-direct";
    }
    return name.empty() ? "" : name + "-direct";
}

}  // namespace mx::colours
