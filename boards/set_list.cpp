#include "boards/set_list.h"

#include <algorithm>
#include <string>
#include <vector>

#include "boards/boards.h"
#include "config/config.h"
#include "platform/terminal.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/state.h"

namespace mx::sets {

// ---- Globals -----------------------------------------------------------

uint32_t set_records_start = 0;
uint32_t set_position = 0;
uint16_t list_top = 1;
uint16_t list_row = 0;
GroupSetRecord current_group;
AreaSetRecord current_area;

SetView current_set() {
    return set_kind == 0 ? SetView(current_group) : SetView(current_area);
}
const Layout& current_layout() { return set_kind == 0 ? kGroupLayout : kAreaLayout; }

// ---- Tidying -----------------------------------------------------------

bool is_damaged(const SetView& r) {
    const Place& name = r.layout()[F::name];
    // Length as a terminated string would give, counted no further than one
    // byte past the name field (still inside the record).
    std::size_t len = 0;
    while (len <= name.size && get_u8(r.data(), r.size(), name.at + len)) ++len;
    if (len > name.size) return true;
    const std::string n = r.text(F::name);
    std::string lower = n;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "unused") return true;
    if (!n.empty()) {
        const unsigned char c = static_cast<unsigned char>(n[0]);
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '(' || c == ' ';
        if (!ok) return true;
    }
    if (r.byte(F::description_source) >= 3) return true;
    if (r.byte(F::common_bits) >= 4) return true;
    return false;
}

namespace {

// The walk of the store reports damage itself; the list says it in its own
// words instead, so the store's report is silenced around the walk.
void refuse(uint8_t number, cfg::Walk w) {
    if (w == cfg::Walk::NoFile)
        ui::show_message("MENDRIX.CFG cannot be opened");
    else
        ui::show_message(number == 8 ? "MENDRIX.CFG is damaged: no group sets"
                                     : "MENDRIX.CFG is damaged: no area sets");
}

// Finds the section of `number`, appending it when missing (the store also
// adds any missing array section before it, so every section lands at its
// fixed place).  Returns false (after a message) when the file cannot be used.
bool find_or_append(uint8_t number, uint32_t& records_start, bool& appended) {
    appended = false;
    uint32_t append_at = 0;
    const cfg::Walk w = cfg::find_section(number, records_start, &append_at);
    if (w == cfg::Walk::Found) return true;
    if (w != cfg::Walk::Missing) {
        refuse(number, w);
        return false;
    }
    if (!cfg::append_section(number, append_at, records_start)) return false;   // the store told why
    appended = true;
    return true;
}

// The list's name table and drawing.
struct SetList {
    static constexpr int kRowWidth = 59;
    std::vector<std::string> names;
    uint32_t record_size = 0;

    void draw_row(int r) const {
        const std::size_t slot = static_cast<std::size_t>(list_top - 1 + r);
        const bool cur = r == list_row;
        const uint8_t text = cur ? ui::colour::PickText : ui::colour::Value;
        const uint8_t back = cur ? ui::colour::PickBack : ui::colour::ValueBack;
        ui::set_colours(text, back);
        ui::clear_cells(8 + r, 11, kRowWidth);
        // A name fills at most the cleared row: a 60-character comment
        // would leave its last character behind when the row is redrawn.
        if (slot < names.size())
            ui::put_text_at(8 + r, 11, text, back, names[slot].substr(0, static_cast<std::size_t>(kRowWidth)));
    }
    void draw_all() const {
        for (int r = 0; r < kListRows; ++r) draw_row(r);
    }
    uint32_t slot_position() const {
        return set_records_start + static_cast<uint32_t>(list_top - 1 + list_row) * record_size;
    }
    void up() {
        if (list_row > 0) {
            --list_row;
            draw_row(list_row + 1);
            draw_row(list_row);
        } else if (list_top > 1) {
            --list_top;
            draw_all();
        }
    }
    void down() {
        if (list_row < kListRows - 1) {
            ++list_row;
            draw_row(list_row - 1);
            draw_row(list_row);
        } else if (list_top < kLastTop) {
            ++list_top;
            draw_all();
        }
    }
};

}  // namespace

uint8_t run_set_list() {
    const Layout& l = current_layout();
    SetView rec = current_set();
    bool appended = false;
    if (!find_or_append(l.section, set_records_start, appended)) return 0;
    set_position = set_records_start;
    if (appended) {
        rec.clear_all();   // slot 1 of the new section, an empty set
        return 1;
    }

    list_top = std::clamp<uint16_t>(list_top, 1, kLastTop);
    list_row = std::min<uint16_t>(list_row, kListRows - 1);

    SetList list;
    list.record_size = l.record_size;
    list.names.resize(cfg::kRecordsPerSection);
    std::vector<cfg::Patch> repairs;
    for (uint32_t slot = 0; slot < cfg::kRecordsPerSection; ++slot) {
        const uint32_t pos = set_records_start + slot * l.record_size;
        rec.clear_all();
        cfg::read_bytes(pos, rec.data(), rec.size());
        if (is_damaged(rec)) {
            repairs.push_back(cfg::Patch{pos, std::vector<uint8_t>(l.record_size, 0)});
            rec.clear_all();
        }
        std::string name = rec.text(F::name);
        list.names[slot] = name.empty() ? "Unused" : name;
    }
    if (!repairs.empty()) cfg::write_patches(repairs);

    ui::save_screen(ui::SaveArea::Form);
    ui::hide_cursor();
    ui::draw_window(ui::box_template(65, 17), 7, 8, ui::colour::Frame, ui::colour::NormalBack);
    list.draw_all();

    uint8_t result = 0;
    for (bool done = false; !done;) {
        const Key k = read_key();
        ui::last_key = k.code;
        if (k.is_ext(scan::Up)) {
            list.up();
        } else if (k.is_ext(scan::PgUp)) {
            for (int i = 0; i < 14; ++i) list.up();
        } else if (k.is_ext(scan::Down)) {
            list.down();
        } else if (k.is_ext(scan::PgDn)) {
            for (int i = 0; i < 14; ++i) list.down();
        } else if (k.is_ext(scan::Delete)) {
            if (ui::ask_delete() == 1) {
                rec.clear_all();
                rec.set_text(F::name, "Unused");
                list.names[static_cast<std::size_t>(list_top - 1 + list_row)] = "Unused";
                list.draw_row(list_row);
                cfg::write_bytes(list.slot_position(), rec.data(), rec.size());
            }
        } else if (k.is(keys::Enter)) {
            set_position = list.slot_position();
            result = 1;
            done = true;
        } else if (k.is(keys::Esc)) {
            list_row = 0;
            list_top = 1;
            done = true;
        }
    }
    ui::restore_screen(ui::SaveArea::Form);
    if (result == 1) {
        rec.clear_all();
        cfg::read_bytes(set_position, rec.data(), rec.size());
    }
    return result;
}
}  // namespace mx::sets
