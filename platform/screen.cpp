/*
 * Draws into the cell memory at a 1-based cursor, taking the current colours once per call.
 */
#include "platform/screen.h"

#include <cstring>

namespace mx {

CellScreen& screen() {
    static CellScreen s;
    return s;
}

void CellScreen::set_cell(int row, int col, uint8_t c, uint8_t a) {
    if (!on_screen(row, col)) return;
    mem[offset(row, col)] = c;
    mem[offset(row, col) + 1] = a;
}

void CellScreen::set_attr(int row, int col, uint8_t a) {
    if (!on_screen(row, col)) return;
    mem[offset(row, col) + 1] = a;
}

void CellScreen::put_bytes(const uint8_t* s, std::size_t n) {
    const uint8_t a = attr_now();
    for (std::size_t i = 0; i < n; ++i) {
        // Wrapping waits for the next byte: after column 80 is filled cur_col rests at 81, and a
        // later call moves to the new row.
        if (cur_col > kCols) {
            cur_col = 1;
            ++cur_row;
        }
        // Past row 25 set_cell drops the byte, yet the cursor still advances.
        set_cell(cur_row, cur_col, s[i], a);
        ++cur_col;
    }
}

void CellScreen::put_text(const char* s) { put_bytes(reinterpret_cast<const uint8_t*>(s), std::strlen(s)); }

void CellScreen::clear() {
    const uint8_t a = attr_now();
    for (std::size_t i = 0; i < kBytes; i += 2) {
        mem[i] = ' ';
        mem[i + 1] = a;
    }
    cur_row = 1;
    cur_col = 1;
}

}  // namespace mx
