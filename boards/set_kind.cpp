// The chooser between a board's general settings, group sets and area sets.
#include <cstdint>

#include "boards/boards.h"
#include "platform/terminal.h"
#include "ui/draw.h"
#include "ui/state.h"

namespace mx {

// Selects the record buffer and record kind used by the set list and editor. choose_set_kind only
// returns the pick and leaves this as it is.
uint8_t set_kind = kGroupSetKind;

uint8_t choose_set_kind() {
    static const char* const kItems[3] = {"General settings", " Group settings ", " Area settings  "};
    ui::save_screen(ui::SaveArea::Form);
    ui::hide_cursor();
    ui::draw_window(ui::box_template(20, 5), 11, 25, ui::colour::Frame, ui::colour::NormalBack);
    int cur = 0;
    // Captures cur by reference, so each pass of the loop paints the present choice.
    auto draw = [&cur]() {
        for (int i = 0; i < 3; ++i) {
            const bool c = i == cur;
            ui::put_label(12 + i, 27, c ? ui::colour::PickText : ui::colour::Value,
                          c ? ui::colour::PickBack : ui::colour::ValueBack, kItems[i]);
        }
    };
    uint8_t result = set_step::Esc;
    for (;;) {
        draw();
        Key k = read_input();
        // The 20 by 5 window at row 11, column 25 covers rows 11 to 15 and columns 25 to 44. A
        // click on its frame matches neither this test nor the next and is ignored.
        if (k.is_click() && (k.row < 11 || k.row > 15 || k.col < 25 || k.col > 44)) {
            k = Key::plain(keys::Esc);  // outside the chooser: closes it as ESC
        } else if (k.is_click() && k.row >= 12 && k.row <= 14 && k.col >= 27 && k.col <= 42) {
            cur = k.row - 12;  // an entry: picks it as Enter
            k = Key::plain(keys::Enter);
        } else if (k.mouse == Mouse::WheelUp || k.mouse == Mouse::WheelDown) {
            // Turned into arrow keys so that the wheel shares the wrap-around below.
            k = Key::ext(k.mouse == Mouse::WheelUp ? scan::Up : scan::Down);
        } else if (k.is_mouse()) {
            continue;
        }
        ui::last_key = k.code;
        if (k.is_ext(scan::Up)) {
            // Adding 2 steps back without going negative: from 0 it gives 2, the last entry.
            cur = (cur + 2) % 3;
        } else if (k.is_ext(scan::Down)) {
            cur = (cur + 1) % 3;
        } else if (k.is(keys::Enter)) {
            // The order of kItems must therefore match the set_step values.
            result = static_cast<uint8_t>(cur);  // General, GroupSets, AreaSets in menu order
            break;
        } else if (k.is(keys::Esc)) {
            break;
        }
    }
    ui::restore_screen(ui::SaveArea::Form);
    return result;
}

}  // namespace mx
