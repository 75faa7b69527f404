// The picture of the cell screen: colours, glyphs as text or shapes, the
// cursor; and the pictures a failed screen comparison leaves.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/screen_svg.h"
#include "screen_pictures.h"
#include "temp_dir.h"

namespace mx {
namespace {

bool has(const std::string& svg, const std::string& part) { return svg.find(part) != std::string::npos; }

TEST(ScreenSvg, CellsGlyphsAndCursor) {
    CellScreen s;
    s.set_colours(7, 0);
    s.clear();
    s.set_cell(1, 1, 'A', 0x1F);   // bright white on blue
    s.set_cell(1, 2, '&', 0x1F);   // escaped, same run
    s.set_cell(3, 5, 0x01, 0x4E);  // ☺ yellow on red
    s.set_cell(2, 1, 0xDA, 0x70);  // ┌ as lines
    s.set_cell(5, 1, 0xB0, 0x71);  // ░ as a pattern
    s.set_cell(5, 2, 0xB0, 0x71);
    s.set_cell(6, 1, 0xCD, 0x0F);  // ═ two lines
    s.goto_rc(3, 4);
    s.cursor_visible = true;
    const std::string svg = screen_svg(s);
    EXPECT_TRUE(has(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"400\""));
    EXPECT_TRUE(has(svg, "<rect x=\"0\" y=\"0\" width=\"18\" height=\"16\" fill=\"#0000aa\"/>"));
    EXPECT_TRUE(has(svg, "<rect x=\"18\" y=\"0\" width=\"702\" height=\"16\" fill=\"#000000\"/>"));
    EXPECT_TRUE(has(svg, "x=\"0\" y=\"12\" textLength=\"18\" lengthAdjust=\"spacing\" fill=\"#ffffff\">A&amp;</text>"));
    EXPECT_TRUE(has(svg, "fill=\"#ffff55\">\u263A</text>"));
    EXPECT_TRUE(has(svg, "<rect x=\"36\" y=\"32\" width=\"9\" height=\"16\" fill=\"#aa0000\"/>"));
    // ┌: a line down and one to the right from the centre of the cell (4, 24).
    EXPECT_TRUE(has(svg, "<rect x=\"4\" y=\"24\" width=\"1\" height=\"8\" fill=\"#000000\"/>"));
    EXPECT_TRUE(has(svg, "<rect x=\"4\" y=\"23\" width=\"5\" height=\"1\" fill=\"#000000\"/>") ||
                has(svg, "<rect x=\"4\" y=\"24\" width=\"5\" height=\"1\" fill=\"#000000\"/>"));
    // ═: two lines, each across the cell.
    EXPECT_TRUE(has(svg, "<rect x=\"0\" y=\"86\" width=\"5\" height=\"1\" fill=\"#ffffff\"/>"));
    EXPECT_TRUE(has(svg, "<rect x=\"0\" y=\"90\" width=\"5\" height=\"1\" fill=\"#ffffff\"/>"));
    EXPECT_TRUE(has(svg, "<pattern id=\"s1-1\""));
    EXPECT_TRUE(has(svg, "<rect x=\"0\" y=\"64\" width=\"18\" height=\"16\" fill=\"url(#s1-1)\"/>"));
    EXPECT_FALSE(has(svg, "\u2591"));  // the shade is no text
    // The cursor: a line under cell (3, 4) in its text colour.
    EXPECT_TRUE(has(svg, "<rect x=\"27\" y=\"46\" width=\"9\" height=\"2\" fill=\"#aaaaaa\"/>\n</svg>"));
    s.cursor_shape = CursorShape::Block;
    EXPECT_TRUE(has(screen_svg(s), "<rect x=\"27\" y=\"32\" width=\"9\" height=\"16\" fill=\"#aaaaaa\" fill-opacity"));
    s.cursor_visible = false;
    EXPECT_TRUE(has(screen_svg(s), "</g>\n</svg>\n"));
    EXPECT_EQ(screen_svg(s), screen_svg(s));
}

TEST(ScreenSvg, FailedComparisonWritesBothPictures) {
    std::string tmpl = test::temp_template("mendrix_pictures_");
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;
    setenv("MENDRIX_TEST_PICTURES", dir.c_str(), 1);
    CellScreen a, b;
    EXPECT_TRUE(test::same_screen(a, b));
    b.set_cell(7, 9, 'x', 0x07);
    const ::testing::AssertionResult r = test::same_screen(a, b);
    unsetenv("MENDRIX_TEST_PICTURES");
    EXPECT_FALSE(r);
    EXPECT_TRUE(has(r.message(), "row 7, column 9"));
    const std::string base = dir + "/ScreenSvg.FailedComparisonWritesBothPictures";
    std::ifstream want(base + ".expected.svg"), got(base + ".actual.svg");
    std::stringstream w, g;
    w << want.rdbuf();
    g << got.rdbuf();
    EXPECT_EQ(w.str(), screen_svg(b));
    EXPECT_EQ(g.str(), screen_svg(a));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace mx
