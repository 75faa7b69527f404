/*
 * Lists the sets of one kind, loads the chosen record, runs a board's form over it and writes it
 * back. run_set_editor drives this: run_set_list finds or appends the section, clears damaged
 * records and leaves the picked one in current_group or current_area, with its file offset in
 * set_position. The board's hooks then move values between form and record. Field access goes
 * through SetView, which takes offset and size from a Layout, so the same code serves both record
 * types. set_kind selects record and layout, so it must stay unchanged from the list to the write.
 */
#include "boards/set_framework.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "boards/boards.h"
#include "config/config.h"
#include "platform/terminal.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/field.h"

namespace mx {

namespace sets {

namespace {

// The offsets and sizes are the stored format of a group record, so changing one misreads existing
// files. The 8 is the section number run_set_list looks for.
constexpr Layout make_group_layout() {
    Layout l{GroupSetRecord::kSize, 8, {}};
    // elem is the byte width of one number: message_groups, with size 8 and elem 2, holds four
    // words. Text fields keep elem 0, which makes number() and set_number() refuse them.
    auto set = [&l](F f, uint16_t at, uint16_t size, uint8_t elem = 0) {
        l.places[static_cast<std::size_t>(f)] = Place{at, size, elem};
    };
    set(F::name, 0, 60);
    set(F::days_rcvd, 60, 1, 1);
    set(F::days_old, 61, 1, 1);
    set(F::max_msgs, 62, 2, 2);
    set(F::option_bits, 64, 1, 1);
    set(F::common_bits, 65, 1, 1);
    set(F::read_level, 66, 2, 2);
    set(F::read_flags_on, 68, 4, 1);
    set(F::read_flags_off, 72, 4, 1);
    set(F::write_level, 76, 2, 2);
    set(F::write_flags_on, 78, 4, 1);
    set(F::write_flags_off, 82, 4, 1);
    set(F::goto_level, 86, 2, 2);
    set(F::goto_flags_on, 88, 4, 1);
    set(F::sysop_level, 92, 2, 2);
    set(F::sysop_flags_on, 94, 4, 1);
    set(F::sysop_flags_off, 98, 4, 1);
    set(F::sbbs_status, 112, 1, 1);
    set(F::description_source, 114, 1, 1);
    set(F::message_groups, 116, 8, 2);
    set(F::alias_file, 124, 59);      // 124..182
    set(F::area_sysop, 183, 81);      // 183..263
    set(F::reply_board, 264, 2, 2);
    set(F::name_option, 266, 1, 1);
    set(F::echomail_tag_option, 267, 1, 1);
    set(F::min_age, 268, 1, 1);
    set(F::area_status, 269, 1, 1);
    set(F::sbbs_group, 271, 1, 1);
    set(F::reserved_byte, 274, 1, 1);
    set(F::user_names, 275, 1, 1);
    set(F::fe_groups, 276, 40, 1);
    set(F::start_number, 532, 2, 2);
    set(F::ra_type, 534, 1, 1);
    return l;
}

// Offsets and widths differ from the group record: days_rcvd is one byte at 60 there and a word at
// 50 here. Fields an area lacks, such as alias_file and fe_groups, get no place, and code for both
// kinds must allow for that.
constexpr Layout make_area_layout() {
    Layout l{AreaSetRecord::kSize, 9, {}};
    auto set = [&l](F f, uint16_t at, uint16_t size, uint8_t elem = 0) {
        l.places[static_cast<std::size_t>(f)] = Place{at, size, elem};
    };
    set(F::name, 0, 50);
    set(F::days_rcvd, 50, 2, 2);
    set(F::days_old, 52, 2, 2);
    set(F::max_msgs, 54, 2, 2);
    set(F::option_bits, 56, 1, 1);
    set(F::common_bits, 57, 1, 1);
    set(F::read_level, 58, 2, 2);
    set(F::read_flags_on, 60, 4, 1);
    set(F::read_flags_off, 64, 4, 1);
    set(F::write_level, 68, 2, 2);
    set(F::write_flags_on, 70, 4, 1);
    set(F::write_flags_off, 74, 4, 1);
    set(F::sysop_level, 84, 2, 2);
    set(F::sysop_flags_on, 86, 4, 1);
    set(F::sysop_flags_off, 90, 4, 1);
    set(F::sbbs_status, 104, 1, 1);
    set(F::description_source, 105, 1, 1);
    set(F::message_groups, 106, 8, 2);
    set(F::name_option, 114, 1, 1);
    set(F::area_sysop, 116, 76);      // 116..191
    set(F::reply_board, 192, 2, 2);
    set(F::echomail_tag_option, 194, 1, 1);
    set(F::min_age, 254, 1, 1);
    set(F::sbbs_group, 255, 1, 1);
    set(F::area_status, 256, 1, 1);
    set(F::reserved_byte, 259, 1, 1);
    set(F::user_names, 260, 1, 1);
    set(F::start_number, 302, 2, 2);
    set(F::ra_type, 304, 1, 1);
    return l;
}

}  // namespace

const Layout kGroupLayout = make_group_layout();
const Layout kAreaLayout = make_area_layout();

// An offset outside the buffer reads as 0.
uint8_t get_u8(const uint8_t* buf, std::size_t size, std::size_t at) {
    return at < size ? buf[at] : 0;
}
// Words are stored low byte first: the bytes 0x34, 0x12 give 0x1234.
uint16_t get_u16(const uint8_t* buf, std::size_t size, std::size_t at) {
    return static_cast<uint16_t>(get_u8(buf, size, at) | get_u8(buf, size, at + 1) << 8);
}
// A write outside the buffer is dropped, and the caller is not told.
void put_u8(uint8_t* buf, std::size_t size, std::size_t at, uint8_t v) {
    if (at < size) buf[at] = v;
}
// Each half has its own bounds check, so a word that straddles the end of the buffer stores its
// low byte alone.
void put_u16(uint8_t* buf, std::size_t size, std::size_t at, uint16_t v) {
    put_u8(buf, size, at, static_cast<uint8_t>(v & 0xFF));
    put_u8(buf, size, at + 1, static_cast<uint8_t>(v >> 8));
}

// ---- SetView -----------------------------------------------------------

unsigned SetView::number(F f, std::size_t index) const {
    const Place& p = (*l_)[f];
    // index counts elements, not bytes. For a field of size 8 and elem 2, index 3 passes because 4
    // * 2 is 8, and index 4 gives 0.
    if (p.elem == 0 || (index + 1) * p.elem > p.size) return 0;
    const std::size_t at = p.at + index * p.elem;
    return p.elem == 1 ? get_u8(b_, size_, at) : get_u16(b_, size_, at);
}

// A value too large for the field wraps instead of being limited: 300 in a one-byte field is
// stored as 44. A caller that needs a limit must apply it before the call.
void SetView::set_number(F f, unsigned long v, std::size_t index) {
    const Place& p = (*l_)[f];
    if (p.elem == 0 || (index + 1) * p.elem > p.size) return;
    const std::size_t at = p.at + index * p.elem;
    if (p.elem == 1)
        put_u8(b_, size_, at, static_cast<uint8_t>(v % 256));
    else
        put_u16(b_, size_, at, static_cast<uint16_t>(v % 65536));
}

// Here index counts bytes whatever elem says, so flag masks and raw byte fields can be read one
// byte at a time.
uint8_t SetView::byte(F f, std::size_t index) const {
    const Place& p = (*l_)[f];
    return index < p.size ? get_u8(b_, size_, p.at + index) : 0;
}

// An index beyond the field is ignored, so a write cannot land in the next field.
void SetView::set_byte(F f, uint8_t v, std::size_t index) {
    const Place& p = (*l_)[f];
    if (index < p.size) put_u8(b_, size_, p.at + index, v);
}

std::string SetView::text(F f) const {
    const Place& p = (*l_)[f];
    // The offset is tested before size_ - p.at is formed, because that unsigned difference would
    // wrap to a huge length.
    if (p.size == 0 || p.at >= size_) return {};
    return ui::field_text(b_ + p.at, std::min<std::size_t>(p.size, size_ - p.at));
}

// put_field_text is given the smaller of the field's size and what is left of the buffer as its
// limit.
void SetView::set_text(F f, const std::string& s) {
    const Place& p = (*l_)[f];
    if (p.size == 0 || p.at >= size_) return;
    ui::put_field_text(b_ + p.at, std::min<std::size_t>(p.size, size_ - p.at), s);
}

// Zeroes the field's full size in bytes, so numbers, masks and text are all covered.
void SetView::clear(F f) {
    const Place& p = (*l_)[f];
    for (std::size_t i = 0; i < p.size; ++i) put_u8(b_, size_, p.at + i, 0);
}

void SetView::clear_all() { std::memset(b_, 0, size_); }

// ---- Globals -----------------------------------------------------------

uint32_t set_records_start = 0;
// File offset that belongs to the record in current_group or current_area. run_set_list sets it
// and write_current_record writes there, so position and record must change together.
uint32_t set_position = 0;
// Slot number in the top row, counted from 1, while list_row counts from 0. With list_top 3 and
// list_row 2 the highlighted slot has index 3 - 1 + 2 = 4. Both outlive a call, which lets the
// list reopen where it was.
uint16_t list_top = 1;
uint16_t list_row = 0;
// One working copy for each kind. The list also reads all slots through it while collecting names,
// so unsaved changes do not survive a call to run_set_list.
GroupSetRecord current_group;
AreaSetRecord current_area;

// Returns a view, not a copy: what run_set_editor stores through its view is what
// write_current_record finds through another. Any set_kind other than 0 means an area set.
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
    // This needs a nonzero byte in every place of the name and in the one after it. A group name
    // of 60 characters followed by a zero byte stops the count at 60 and passes; a nonzero byte
    // there makes it 61.
    if (len > name.size) return true;
    const std::string n = r.text(F::name);
    std::string lower = n;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Deleting a set leaves the name "Unused" in its record. Treating that name as damage, in any
    // letter case, makes the next load of the list zero the record.
    if (lower == "unused") return true;
    // An empty name passes, otherwise each zeroed record would be queued for repair again on every
    // load.
    if (!n.empty()) {
        const unsigned char c = static_cast<unsigned char>(n[0]);
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '(' || c == ' ';
        if (!ok) return true;
    }
    if (r.byte(F::description_source) >= 3) return true;
    // Only the two lowest bits may be set, so 3 passes and 4 does not.
    if (r.byte(F::common_bits) >= 4) return true;
    return false;
}

namespace {

// The walk of the store reports damage itself; the list says it in its own
// words instead, so the store's report is silenced around the walk.
void refuse(uint8_t number, cfg::Walk w) {
    // Results other than NoFile are reported as damage, worded for group sets when the section is
    // 8.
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
    // One walk yields both answers: the start of the records if the section exists, or the place
    // to append it if it is missing.
    const cfg::Walk w = cfg::find_section(number, records_start, &append_at);
    if (w == cfg::Walk::Found) return true;
    if (w != cfg::Walk::Missing) {
        refuse(number, w);
        return false;
    }
    if (!cfg::append_section(number, append_at, records_start)) return false;   // the store told why
    // run_set_list takes this as the sign to skip the list and open slot 1 at once.
    appended = true;
    return true;
}

// The list's name table and drawing.
struct SetList {
    static constexpr int kRowWidth = 59;
    // Holds a name for every slot, so moving and scrolling redraw rows without reading the file
    // again.
    std::vector<std::string> names;
    uint32_t record_size = 0;

    // r is the row within the window, and slot list_top - 1 + r is shown there. The highlight
    // follows list_row at the time of the call, so a move must change list_row before it redraws.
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
    // File offset of the highlighted slot. If the records start at 1000 and were 600 bytes each,
    // list_top 2 and list_row 3 would give index 4 and offset 3400.
    uint32_t slot_position() const {
        return set_records_start + static_cast<uint32_t>(list_top - 1 + list_row) * record_size;
    }
    // The highlight moves inside the window first, and the window scrolls only from its top row.
    // On the first slot nothing happens.
    void up() {
        if (list_row > 0) {
            --list_row;
            // This is the row just left; drawing it again removes its highlight.
            draw_row(list_row + 1);
            draw_row(list_row);
        } else if (list_top > 1) {
            --list_top;
            draw_all();
        }
    }
    // Works like up() in the other direction, with kLastTop as the last top slot. Scrolling
    // redraws all rows, since each one then shows another slot.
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

// Returns 1 with the chosen record loaded and set_position pointing at it. It returns 0 when the
// section cannot be used or Esc leaves the list, and the record must then not be edited.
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

    // Both values come from an earlier call, perhaps for the other kind, and are limited here
    // before they serve as a slot index.
    list_top = std::clamp<uint16_t>(list_top, 1, kLastTop);
    list_row = std::min<uint16_t>(list_row, kListRows - 1);

    SetList list;
    list.record_size = l.record_size;
    list.names.resize(cfg::kRecordsPerSection);
    std::vector<cfg::Patch> repairs;
    for (uint32_t slot = 0; slot < cfg::kRecordsPerSection; ++slot) {
        const uint32_t pos = set_records_start + slot * l.record_size;
        // Clearing before each read keeps bytes of the slot before out of this one if the read
        // does not fill the record.
        rec.clear_all();
        cfg::read_bytes(pos, rec.data(), rec.size());
        if (is_damaged(rec)) {
            // A repair zeroes the whole record, not just its name. Repairs are collected during
            // the loop and written in one call after the last slot has been read.
            repairs.push_back(cfg::Patch{pos, std::vector<uint8_t>(l.record_size, 0)});
            rec.clear_all();
        }
        std::string name = rec.text(F::name);
        // The word is only for display: an empty name stays empty in the file.
        list.names[slot] = name.empty() ? "Unused" : name;
    }
    if (!repairs.empty()) cfg::write_patches(repairs);

    // run_set_editor uses this same save area for its form, so the list restores it before
    // returning.
    ui::save_screen(ui::SaveArea::Form);
    ui::hide_cursor();
    ui::draw_window(ui::box_template(65, 17), 7, 8, ui::colour::Frame, ui::colour::NormalBack);
    list.draw_all();

    uint8_t result = 0;
    for (bool done = false; !done;) {
        const Key k = read_key();
        last_key = k.code;
        if (k.is_ext(scan::Up)) {
            list.up();
        } else if (k.is_ext(scan::PgUp)) {
            // Paging is fourteen single steps, which stop at the ends by themselves. From row 5,
            // five steps bring the highlight to row 0 and the other nine scroll the window.
            for (int i = 0; i < 14; ++i) list.up();
        } else if (k.is_ext(scan::Down)) {
            list.down();
        } else if (k.is_ext(scan::PgDn)) {
            for (int i = 0; i < 14; ++i) list.down();
        } else if (k.is_ext(scan::Delete)) {
            // A confirmed delete is written at once and leaving with Esc does not undo it. The
            // record on file becomes zeroes with the name "Unused".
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
            // Esc sends the next list back to the first slot, while Enter keeps the place so that
            // the list reopens on the same set.
            list_row = 0;
            list_top = 1;
            done = true;
        }
    }
    ui::restore_screen(ui::SaveArea::Form);
    // rec served as scratch space and now holds the last slot scanned or a deleted set, so the
    // chosen record has to be read again.
    if (result == 1) {
        rec.clear_all();
        cfg::read_bytes(set_position, rec.data(), rec.size());
    }
    return result;
}

// ---- Flag keys ---------------------------------------------------------

uint8_t read_flag_key() {
    const Key k = read_key();
    last_key = k.code;
    if (!k.extended) {
        const uint8_t c = k.code;
        if (c >= '1' && c <= '6') return static_cast<uint8_t>(27 + (c - '1'));
        if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(1 + (c - 'A'));
        // Both cases of a letter give the same flag: "c" and "C" are 3.
        if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(1 + (c - 'a'));
        return 0;
    }
    if (k.code == scan::ShiftTab || k.code == scan::Up) return kFlagBack;
    // Other extended keys give the same 0 as a plain key that is no flag, and run_flags32 then
    // moves on to the next field.
    return 0;
}

// ---- Set editor frame --------------------------------------------------

bool write_current_record() {
    // Writes the full record, including bytes no form field shows. set_position must come from a
    // run_set_list call for the same set_kind.
    SetView r = current_set();
    return cfg::write_bytes(set_position, r.data(), r.size());
}

namespace {

// What row 25 says when a set is kept under a name the list would clear.
constexpr const char* kNameRule = "Names start with a letter, digit, blank or \"(\" and are not \"Unused\"";

}  // namespace

uint8_t run_set_editor(const Board& board) {
    if (run_set_list() == 0) return 0;
    const uint8_t kind = set_kind == 0 ? 0 : 1;
    SetView rec = current_set();

    ui::Form f = board.build(kind);
    f.frame = ui::double_box_template(77, board.bottom - board.top + 1);
    f.top = board.top;
    f.left = 2;
    f.frame_text = ui::colour::Frame;
    f.frame_back = ui::colour::NormalBack;
    // values and codes need one entry for each field before board.load runs, because the load
    // helpers index them directly by field number.
    f.values.assign(f.fields.size(), std::string());
    f.codes.assign(f.fields.size(), 0);

    // Groups fields work on the shared ui::fe_group_flags rather than on the record, so its bytes
    // are copied out here and back on saving. Area records have no place for them.
    if (kind == 0)
        for (std::size_t i = 0; i < ui::fe_group_flags.size(); ++i)
            ui::fe_group_flags[i] = rec.byte(F::fe_groups, i);
    if (board.load) board.load(f, rec);
    // Runs after board.load, so the letters come from the flags whatever the hook put in these
    // values.
    for (std::size_t i = 0; i < f.fields.size(); ++i)
        if (f.fields[i].kind == ui::Kind::Groups)
            f.values[i] = ui::group_letters(ui::fe_group_flags.data());

    // Stored values wider than their field stay as they are unless typed over.
    for (ui::Field& fd : f.fields) fd.keep_stored = true;
    // The board's hook is copied before f.after_edit is replaced. It runs last, so it finds the
    // group letters already renewed, and its result is passed on.
    auto board_after = f.after_edit;
    f.after_edit = [board_after](ui::Form& form, int i, uint8_t key) {
        const ui::Field& fd = form.fields[static_cast<std::size_t>(i)];
        if (fd.kind == ui::Kind::Groups) {
            form.values[static_cast<std::size_t>(i)] = ui::group_letters(ui::fe_group_flags.data());
            form.draw_value(i, ui::colour::Value, ui::colour::ValueBack);
        }
        return board_after ? board_after(form, i, key) : false;
    };
    // A set is kept only under a name the list keeps when it loads again:
    // the record as it would be written goes through the list's own test.
    f.keep_check = [&board, &rec](ui::Form& form) {
        // The test works on a copy that starts with the record's present bytes, so fields the
        // board does not store keep their values and rec is unchanged if the name is refused.
        std::vector<uint8_t> bytes(rec.data(), rec.data() + rec.size());
        SetView written(bytes.data(), bytes.size(), rec.layout());
        if (board.store) board.store(form, written);
        // The result is the index of the field at fault, or -1 when there is none.
        if (!is_damaged(written)) return -1;
        form.notice = kNameRule;
        return 0;   // the name is field 1 of every board
    };

    ui::save_screen(ui::SaveArea::Form);
    ui::draw_form(f);
    ui::show_cursor();
    f.current = 0;
    const uint8_t exit_code = ui::run_form(f);
    ui::restore_screen(ui::SaveArea::Form);
    ui::hide_cursor();

    // Only exit code 1 changes the record and the file. After any other code rec still holds what
    // the list read.
    if (exit_code == 1) {
        if (board.store) board.store(f, rec);
        if (kind == 0)
            for (std::size_t i = 0; i < ui::fe_group_flags.size(); ++i)
                rec.set_byte(F::fe_groups, ui::fe_group_flags[i], i);
        write_current_record();
    }
    return exit_code;
}

// ---- Helpers for the board tables --------------------------------------

std::string flag_set_text(uint8_t on, uint8_t off) {
    // Bit 0 comes first: on = 5 and off = 2 give "XOX-----". A bit set in both masks shows as "X",
    // so saving the text again keeps it only in on.
    std::string s(8, '-');
    for (int i = 0; i < 8; ++i) {
        const auto bit = static_cast<uint8_t>(1u << i);
        if (on & bit)
            s[static_cast<std::size_t>(i)] = 'X';
        else if (off & bit)
            s[static_cast<std::size_t>(i)] = 'O';
    }
    return s;
}

// Reverses flag_set_text: "XO------" gives on = 1 and off = 2. Other characters and missing places
// leave the bit clear in both masks.
void flag_set_bits(const std::string& v, uint8_t& on, uint8_t& off) {
    on = 0;
    off = 0;
    for (std::size_t i = 0; i < 8 && i < v.size(); ++i) {
        const auto bit = static_cast<uint8_t>(1u << i);
        if (v[i] == 'X') on = static_cast<uint8_t>(on | bit);
        if (v[i] == 'O') off = static_cast<uint8_t>(off | bit);
    }
}

// p.field is the first of four neighbouring form fields, one for each mask byte. A field inserted
// between them would shift the later sets.
void load_flag_sets(ui::Form& f, FlagFields flags, const SetView& r) {
    for (const FlagField& p : flags)
        for (std::size_t s = 0; s < 4; ++s)
            f.values[static_cast<std::size_t>(p.field) + s] = flag_set_text(r.byte(p.on, s), r.byte(p.off, s));
}

// The mask bytes are rebuilt from the text alone, so a dash clears the bit in both masks.
void store_flag_sets(const ui::Form& f, FlagFields flags, SetView& r) {
    for (const FlagField& p : flags) {
        r.clear(p.on);
        r.clear(p.off);
        for (std::size_t s = 0; s < 4; ++s) {
            uint8_t b_on = 0, b_off = 0;
            flag_set_bits(f.values[static_cast<std::size_t>(p.field) + s], b_on, b_off);
            r.set_byte(p.on, b_on, s);
            r.set_byte(p.off, b_off, s);
        }
    }
}

// The index at which the first of these fields lands is the one a FlagField entry must name for
// load_flag_sets and store_flag_sets.
void add_flag_sets(std::vector<ui::Field>& fields, const FlagSetBlock& block) {
    static const char* const kLabels[4] = {"A-Flag :", "B-Flag :", "C-Flag :", "D-Flag :"};
    for (int s = 0; s < 4; ++s)
        fields.push_back(flag_set_field(kLabels[s], block.row + s, block.col, block.help[s]));
}

// Flag k is bit k % 8 of byte k / 8, so flag 10, "K", is bit 2 of byte 1. A bit set in both masks
// counts as off, because that test comes last. Passing F::count as off means there is no off mask.
FlagStates flag_states(const SetView& r, F on, F off) {
    FlagStates s{};
    for (std::size_t k = 0; k < 32; ++k) {
        const auto bit = static_cast<uint8_t>(1u << (k % 8));
        if (r.byte(on, k / 8) & bit) s[k] = 1;
        if (off != F::count && (r.byte(off, k / 8) & bit)) s[k] = 2;
    }
    return s;
}

// The masks are cleared first because the loop only adds bits. Without an off mask, state 2
// selects F::count and is stored as nothing, the same as state 0.
void store_flag_states(const FlagStates& s, SetView& r, F on, F off) {
    r.clear(on);
    if (off != F::count) r.clear(off);
    for (std::size_t k = 0; k < 32; ++k) {
        const auto bit = static_cast<uint8_t>(1u << (k % 8));
        const F target = s[k] == 1 ? on : (s[k] == 2 ? off : F::count);
        if (target == F::count) continue;
        r.set_byte(target, static_cast<uint8_t>(r.byte(target, k / 8) | bit), k / 8);
    }
}

// States 1 and 2 give the same character; draw_flags32 tells them apart by colour.
char flag_char(int k, uint8_t state) {
    if (state == 0 || k < 0 || k >= 32) return '-';
    return k < 26 ? static_cast<char>('A' + k) : static_cast<char>('1' + (k - 26));
}

ui::Field text_field(const char* label, int row, int col, int width, const char* help, bool upper) {
    return ui::Field{.label = label, .row = row, .col = col, .width = width, .kind = ui::Kind::Text,
                     .allowed = ui::chars::Any,
                     .options = static_cast<uint8_t>(ui::opt::AnyChar | (upper ? ui::opt::Upper : 0)),
                     .help = help};
}

// max should fit the record field the value goes to, because set_number wraps larger values
// instead of refusing them.
ui::Field number_field(const char* label, int row, int col, int width, long max, const char* help) {
    return ui::Field{.label = label, .row = row, .col = col, .width = width, .kind = ui::Kind::Number,
                     .allowed = ui::chars::Digits,
                     .options = static_cast<uint8_t>(ui::opt::Upper | ui::opt::NoBlanks),
                     .help = help, .max = max};
}

ui::Field yes_no_field(const char* label, int row, int col, const char* help) {
    return ui::Field{.label = label, .row = row, .col = col, .width = 1, .kind = ui::Kind::YesNo,
                     .help = help, .required = true};
}

// The vector is moved in, but it holds plain pointers, so the choice texts must live as long as
// the field.
ui::Field option_field(const char* label, int row, int col, int width,
                       std::vector<const char*> choices, const char* help) {
    return ui::Field{.label = label, .row = row, .col = col, .width = width, .kind = ui::Kind::Option,
                     .help = help, .choices = std::move(choices)};
}

// Eight columns, one for each character flag_set_text produces.
ui::Field flag_set_field(const char* label, int row, int col, const char* help) {
    return ui::Field{.label = label, .row = row, .col = col, .width = 8, .kind = ui::Kind::FlagSet,
                     .help = help};
}

// run_set_editor fills this field from the shared group flags and saves them itself, so a board
// need not load or store it.
ui::Field groups_field(const char* label, int row, int col, int width, const char* help) {
    return ui::Field{.label = label, .row = row, .col = col, .width = width, .kind = ui::Kind::Groups,
                     .help = help};
}

// index picks one element of a number array, such as one word of message_groups. A field with no
// place in the layout shows as 0.
void load_number(ui::Form& f, int i, const SetView& r, F fld, std::size_t index) {
    f.values[static_cast<std::size_t>(i)] = std::to_string(r.number(fld, index));
}

void store_number(const ui::Form& f, int i, SetView& r, F fld, std::size_t index) {
    r.set_number(fld, ui::decimal_value(f.values[static_cast<std::size_t>(i)]), index);
}

// Takes the first byte of the field only, whatever its width.
void load_code(ui::Form& f, int i, const SetView& r, F fld) {
    f.codes[static_cast<std::size_t>(i)] = r.byte(fld);
}

void store_code(const ui::Form& f, int i, SetView& r, F fld) {
    r.set_byte(fld, static_cast<uint8_t>(f.codes[static_cast<std::size_t>(i)] & 0xFF));
}

// bit is a mask, not a bit number: 4 tests the third bit.
void load_bit(ui::Form& f, int i, const SetView& r, F fld, uint8_t bit) {
    f.values[static_cast<std::size_t>(i)] = ui::yes_no((r.byte(fld) & bit) != 0);
}

void load_bits(ui::Form& f, const SetView& r, F fld, BitFields bits) {
    for (const auto& [i, bit] : bits) load_bit(f, i, r, fld, bit);
}

// Returns just the bits of the listed fields. A caller that stores the result must merge in any
// other bits of the same byte it wants to keep.
uint8_t yes_bits(const ui::Form& f, BitFields bits) {
    uint8_t sum = 0;
    for (const auto& [i, bit] : bits)
        if (ui::is_yes(f.values[static_cast<std::size_t>(i)])) sum = static_cast<uint8_t>(sum | bit);
    return sum;
}

}  // namespace sets

// ---- The chooser -------------------------------------------------------

uint8_t choose_set_kind() {
    // The blanks pad all three texts to 16 characters, which keeps the highlight bar the same
    // width on every row.
    static const char* const kItems[3] = {"General settings", " Group settings ", " Area settings  "};
    ui::save_screen(ui::SaveArea::Form);
    ui::hide_cursor();
    ui::draw_window(ui::box_template(20, 5), 11, 25, ui::colour::Frame, ui::colour::NormalBack);
    int cur = 0;
    auto draw = [&cur]() {
        for (int i = 0; i < 3; ++i) {
            const bool c = i == cur;
            ui::put_label(12 + i, 27, c ? ui::colour::PickText : ui::colour::Value,
                          c ? ui::colour::PickBack : ui::colour::ValueBack, kItems[i]);
        }
    };
    // 4 is returned on Esc and lies outside the item numbers 0 to 2. An item number is not a
    // set_kind value: "Group settings" is 1 here, while set_kind is 0 for group sets.
    uint8_t result = 4;
    for (;;) {
        draw();
        const Key k = read_key();
        last_key = k.code;
        if (k.is_ext(scan::Up)) {
            // Adding 2 steps back by one modulo 3 without going negative: 0 becomes 2.
            cur = (cur + 2) % 3;
        } else if (k.is_ext(scan::Down)) {
            cur = (cur + 1) % 3;
        } else if (k.is(keys::Enter)) {
            result = static_cast<uint8_t>(cur);
            break;
        } else if (k.is(keys::Esc)) {
            break;
        }
    }
    ui::restore_screen(ui::SaveArea::Form);
    return result;
}

}  // namespace mx

// ---- 32-flag fields ----------------------------------------------------

namespace mx::sets {

// The Custom kind is what the hooks of use_flags32 look for when they claim a field.
ui::Field flags32_field(const char* label, int row, int col, int area, const char* help) {
    return ui::Field{.label = label, .row = row, .col = col, .width = area, .kind = ui::Kind::Custom,
                     .help = help};
}

// States above 2 are written as "2", so the buffer holds just the three characters the other
// functions know.
std::string flags32_buffer(const FlagStates& s) {
    std::string b(32, '0');
    for (std::size_t k = 0; k < 32; ++k) b[k] = static_cast<char>('0' + std::min<uint8_t>(s[k], 2));
    return b;
}

FlagStates flags32_states(const std::string& buffer) {
    FlagStates s{};
    for (std::size_t k = 0; k < 32 && k < buffer.size(); ++k)
        s[k] = buffer[k] == '1' ? 1 : (buffer[k] == '2' ? 2 : 0);
    return s;
}

// Decodes the form's value on each call, so a caller changes the buffer first and then draws.
void draw_flags32(const ui::Form& f, int i, uint8_t text, uint8_t back, FlagMode mode) {
    const int row = f.value_row(i), col = f.value_col(i);
    ui::set_colours(text, back);
    ui::clear_cells(row, col, f.fields[static_cast<std::size_t>(i)].width);
    const FlagStates s = flags32_states(f.values[static_cast<std::size_t>(i)]);
    for (int k = 0; k < 32; ++k) {
        const uint8_t st = s[static_cast<std::size_t>(k)];
        const bool off = st == 2 && mode == FlagMode::ThreeStates;
        ui::put_text_at(row, col + k, off ? ui::colour::NormalText : text,
                        off ? ui::colour::NormalBack : back, std::string(1, flag_char(k, st)));
    }
}

uint8_t run_flags32(ui::Form& f, int i, FlagMode mode) {
    CellScreen& s = screen();
    const bool was_shown = s.cursor_visible;
    ui::hide_cursor();
    // With TwoStates nothing is redrawn on entry, so the field keeps its colours until the first
    // flag key.
    if (mode == FlagMode::ThreeStates) draw_flags32(f, i, ui::colour::Edit, ui::colour::EditBack, mode);
    // v refers to the form's own value, so each key takes effect at once and leaving the field
    // does not take it back.
    std::string& v = f.values[static_cast<std::size_t>(i)];
    v.resize(32, '0');
    uint8_t result = ui::endkey::Next;
    for (;;) {
        const uint8_t k = read_flag_key();
        if (k >= 1 && k <= 32) {
            char& c = v[k - 1u];
            if (mode == FlagMode::ThreeStates)
                c = c == '0' ? '1' : (c == '1' ? '2' : '0');
            else
                c = c == '0' ? '1' : '0';
            modified_flag = 1;
            draw_flags32(f, i, ui::colour::Edit, ui::colour::EditBack, mode);
            continue;
        }
        result = k == kFlagBack ? ui::endkey::Prev : ui::endkey::Next;
        break;
    }
    s.cursor_visible = was_shown;
    // Overwrites the raw key code, so code that looks at last_key afterwards sees how the field
    // was left.
    last_key = result;
    return result;
}

void use_flags32(ui::Form& f, FlagMode mode) {
    f.custom = [mode](ui::Form& form, int i) { return run_flags32(form, i, mode); };
    // The earlier hook is captured by value before the assignment replaces it. With no earlier
    // hook, fields of other kinds return false.
    f.draw = [mode, other = f.draw](const ui::Form& form, int i, uint8_t text, uint8_t back) {
        if (form.fields[static_cast<std::size_t>(i)].kind == ui::Kind::Custom) {
            draw_flags32(form, i, text, back, mode);
            return true;
        }
        return other ? other(form, i, text, back) : false;
    };
}

// Each entry fills one form field with all 32 flags, where load_flag_sets spreads them over four.
void load_flags32(ui::Form& f, FlagFields flags, const SetView& r) {
    for (const FlagField& p : flags)
        f.values[static_cast<std::size_t>(p.field)] = flags32_buffer(flag_states(r, p.on, p.off));
}

// Rewrites the masks of each entry completely from the field's text, so flags shown as "0" lose
// their bits.
void store_flags32(const ui::Form& f, FlagFields flags, SetView& r) {
    for (const FlagField& p : flags)
        store_flag_states(flags32_states(f.values[static_cast<std::size_t>(p.field)]), r, p.on, p.off);
}

void draw_in_area(const ui::Form& f, int i, int area, int shown, uint8_t text, uint8_t back) {
    const std::string& v = f.values[static_cast<std::size_t>(i)];
    // Clearing the area first keeps a shorter text from leaving the end of a longer one on screen.
    ui::set_colours(text, back);
    ui::clear_cells(f.value_row(i), f.value_col(i), area);
    ui::put_text_at(f.value_row(i), f.value_col(i), text, back,
                    v.substr(0, std::min(v.size(), static_cast<std::size_t>(shown))));
}

}  // namespace mx::sets
