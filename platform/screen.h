// The 80 x 25 cell screen: 4000 bytes of character + attribute pairs, row
// after row, exactly like PC text-mode screen memory.  All drawing in the
// program goes through this object; a terminal backend shows it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace mx {

enum class CursorShape : uint8_t { Normal, Block };

struct CellScreen {
    static constexpr int kRows = 25;
    static constexpr int kCols = 80;
    static constexpr std::size_t kBytes = kRows * kCols * 2;

    std::array<uint8_t, kBytes> mem{};  // char, attr, char, attr, ...
    int cur_row = 1;                    // 1-based cursor position
    int cur_col = 1;
    bool cursor_visible = true;
    CursorShape cursor_shape = CursorShape::Normal;
    uint8_t text_colour = 7;  // current colours for text writes
    uint8_t background = 0;

    static bool on_screen(int row, int col) { return row >= 1 && row <= kRows && col >= 1 && col <= kCols; }
    static std::size_t offset(int row, int col) {
        return static_cast<std::size_t>(((row - 1) * kCols + (col - 1)) * 2);
    }
    uint8_t attr_now() const { return static_cast<uint8_t>(((background & 7) << 4) | (text_colour & 15)); }

    // Cell access; off-screen reads give 0, off-screen writes are dropped.
    uint8_t ch(int row, int col) const { return on_screen(row, col) ? mem[offset(row, col)] : 0; }
    uint8_t attr(int row, int col) const { return on_screen(row, col) ? mem[offset(row, col) + 1] : 0; }
    void set_cell(int row, int col, uint8_t c, uint8_t a);
    void set_attr(int row, int col, uint8_t a);

    void goto_rc(int row, int col) {
        cur_row = row;
        cur_col = col;
    }
    void set_colours(uint8_t text, uint8_t back) {
        text_colour = text;
        background = back;
    }
    // Writes bytes at the cursor in the current colours; the cursor moves on.
    // Text that runs past column 80 continues on the next row; past the last
    // cell it is dropped (no scrolling).
    void put_bytes(const uint8_t* s, std::size_t n);
    void put_text(const char* s);
    void put_char(uint8_t c) { put_bytes(&c, 1); }
    // Fills the whole screen with blanks in the current colours.
    void clear();
};

// The one screen of the program.
CellScreen& screen();

}  // namespace mx
