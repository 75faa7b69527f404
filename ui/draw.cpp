/*
 * Writes text, frames and shadows into the screen that screen() returns, and keeps copies of its
 * cell memory in g_areas. The template functions build a window as rows of code page 437 bytes,
 * the caller fills them in, and draw_window paints them through put_text_at. Colours are set on
 * the shared screen and stay in force for later writes, which clear_cells relies on.
 */
#include "ui/draw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace mx::ui {

namespace {
std::array<ScreenCopy, static_cast<std::size_t>(SaveArea::Count)> g_areas{};

void put_raw(const std::string& s) { screen().put_bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
}  // namespace

// There is one copy per area, so a second save before the restore replaces the first. Cursor
// visibility is not part of the copy.
void save_screen(SaveArea area) { g_areas[static_cast<std::size_t>(area)] = screen().mem; }
void restore_screen(SaveArea area) { screen().mem = g_areas[static_cast<std::size_t>(area)]; }

void set_colours(uint8_t text, uint8_t back) { screen().set_colours(text, back); }

void put_label(int row, int col, uint8_t text_colour, uint8_t background, const char* text) {
    CellScreen& s = screen();
    s.goto_rc(row, col);
    s.set_colours(text_colour, background);
    s.put_text(text);
}

void put_text_at(int row, int col, uint8_t text_colour, uint8_t background, const std::string& text) {
    CellScreen& s = screen();
    s.goto_rc(row, col);
    s.set_colours(text_colour, background);
    put_raw(text);
}

std::string host_text(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const std::optional<char32_t> u = cp437::next_utf8(text, i);
        if (!u || *u < 0x80) {
            // Keeps this byte and steps on by one, wherever next_utf8 left i, so a broken sequence
            // loses no bytes.
            out += text[at];
            i = at + 1;
        } else {
            // Several bytes shrink to one here, so the size of the result is its number of cells.
            out += static_cast<char>(cp437::from_unicode(*u).value_or('?'));
        }
    }
    return out;
}

void put_path_row(int row, uint8_t text_colour, uint8_t background, const std::string& lead,
                  const std::string& host_path) {
    constexpr std::size_t kCols = CellScreen::kCols;
    const std::string path = host_text(host_path);
    std::string line = lead.substr(0, kCols);
    const std::size_t room = kCols - line.size();
    // After a 10-character lead, room is 70: a path of 100 characters is shown as "..." and its
    // last 67, from index 33. With room of 3 or less, a path that does not fit is left out.
    if (path.size() <= room) line += path;
    else if (room > 3) line.append("...").append(path, path.size() - (room - 3));
    line.resize(kCols, ' ');
    put_text_at(row, 1, text_colour, background, line);
}

void clear_cells(int row, int col, int count) {
    // A negative count would become a huge length in the cast below.
    if (count <= 0) return;
    count = std::min(count, 79);
    CellScreen& s = screen();
    s.goto_rc(row, col);
    s.put_text(std::string(static_cast<std::size_t>(count), ' ').c_str());
}

// Changes attributes only, so the characters under the shadow stay. A 40 by 9 box at row 10,
// column 20 shades column 60 on rows 11 to 19, and row 19 from column 21 to 59.
void draw_shadow(int top, int left, int width, int rows) {
    CellScreen& s = screen();
    for (int i = 0; i < rows; ++i) s.set_attr(top + i + 1, left + width, colour::ShadowAttr);
    for (int j = 0; j <= width - 2; ++j) s.set_attr(top + rows, left + 1 + j, colour::ShadowAttr);
}

// Width of a template row in cells: frame characters are single code page
// 437 bytes, so the byte count is the cell count.
void draw_window(const std::vector<std::string>& rows, int top, int left, uint8_t text_colour, uint8_t background) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        put_text_at(top + static_cast<int>(i), left, text_colour, background, rows[i]);
    // The first row alone sets the shadow's width, so all rows must be equally long; an empty list
    // draws nothing.
    const int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    draw_shadow(top, left, width, static_cast<int>(rows.size()));
}

namespace {
std::vector<std::string> framed(int width, int rows, char tl, char h, char tr, char bl, char hb, char br) {
    std::vector<std::string> t;
    // A width under 2 still gives both corners, with nothing between them.
    const auto inner = static_cast<std::size_t>(std::max(width - 2, 0));
    t.push_back(std::string(1, tl) + std::string(inner, h) + std::string(1, tr));
    for (int r = 1; r < rows - 1; ++r)
        t.push_back(std::string(1, '\xB3') + std::string(inner, ' ') + std::string(1, '\xB3'));
    t.push_back(std::string(1, bl) + std::string(inner, hb) + std::string(1, br));
    return t;
}
}  // namespace

std::vector<std::string> box_template(int width, int rows) {
    return framed(width, rows, '\xDA', '\xC4', '\xBF', '\xC0', '\xC4', '\xD9');
}

std::vector<std::string> double_box_template(int width, int rows) {
    return framed(width, rows, '\xD5', '\xCD', '\xB8', '\xD4', '\xCD', '\xBE');
}

void show_help_line(const char* text) {
    if (!text || !*text) return;
    put_label(25, 1, colour::NormalText, colour::NormalBack, text);
}

void draw_desktop() {
    const std::string row(80, static_cast<char>(kDesktopChar));
    for (int r = 2; r <= 24; ++r) put_text_at(r, 1, colour::DesktopText, colour::DesktopBack, row);
}

// Row 13 lies within the desktop rows, so the title has to be drawn after draw_desktop.
void draw_title_line() {
    char title[96];
    std::snprintf(title, sizeof title, "  Tolvar & Brisko; Setup V%s; Software made in Germany  ", MENDRIX_VERSION);
    const int col = (80 - static_cast<int>(std::strlen(title))) / 2;
    put_label(13, col, colour::NormalText, colour::NormalBack, title);
}

void show_cursor() { screen().cursor_visible = true; }
void hide_cursor() { screen().cursor_visible = false; }

// Only the first 26 bytes stand for letters; the rest of the buffer is not read.
std::string group_letters(const uint8_t* flags) {
    std::string s;
    for (int i = 0; i < 26; ++i)
        if (flags[i]) s.push_back(static_cast<char>('A' + i));
    return s;
}

}  // namespace mx::ui
