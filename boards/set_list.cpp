/*
 * Lets the operator pick a slot from the sets of one kind and leaves the chosen record in the
 * store's buffer. set_kind decides both the buffer and the record layout, so it must be set before
 * run_set_list and stay unchanged until the record is written. The file position found here is the
 * one write_current_record later writes to, and the list's top and row are kept in the store for
 * the next call.
 */
#include "boards/set_list.h"

#include <algorithm>
#include <string>
#include <vector>

#include "boards/boards.h"
#include "config/config.h"
#include "config/list_sections.h"
#include "platform/terminal.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/list_view.h"
#include "ui/state.h"

namespace mx::sets {

// Gives access to the store's own bytes, not a copy: the editor stores the form through one call's
// result and write_current_record picks the changes up through another.
cfg::MutBytes current_set() {
    cfg::Store::SetList& st = cfg::store().set_list;
    return set_kind == 0 ? cfg::MutBytes(st.group) : cfg::MutBytes(st.area);
}
// Must choose by the same test as current_set, or a record would be read with the other kind's
// size and name place.
const cfg::RecordKind& current_kind() { return set_kind == 0 ? cfg::kGroupSets : cfg::kAreaSets; }

// ---- Tidying -----------------------------------------------------------

namespace {

constexpr int kRowWidth = 59;  // cells cleared per list row

}  // namespace

uint8_t run_set_list() {
    cfg::Store::SetList& st = cfg::store().set_list;
    uint32_t& set_records_start = st.records_start;
    uint32_t& set_position = st.position;
    uint16_t& list_top = st.top;
    uint16_t& list_row = st.row;
    const cfg::RecordKind& kind = current_kind();
    const cfg::MutBytes rec = current_set();
    auto clear = [&rec] { std::fill(rec.begin(), rec.end(), uint8_t{0}); };
    const cfg::ListSection section = cfg::open_list_section(kind.section);
    if (section.status == cfg::ListSection::Refused) {
        if (!section.why.empty()) ui::show_message(section.why);
        return 0;
    }
    set_records_start = section.records_start;
    set_position = set_records_start;
    // A new section skips the list: the position already points at its first slot, and the cleared
    // buffer stands for the empty set to edit.
    if (section.status == cfg::ListSection::Appended) {
        clear();  // slot 1 of the new section, an empty set
        return 1;
    }

    // The top counts from 1 and the row from 0, so the furthest place is 241 + 14 = 255, the last
    // set.
    list_top = std::clamp<uint16_t>(list_top, 1, kLastTop);
    list_row = std::min<uint16_t>(list_row, kListRows - 1);

    std::vector<std::string> names = cfg::load_list_names(set_records_start, kind);

    ui::ListView view{.first_row = 8,
                      .rows = kListRows,
                      .count = cfg::kRecordsPerSection,
                      .pages = true,
                      .top = list_top,
                      .row = list_row,
                      .draw_row =
                          [&names](int index, int screen_row, bool current) {
                              ui::draw_list_text(screen_row, 11, kRowWidth, names[static_cast<std::size_t>(index)],
                                                 current);
                          },
                      .left = 9,
                      .right = 71};
    // Works from the highlighted entry at the time of the call; index 2, the third slot, starts
    // two record sizes after the section's records.
    auto slot_position = [&] { return set_records_start + static_cast<uint32_t>(view.current()) * kind.record_size; };
    ui::save_screen(ui::SaveArea::Form);
    ui::hide_cursor();
    ui::draw_window(ui::box_template(65, 17), 7, 8, ui::colour::Frame, ui::colour::NormalBack);
    view.draw();

    uint8_t result = 0;
    for (bool done = false; !done;) {
        Key k = read_input();
        if (view.take_mouse(k, keys::Enter)) continue;  // a click on the highlighted row is Enter
        ui::last_key = k.code;
        if (view.move(k)) continue;
        if (k.is_ext(scan::Delete)) {
            if (ui::ask_delete() == 1) {
                // Deleting keeps the slot, so the sets behind it do not move: the whole record is
                // zeroed, named "Unused" and written at once. The name's place depends on the
                // kind, hence the lookup.
                clear();
                const cfg::Place& name = cfg::name_entry(kind).place_in(kind.area_set);
                cfg::put_text(rec, static_cast<std::size_t>(name.at), name.size, "Unused");
                // The list paints from this vector, so it must change together with the record.
                names[static_cast<std::size_t>(view.current())] = "Unused";
                view.draw_current();
                cfg::write_bytes(slot_position(), rec.data(), rec.size());
            }
        } else if (k.is(keys::Enter)) {
            set_position = slot_position();
            result = 1;
            done = true;
        } else if (k.is(keys::Esc)) {
            // Leaving with Esc makes the next list start at the first set, while Enter keeps the
            // place.
            view.row = 0;
            view.top = 1;
            done = true;
        }
    }
    list_top = static_cast<uint16_t>(view.top);
    list_row = static_cast<uint16_t>(view.row);
    ui::restore_screen(ui::SaveArea::Form);
    if (result == 1) {
        // The buffer may still hold an earlier set or a deleted one; after clearing, bytes the
        // read does not fill are zero.
        clear();
        cfg::read_bytes(set_position, rec.data(), rec.size());
    }
    return result;
}

}  // namespace mx::sets
