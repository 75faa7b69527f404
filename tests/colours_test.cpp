// The colours a terminal is given: the PC's values, their nearest entries of
// the 256-colour table, the values sent to direct-colour descriptions, which
// mode a terminal gets, and how legible text stays in each mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/colours.h"
#include "platform/curses_terminal.h"

namespace mx {
namespace {

TEST(Colours, PcValuesAndTheir256Entries) {
    const struct {
        int pc;
        Rgb rgb;
        int entry;
    } cases[] = {
        {0, {0, 0, 0}, 16},       {1, {0, 0, 170}, 19},      {2, {0, 170, 0}, 34},      {3, {0, 170, 170}, 37},
        {4, {170, 0, 0}, 124},    {5, {170, 0, 170}, 127},   {6, {170, 85, 0}, 130},    {7, {170, 170, 170}, 248},
        {8, {85, 85, 85}, 240},   {9, {85, 85, 255}, 63},    {10, {85, 255, 85}, 83},   {11, {85, 255, 255}, 87},
        {12, {255, 85, 85}, 203}, {13, {255, 85, 255}, 207}, {14, {255, 255, 85}, 227}, {15, {255, 255, 255}, 231},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pc);
        EXPECT_EQ(colours::pc_rgb(c.pc), c.rgb);
        EXPECT_EQ(colours::nearest_256(c.rgb), c.entry);
        const Rgb got = colours::rgb_of_256(c.entry);
        for (int d : {got.r - c.rgb.r, got.g - c.rgb.g, got.b - c.rgb.b}) EXPECT_LE(std::abs(d), 10);
        const int v = colours::direct_value(c.pc);
        if (c.pc == 0) EXPECT_EQ(v, 0x010101);  // 0..7 would be the palette's
        else EXPECT_EQ(v, c.rgb.r << 16 | c.rgb.g << 8 | c.rgb.b);
    }
    EXPECT_EQ(colours::rgb_of_256(232), (Rgb{8, 8, 8}));
    EXPECT_EQ(colours::rgb_of_256(255), (Rgb{238, 238, 238}));
    EXPECT_EQ(colours::rgb_of_256(16 + 36 * 5 + 6 * 2 + 1), (Rgb{255, 135, 95}));
}

TEST(Colours, ModeByTerminalAndEnvironment) {
    using M = colours::Mode;
    const struct {
        int colours, pairs;
        const char* no_color;
        const char* palette;
        M mode;
    } cases[] = {
        {1 << 24, 1 << 16, nullptr, nullptr, M::Direct},
        {256, 1 << 16, nullptr, nullptr, M::Cube256},
        {256, 64, nullptr, nullptr, M::Eight},  // too few pairs for 16 x 8
        {88, 7744, nullptr, nullptr, M::Sixteen},
        {16, 256, nullptr, nullptr, M::Sixteen},
        {8, 64, nullptr, nullptr, M::Eight},
        {0, 0, nullptr, nullptr, M::None},
        {1 << 24, 1 << 16, nullptr, "terminal", M::Sixteen},
        {256, 1 << 16, nullptr, "terminal", M::Sixteen},
        {8, 64, nullptr, "terminal", M::Eight},
        {256, 1 << 16, nullptr, "dos", M::Cube256},  // only "terminal" means something
        {1 << 24, 1 << 16, "1", nullptr, M::None},
        {256, 1 << 16, "yes", "terminal", M::None},
        {256, 1 << 16, "", nullptr, M::Cube256},  // NO_COLOR set but empty: colours
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colours << " colours, NO_COLOR " << (c.no_color ? c.no_color : "-")
                                        << ", palette " << (c.palette ? c.palette : "-"));
        EXPECT_EQ(colours::choose({c.colours, c.pairs, c.no_color, c.palette}), c.mode);
    }
}

TEST(Colours, DirectColourDescriptionFromColorterm) {
    const std::map<std::string, int> known = {{"xterm-256color", 256},  {"xterm-direct", 1 << 24},
                                              {"tmux-256color", 256},   {"tmux-direct", 1 << 24},
                                              {"screen-256color", 256}, {"xterm", 8},
                                              {"broken-direct", 256},   {"broken-256color", 256},
                                              {"foot-direct", 1 << 24}, {"foot", 256}};
    auto probe = [&](const std::string& n) { return known.count(n) ? TermInfo::Usable : TermInfo::Missing; };
    auto colours_of = [&](const std::string& n) { return known.count(n) ? known.at(n) : 0; };
    const struct {
        const char* term;
        const char* colorterm;
        const char* no_color;
        const char* palette;
        const char* used;
    } cases[] = {
        {"xterm-256color", "truecolor", nullptr, nullptr, "xterm-direct"},
        {"tmux-256color", "24bit", nullptr, nullptr, "tmux-direct"},
        {"foot", "truecolor", nullptr, nullptr, "foot-direct"},
        {"xterm-256color", nullptr, nullptr, nullptr, "xterm-256color"},
        {"xterm-256color", "rxvt-xpm", nullptr, nullptr, "xterm-256color"},
        {"xterm-direct", "truecolor", nullptr, nullptr, "xterm-direct"},
        {"screen-256color", "truecolor", nullptr, nullptr, "screen-256color"},  // no screen-direct here
        {"broken-256color", "truecolor", nullptr, nullptr, "broken-256color"},  // sibling without 2^24 colours
        {"xterm-256color", "truecolor", "1", nullptr, "xterm-256color"},
        {"xterm-256color", "truecolor", nullptr, "terminal", "xterm-256color"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        EXPECT_EQ(colour_description(c.term, c.colorterm, c.no_color, c.palette, probe, colours_of), c.used);
    }
}

// Every text colour on every background: direct colour keeps the PC's
// contrast (black goes out as 1,1,1: at most 1 % less); the 256-colour
// table has no exact light grey, brown or blue, and its nearest entries keep
// at least 87 % of it (brown under light grey), 93 % for the windows'
// colours.  The board forms' heading, bright white on light grey, gets
// more than on the PC: 2.38 against 2.32, where xterm's default palette gave
// 1.26 : 1.
TEST(Colours, ContrastAsOnThePc) {
    auto rgb = [](int v) {
        return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    };
    auto pc = [](int fg, int bg) { return colours::contrast(colours::pc_rgb(fg), colours::pc_rgb(bg)); };
    auto cube = [](int fg, int bg) {
        return colours::contrast(colours::rgb_of_256(colours::nearest_256(colours::pc_rgb(fg))),
                                 colours::rgb_of_256(colours::nearest_256(colours::pc_rgb(bg))));
    };
    double worst = 10;
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg) {
            if (fg == bg) continue;
            const double direct = colours::contrast(rgb(colours::direct_value(fg)), rgb(colours::direct_value(bg)));
            EXPECT_GE(direct / pc(fg, bg), 0.99) << fg << " on " << bg;
            worst = std::min(worst, cube(fg, bg) / pc(fg, bg));
        }
    EXPECT_GE(worst, 0.87);
    // Labels, field values, the field being edited, frames and headings,
    // the question, list rows, the desktop, disabled menu items, About.
    const int windows[][2] = {{0, 7}, {11, 1}, {15, 1}, {15, 7}, {15, 2}, {15, 0}, {1, 7}, {5, 7}, {15, 4}};
    for (const auto& w : windows) EXPECT_GE(cube(w[0], w[1]) / pc(w[0], w[1]), 0.93) << w[0] << " on " << w[1];
    EXPECT_NEAR(pc(15, 7), 2.32, 0.01);
    EXPECT_NEAR(cube(15, 7), 2.38, 0.01);
    EXPECT_NEAR(colours::contrast(Rgb{255, 255, 255}, Rgb{0xE5, 0xE5, 0xE5}), 1.26, 0.01);  // xterm's 15 on 7
    EXPECT_NEAR(colours::contrast(Rgb{0, 0, 0}, Rgb{255, 255, 255}), 21.0, 0.01);
}

}  // namespace
}  // namespace mx
