#include "boards/set_list.h"

#include <algorithm>
#include <string>
#include <vector>

#include "boards/boards.h"
#include "config/config.h"
#include "platform/terminal.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/list_view.h"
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

constexpr int kRowWidth = 59;   // cells cleared per list row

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

    std::vector<std::string> names(cfg::kRecordsPerSection);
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
        names[slot] = name.empty() ? "Unused" : name;
    }
    if (!repairs.empty()) cfg::write_patches(repairs);

    ui::ListView view{.first_row = 8, .rows = kListRows, .count = cfg::kRecordsPerSection,
                      .pages = true, .top = list_top, .row = list_row,
                      .draw_row = [&names](int index, int screen_row, bool current) {
                          ui::draw_list_text(screen_row, 11, kRowWidth,
                                             names[static_cast<std::size_t>(index)], current);
                      }};
    auto slot_position = [&] {
        return set_records_start + static_cast<uint32_t>(view.current()) * l.record_size;
    };
    ui::save_screen(ui::SaveArea::Form);
    ui::hide_cursor();
    ui::draw_window(ui::box_template(65, 17), 7, 8, ui::colour::Frame, ui::colour::NormalBack);
    view.draw();

    uint8_t result = 0;
    for (bool done = false; !done;) {
        const Key k = read_key();
        ui::last_key = k.code;
        if (view.move(k)) continue;
        if (k.is_ext(scan::Delete)) {
            if (ui::ask_delete() == 1) {
                rec.clear_all();
                rec.set_text(F::name, "Unused");
                names[static_cast<std::size_t>(view.current())] = "Unused";
                view.draw_row(view.current(), view.first_row + view.row, true);
                cfg::write_bytes(slot_position(), rec.data(), rec.size());
            }
        } else if (k.is(keys::Enter)) {
            set_position = slot_position();
            result = 1;
            done = true;
        } else if (k.is(keys::Esc)) {
            view.row = 0;
            view.top = 1;
            done = true;
        }
    }
    list_top = static_cast<uint16_t>(view.top);
    list_row = static_cast<uint16_t>(view.row);
    ui::restore_screen(ui::SaveArea::Form);
    if (result == 1) {
        rec.clear_all();
        cfg::read_bytes(set_position, rec.data(), rec.size());
    }
    return result;
}
}  // namespace mx::sets
