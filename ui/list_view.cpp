/*
 * Scrolls a highlight over a list by means of two numbers, `top` and `row`, which together give
 * the current item. `move` turns a key into single steps and then redraws once; the wheel goes
 * through `move` too, while a click sets `row` directly. `take_mouse` wraps `mouse` for owners
 * that handle keys and mouse in one loop.
 */
#include "ui/list_view.h"

#include <algorithm>

#include "ui/draw.h"

namespace mx::ui {

namespace {

void step_up(ListView& v) {
    if (v.row > 0) --v.row;
    else if (v.top > 1) --v.top;
}

void step_down(ListView& v) {
    if (v.row < v.rows - 1) ++v.row;
    else if (v.top + v.rows - 1 < v.count) ++v.top;
}

}  // namespace

void ListView::draw() const {
    if (!draw_row) return;
    for (int r = 0; r < rows; ++r) draw_row(top - 1 + r, first_row + r, r == row);
}

void ListView::draw_current() const {
    if (draw_row) draw_row(current(), first_row + row, true);
}

bool ListView::move(const Key& k) {
    int steps = 0;
    bool down = false;
    if (k.is_ext(scan::Up)) {
        steps = 1;
    } else if (k.is_ext(scan::Down)) {
        steps = 1;
        down = true;
    } else if (pages && k.is_ext(scan::PgUp)) {
        steps = rows - 1;
    } else if (pages && k.is_ext(scan::PgDn)) {
        steps = rows - 1;
        down = true;
    } else {
        return false;
    }
    // Single steps let a page pass from moving the highlight to scrolling, and stop at either end.
    // With 15 rows PgDn makes 14 steps: from top 1, row 0 to row 14, and the next PgDn goes to top
    // 15 if `count` is at least 29.
    for (int i = 0; i < steps; ++i) down ? step_down(*this) : step_up(*this);
    draw();
    return true;
}

bool ListView::mouse(const Key& k, bool& act) {
    act = false;
    if (k.mouse == Mouse::WheelUp) return move(Key::ext(scan::Up));
    if (k.mouse == Mouse::WheelDown) return move(Key::ext(scan::Down));
    if (!k.is_click() || k.row < first_row || k.row >= first_row + rows) return false;
    if (left != 0 && (k.col < left || k.col > right)) return false;
    const int r = k.row - first_row;
    if (top - 1 + r >= count) return true;  // a row without an item
    if (r == row) {
        act = true;
        return true;
    }
    row = r;
    draw();
    return true;
}

bool ListView::take_mouse(Key& k, uint8_t act_key) {
    if (bool act = false; mouse(k, act)) {
        if (!act) return true;
        // `k` is no longer a mouse event, so the result is false and the owner handles it as a
        // key.
        k = Key::plain(act_key);
    }
    return k.is_mouse();
}

void draw_list_text(int screen_row, int col, int width, const std::string& text, bool current) {
    const uint8_t fg = current ? colour::PickText : colour::Value;
    const uint8_t bg = current ? colour::PickBack : colour::ValueBack;
    set_colours(fg, bg);
    clear_cells(screen_row, col, width);
    put_text_at(screen_row, col, fg, bg, text.substr(0, std::min(text.size(), static_cast<std::size_t>(width))));
}

}  // namespace mx::ui
