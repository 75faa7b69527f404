#include "platform/screen_svg.h"

#include <cstdio>

#include "platform/colours.h"
#include "platform/cp437.h"

namespace mx {

namespace {

constexpr int W = kSvgCellWidth, H = kSvgCellHeight;

std::string hex(int pc) {
    const Rgb c = colours::pc_rgb(pc);
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

std::string rect(int x, int y, int w, int h, const std::string& fill, const char* extra = "") {
    return "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(w) +
           "\" height=\"" + std::to_string(h) + "\" fill=\"" + fill + "\"" + extra + "/>\n";
}

// The lines of the box-drawing characters 0xB3 ... 0xDA: up, down, left and
// right arm, each 0 (none), 1 (single) or 2 (double).
constexpr uint8_t kArms[40][4] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0},
    {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1},
    {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2},
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 1, 1},
    {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},
};

// Where a line of an arm starts, seen from the cell's centre towards the
// arm: the perpendicular arms decide whether it stops at their near line,
// reaches their far one (a corner) or starts at the centre.
int line_start(int offset, uint8_t minus_side, uint8_t plus_side) {
    if (!minus_side && !plus_side) return 0;
    const int g = (minus_side == 2 || plus_side == 2) ? 2 : 0;
    if (minus_side && plus_side) return g;
    const int side = plus_side ? 1 : -1;
    if (offset * side > 0) return g;
    return -g;
}

void box(std::string& out, int x, int y, const uint8_t arms[4], const std::string& fill) {
    const int cx = x + W / 2, cy = y + H / 2;
    // Up and down: x offsets, perpendicular arms left (minus) and right (plus).
    for (int a = 0; a < 4; ++a) {
        const uint8_t kind = arms[a];
        if (!kind) continue;
        const bool vertical = a < 2;
        const uint8_t minus = vertical ? arms[2] : arms[0], plus = vertical ? arms[3] : arms[1];
        static constexpr int kDouble[2] = {-2, 2}, kSingle[1] = {0};
        const int* offsets = kind == 2 ? kDouble : kSingle;
        for (int n = 0; n < (kind == 2 ? 2 : 1); ++n) {
            const int offset = offsets[n];
            const int start = line_start(offset, minus, plus);
            if (vertical) {
                const int lx = cx + offset;
                if (a == 0) out += rect(lx, y, 1, cy - start - y + 1, fill);  // up
                else out += rect(lx, cy + start, 1, y + H - (cy + start), fill);
            } else {
                const int ly = cy + offset;
                if (a == 2) out += rect(x, ly, cx - start - x + 1, 1, fill);  // left
                else out += rect(cx + start, ly, x + W - (cx + start), 1, fill);
            }
        }
    }
}

// The shades 0xB0, 0xB1, 0xB2 as 2 x 2 pixel patterns (1, 2 or 3 pixels of
// the text colour), one per shade and colour used.
std::string pattern_id(uint8_t code, int fg) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "s%d-%d", code - 0xAF, fg);
    return buf;
}

std::string pattern(uint8_t code, int fg) {
    std::string p =
        "<pattern id=\"" + pattern_id(code, fg) + "\" width=\"2\" height=\"2\" patternUnits=\"userSpaceOnUse\">";
    const std::string f = hex(fg);
    p += rect(0, 0, 1, 1, f);
    if (code >= 0xB1) p += rect(1, 1, 1, 1, f);
    if (code == 0xB2) p += rect(1, 0, 1, 1, f);
    p += "</pattern>\n";
    return p;
}

bool fills_cell(uint8_t code) { return code == 0xB0 || code == 0xB1 || code == 0xB2 || code == 0xDB; }

// Draws the cell's character as shapes where the code page's glyph is one
// (lines, half blocks, the small square); false for one that goes out as
// text or fills its cell (drawn by runs).
bool shape(std::string& out, int x, int y, uint8_t code, const std::string& fill) {
    switch (code) {
    case 0xDC: out += rect(x, y + H / 2, W, H / 2, fill); return true;
    case 0xDD: out += rect(x, y, W / 2, H, fill); return true;
    case 0xDE: out += rect(x + W / 2, y, W - W / 2, H, fill); return true;
    case 0xDF: out += rect(x, y, W, H / 2, fill); return true;
    case 0xFE: out += rect(x + 2, y + 5, W - 4, H - 10, fill); return true;
    default: break;
    }
    if (code >= 0xB3 && code <= 0xDA) {
        box(out, x, y, kArms[code - 0xB3], fill);
        return true;
    }
    return false;
}

void glyph(std::string& out, uint8_t code) {
    const char32_t u = cp437::to_unicode(code);
    switch (u) {
    case U'&': out += "&amp;"; return;
    case U'<': out += "&lt;"; return;
    case U'>': out += "&gt;"; return;
    default: cp437::append_utf8(out, u);
    }
}

bool blank(uint8_t code) { return code == 0 || code == ' ' || code == 0xFF; }

}  // namespace

std::string screen_svg(const CellScreen& s) {
    const std::string w = std::to_string(CellScreen::kCols * W), h = std::to_string(CellScreen::kRows * H);
    std::string out;
    out.reserve(96 * 1024);
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w +
           " " + h + "\">\n";
    const std::size_t head = out.size();  // the patterns go here
    out += "<g shape-rendering=\"crispEdges\">\n";
    // Backgrounds: one rectangle per run of cells with the same colour.
    for (int r = 1; r <= CellScreen::kRows; ++r)
        for (int c = 1; c <= CellScreen::kCols;) {
            const int bg = (s.attr(r, c) >> 4) & 7;
            int e = c;
            while (e < CellScreen::kCols && ((s.attr(r, e + 1) >> 4) & 7) == bg) ++e;
            out += rect((c - 1) * W, (r - 1) * H, (e - c + 1) * W, H, hex(bg));
            c = e + 1;
        }
    // Shades and full blocks by runs of one character and colour; lines
    // and the other blocks cell by cell.
    bool used[3][16] = {};
    for (int r = 1; r <= CellScreen::kRows; ++r)
        for (int c = 1; c <= CellScreen::kCols;) {
            const uint8_t ch = s.ch(r, c);
            const int fg = s.attr(r, c) & 15;
            if (!fills_cell(ch)) {
                shape(out, (c - 1) * W, (r - 1) * H, ch, hex(fg));
                ++c;
                continue;
            }
            int e = c;
            while (e < CellScreen::kCols && s.ch(r, e + 1) == ch && (s.attr(r, e + 1) & 15) == fg) ++e;
            if (ch == 0xDB) {
                out += rect((c - 1) * W, (r - 1) * H, (e - c + 1) * W, H, hex(fg));
            } else {
                used[ch - 0xB0][fg] = true;
                out += rect((c - 1) * W, (r - 1) * H, (e - c + 1) * W, H, "url(#" + pattern_id(ch, fg) + ")");
            }
            c = e + 1;
        }
    out += "</g>\n";
    std::string defs;
    for (int k = 0; k < 3; ++k)
        for (int fg = 0; fg < 16; ++fg)
            if (used[k][fg]) defs += pattern(static_cast<uint8_t>(0xB0 + k), fg);
    if (!defs.empty()) out.insert(head, "<defs>\n" + defs + "</defs>\n");
    // Other characters as text: one element per word (a run of characters
    // of one colour), as wide as its cells.
    out += "<g font-family=\"DejaVu Sans Mono, Consolas, monospace\" font-size=\"15\">\n";
    std::string dummy;
    auto text_cell = [&](int r, int col) {
        const uint8_t ch = s.ch(r, col);
        dummy.clear();
        return !blank(ch) && !fills_cell(ch) && !shape(dummy, 0, 0, ch, "");
    };
    for (int r = 1; r <= CellScreen::kRows; ++r)
        for (int c = 1; c <= CellScreen::kCols;) {
            if (!text_cell(r, c)) {
                ++c;
                continue;
            }
            const int fg = s.attr(r, c) & 15;
            std::string glyphs;
            int e = c;
            for (; e <= CellScreen::kCols && text_cell(r, e) && (s.attr(r, e) & 15) == fg; ++e)
                glyph(glyphs, s.ch(r, e));
            out += "<text x=\"" + std::to_string((c - 1) * W) + "\" y=\"" + std::to_string((r - 1) * H + 12) +
                   "\" textLength=\"" + std::to_string((e - c) * W) + "\" lengthAdjust=\"spacing\" fill=\"" + hex(fg) +
                   "\">" + glyphs + "</text>\n";
            c = e;
        }
    out += "</g>\n";
    if (s.cursor_visible && CellScreen::on_screen(s.cur_row, s.cur_col)) {
        const bool block = s.cursor_shape == CursorShape::Block;
        const int ch = block ? H : 2;
        out += rect((s.cur_col - 1) * W, s.cur_row * H - ch, W, ch, hex(s.attr(s.cur_row, s.cur_col) & 15),
                    block ? " fill-opacity=\"0.6\"" : "");
    }
    out += "</svg>\n";
    return out;
}

bool write_screen_svg(const CellScreen& s, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const std::string svg = screen_svg(s);
    const bool ok = std::fwrite(svg.data(), 1, svg.size(), f) == svg.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace mx
