// A list of items shown a window's rows at a time.  The highlighted row
// moves with Up and Down (PgUp and PgDn step a page less one row where the
// list allows them); at the first and the last row the list scrolls, up to
// item 1 and down until the last row shows item `count`.  A callback draws
// each row; the keys other than the moves belong to the list's owner:
//
//   ui::ListView view{.first_row = 8, .rows = 15, .count = 255, .pages = true,
//                     .draw_row = [&](int index, int row, bool current) {...}};
//   view.draw();
//   for (;;) {
//       const Key k = read_key();
//       if (view.move(k)) continue;
//       ... Enter, Del, Esc on view.current() ...
//   }
#pragma once
#include <functional>
#include <string>

#include "platform/terminal.h"

namespace mx::ui {

struct ListView {
    int first_row = 1;   // screen row of the first list row
    int rows = 15;       // rows shown
    int count = 0;       // items; the list scrolls down while item `count` is not shown
    bool pages = false;  // PgUp and PgDn move rows - 1 steps
    int top = 1;         // item (from 1) on the first row
    int row = 0;         // highlighted row, 0 .. rows - 1
    // Draws item `index` (from 0) on screen row `screen_row`.
    std::function<void(int index, int screen_row, bool current)> draw_row;

    // The highlighted item, from 0.
    int current() const { return top - 1 + row; }
    // Every row, from the first down.
    void draw() const;
    // The highlighted row alone (after its item changed).
    void draw_current() const;
    // A move key moves the highlight (or scrolls) and redraws every row:
    // true.  Any other key: false, nothing drawn.
    bool move(const Key& k);
    // Columns a click on a row counts in (0: the whole row).
    int left = 0, right = 0;
    // A mouse event on the list: the wheel moves as Up and Down do, a
    // click on a row with an item moves the highlight there, a click on the
    // highlighted row sets `act` (the owner takes it as Enter).  True when
    // the list took the event.
    bool mouse(const Key& k, bool& act);
    // `mouse` for an owner that reads with read_input: true when nothing is
    // left to do with `k` (the list took it, or a mouse event the owner
    // has no use for); a click on the highlighted row turns `k` into the
    // plain key `act_key`.
    bool take_mouse(Key& k, uint8_t act_key);
};

// A row of text: `width` cells from (screen_row, col) cleared, then the text
// cut to them, in the pick colours (15 on 0) when current, else in the value
// colours (11 on 1).
void draw_list_text(int screen_row, int col, int width, const std::string& text, bool current);

}  // namespace mx::ui
