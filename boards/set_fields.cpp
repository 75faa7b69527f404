/*
 * Builds the field descriptions the board forms are made of and runs the fields that show 32 flags
 * in one row. The builders only fill in a ui::Field; reading and painting of flag rows starts once
 * use_flags32 has put its hooks on the form. From then on draw_flags32 paints and run_flags32
 * edits the same string in the form's values, one state character per flag. Typed keys pass
 * through flag_key, which gives a flag number counted from 1, so index users subtract 1.
 */
#include "boards/set_fields.h"

#include <algorithm>

#include "config/codec.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "ui/draw.h"
#include "ui/field.h"
#include "ui/state.h"

namespace mx::sets {

// ---- Flag keys ---------------------------------------------------------

uint8_t read_flag_key() { return flag_key(read_key()); }

// The result is 1-based so that 0 is free to mean "no flag": "C" gives 1 + 2 = 3, "1" gives 27 and
// "6" gives 32. kFlagBack lies above 32, so a caller can test the range 1 to 32 first and treat
// the rest as keys that end the field.
uint8_t flag_key(const Key& k) {
    ui::last_key = k.code;
    // Extended keys carry a scan code in the same member, and its number may equal that of a
    // letter or digit, so the two sorts are told apart before any comparison.
    if (!k.extended) {
        const uint8_t c = k.code;
        if (c >= '1' && c <= '6') return static_cast<uint8_t>(27 + (c - '1'));
        if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(1 + (c - 'A'));
        if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(1 + (c - 'a'));
        return 0;
    }
    if (k.code == scan::ShiftTab || k.code == scan::Up) return kFlagBack;
    return 0;
}

// ---- Helpers for the board tables --------------------------------------

void add_flag_sets(forms::Bound& b, const FlagSetBlock& block, const char* key) {
    static const char* const kLabels[4] = {"A-Flag :", "B-Flag :", "C-Flag :", "D-Flag :"};
    // All four fields share one catalogue key; the set number in the binding is what tells them
    // apart. With a block row of 16 they land on rows 16 to 19.
    for (uint8_t s = 0; s < 4; ++s)
        b.add(flag_set_field(kLabels[s], block.row + s, block.col, block.help[s]), key, {.set = s});
}

char flag_char(int k, uint8_t state) {
    // States 1 and 2 give the same character, so a painter that must tell them apart has to do it
    // by colour.
    if (state == 0 || k < 0 || k >= 32) return '-';
    return cfg::flag_char(k);
}

ui::Field text_field(const char* label, int row, int col, int width, const char* help, bool upper) {
    return ui::Field{.label = label,
                     .row = row,
                     .col = col,
                     .width = width,
                     .kind = ui::Kind::Text,
                     .allowed = ui::chars::Any,
                     .options = static_cast<uint8_t>(ui::opt::AnyChar | (upper ? ui::opt::Upper : 0)),
                     .help = help};
}

ui::Field number_field(const char* label, int row, int col, int width, long max, const char* help) {
    return ui::Field{.label = label,
                     .row = row,
                     .col = col,
                     .width = width,
                     .kind = ui::Kind::Number,
                     .allowed = ui::chars::Digits,
                     .options = static_cast<uint8_t>(ui::opt::Upper | ui::opt::NoBlanks),
                     .help = help,
                     .max = max};
}

ui::Field yes_no_field(const char* label, int row, int col, const char* help) {
    // A caller that accepts an empty value clears `required` on the returned field, as yes_no in
    // the SuperBBS editor does.
    return ui::Field{
        .label = label, .row = row, .col = col, .width = 1, .kind = ui::Kind::YesNo, .help = help, .required = true};
}

ui::Field option_field(const char* label, int row, int col, int width, const char* help) {
    return ui::Field{.label = label, .row = row, .col = col, .width = width, .kind = ui::Kind::Option, .help = help};
}

ui::Field flag_set_field(const char* label, int row, int col, const char* help) {
    return ui::Field{.label = label, .row = row, .col = col, .width = 8, .kind = ui::Kind::FlagSet, .help = help};
}

ui::Field groups_field(const char* label, int row, int col, int width, const char* help) {
    return ui::Field{.label = label, .row = row, .col = col, .width = width, .kind = ui::Kind::Groups, .help = help};
}

// ---- 32-flag fields ----------------------------------------------------

ui::Field flags32_field(const char* label, int row, int col, int area, const char* help) {
    // The width is just the area cleared before painting, while drawn_width stays at the 32 flags,
    // so the two may differ.
    return ui::Field{.label = label,
                     .row = row,
                     .col = col,
                     .width = area,
                     .kind = ui::Kind::Custom,
                     .help = help,
                     .drawn_width = 32};
}

FlagStates flags32_states(const std::string& buffer) {
    FlagStates s{};
    // Short buffers and unknown characters count as state 0: "102" gives 1, 0, 2 and then 29
    // zeros, and an empty buffer paints as 32 dashes.
    for (std::size_t k = 0; k < 32 && k < buffer.size(); ++k) s[k] = buffer[k] == '1' ? 1 : (buffer[k] == '2' ? 2 : 0);
    return s;
}

void draw_flags32(const ui::Form& f, int i, uint8_t text, uint8_t back, FlagMode mode) {
    const int row = f.value_row(i), col = f.value_col(i);
    ui::set_colours(text, back);
    ui::clear_cells(row, col, f.fields[static_cast<std::size_t>(i)].width);
    const FlagStates s = flags32_states(f.values[static_cast<std::size_t>(i)]);
    for (int k = 0; k < 32; ++k) {
        const uint8_t st = s[static_cast<std::size_t>(k)];
        // Only this colour change separates "off" from "on", since flag_char returns the same
        // letter for both.
        const bool off = st == 2 && mode == FlagMode::ThreeStates;
        ui::put_text_at(row, col + k, off ? ui::colour::NormalText : text, off ? ui::colour::NormalBack : back,
                        std::string(1, flag_char(k, st)));
    }
}

// Edits the buffer in place, one key or click at a time, so there is no undo: whichever key ends
// the loop, the flags toggled so far stay changed.
uint8_t run_flags32(ui::Form& f, int i, FlagMode mode) {
    CellScreen& s = screen();
    const bool was_shown = s.cursor_visible;
    ui::hide_cursor();
    if (mode == FlagMode::ThreeStates) draw_flags32(f, i, ui::colour::Edit, ui::colour::EditBack, mode);
    std::string& v = f.values[static_cast<std::size_t>(i)];
    // Pads a short buffer so that indexing with k - 1 is valid for each flag number up to 32.
    v.resize(32, '0');
    uint8_t result = ui::endkey::Next;
    for (;;) {
        const Key key = ui::read_field_key();
        uint8_t k = 0;
        if (key.is_click() && key.row == f.value_row(i) && key.col >= f.value_col(i) && key.col < f.value_col(i) + 32) {
            // Adding 1 matches flag_key's numbering: a click two columns right of the value column
            // gives 3, flag "C".
            k = static_cast<uint8_t>(key.col - f.value_col(i) + 1);  // a click on a flag toggles it
        } else if (key.is_click()) {
            result = ui::end_by_click(key);
            break;
        } else if (key.is_mouse()) {
            // Wheel and other mouse events must not reach flag_key, where a 0 would end the field.
            continue;
        } else {
            k = flag_key(key);
        }
        if (k >= 1 && k <= 32) {
            char& c = v[k - 1u];
            // Any character other than "0" or "1" steps to "0", so an odd value is back in the
            // cycle after one key.
            if (mode == FlagMode::ThreeStates) c = c == '0' ? '1' : (c == '1' ? '2' : '0');
            else c = c == '0' ? '1' : '0';
            ui::modified_flag = 1;
            draw_flags32(f, i, ui::colour::Edit, ui::colour::EditBack, mode);
            continue;
        }
        result = k == kFlagBack ? ui::endkey::Prev : ui::endkey::Next;
        break;
    }
    s.cursor_visible = was_shown;
    // flag_key left the raw key code here; it is replaced so that last_key and the return value
    // agree.
    ui::last_key = result;
    return result;
}

// Call this after the board has set its own draw hook: that hook is copied into the new one, while
// a later assignment to f.draw would drop the flag painting. An earlier custom hook is replaced,
// not chained. The mode is captured by value because the hooks outlive this call.
void use_flags32(ui::Form& f, FlagMode mode) {
    f.custom = [mode](ui::Form& form, int i) { return run_flags32(form, i, mode); };
    f.draw = [mode, other = f.draw](const ui::Form& form, int i, uint8_t text, uint8_t back) {
        if (form.fields[static_cast<std::size_t>(i)].kind == ui::Kind::Custom) {
            draw_flags32(form, i, text, back, mode);
            return true;
        }
        // False reports that no hook has drawn the field.
        return other ? other(form, i, text, back) : false;
    };
}

void draw_in_area(const ui::Form& f, int i, int area, int shown, uint8_t text, uint8_t back) {
    const std::string& v = f.values[static_cast<std::size_t>(i)];
    ui::set_colours(text, back);
    // Clearing the whole area first removes the tail of a longer earlier value. An area tag in the
    // SuperBBS form clears 50 cells and shows up to 49 characters.
    ui::clear_cells(f.value_row(i), f.value_col(i), area);
    ui::put_text_at(f.value_row(i), f.value_col(i), text, back,
                    v.substr(0, std::min(v.size(), static_cast<std::size_t>(shown))));
}

}  // namespace mx::sets
