/*
 * Maps one set of field names onto two record formats, so that the same accessor calls work on a
 * group set or an area set. Each format has a table giving a field's offset, size and element
 * width; SetView looks the field up there and then goes through the bounds-checked byte helpers or
 * the form's text routines. A field that a format lacks has an empty place: reading it gives 0 or
 * an empty text, and writing it does nothing.
 */
#include "boards/set_records.h"

#include <algorithm>
#include <cstring>

#include "ui/form.h"

namespace mx::sets {

namespace {

// Offsets and sizes are in bytes and describe the stored record, so changing one misreads existing
// files. An element width of 1 or 2 makes a field numeric; the texts leave it at 0, which makes
// number and set_number refuse them.
constexpr Layout make_group_layout() {
    Layout l{GroupSetRecord::kSize, 8, {}};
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

// The area format has its own offsets and widths: days_rcvd is a word here but a byte in a group
// set. The alias file, the goto fields and the FastEcho groups have no place.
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

uint8_t get_u8(const uint8_t* buf, std::size_t size, std::size_t at) {
    return at < size ? buf[at] : 0;
}
// Low byte first: 0x2C followed by 0x01 gives 300. If only the first byte lies inside the buffer,
// the high half reads as 0.
uint16_t get_u16(const uint8_t* buf, std::size_t size, std::size_t at) {
    return static_cast<uint16_t>(get_u8(buf, size, at) | get_u8(buf, size, at + 1) << 8);
}
void put_u8(uint8_t* buf, std::size_t size, std::size_t at, uint8_t v) {
    if (at < size) buf[at] = v;
}
// Each half is checked separately, so a word starting on the last byte stores just its low half.
void put_u16(uint8_t* buf, std::size_t size, std::size_t at, uint16_t v) {
    put_u8(buf, size, at, static_cast<uint8_t>(v & 0xFF));
    put_u8(buf, size, at + 1, static_cast<uint8_t>(v >> 8));
}

// ---- SetView -----------------------------------------------------------

unsigned SetView::number(F f, std::size_t index) const {
    const Place& p = (*l_)[f];
    // The whole element must fit in the field. message_groups has 8 bytes of 2-byte elements:
    // index 3 ends at byte 8 and is read, index 4 would need 10 and gives 0.
    if (p.elem == 0 || (index + 1) * p.elem > p.size) return 0;
    const std::size_t at = p.at + index * p.elem;
    return p.elem == 1 ? get_u8(b_, size_, at) : get_u16(b_, size_, at);
}

void SetView::set_number(F f, unsigned long v, std::size_t index) {
    const Place& p = (*l_)[f];
    if (p.elem == 0 || (index + 1) * p.elem > p.size) return;
    const std::size_t at = p.at + index * p.elem;
    // Values too large for the element wrap instead of being capped: 300 put into a one-byte field
    // is stored as 44.
    if (p.elem == 1)
        put_u8(b_, size_, at, static_cast<uint8_t>(v % 256));
    else
        put_u16(b_, size_, at, static_cast<uint16_t>(v % 65536));
}

// Ignores the element width and counts raw bytes, so index 1 of a word field is its high byte and
// text fields can be read too.
uint8_t SetView::byte(F f, std::size_t index) const {
    const Place& p = (*l_)[f];
    return index < p.size ? get_u8(b_, size_, p.at + index) : 0;
}

void SetView::set_byte(F f, uint8_t v, std::size_t index) {
    const Place& p = (*l_)[f];
    if (index < p.size) put_u8(b_, size_, p.at + index, v);
}

std::string SetView::text(F f) const {
    const Place& p = (*l_)[f];
    // The offset test must come first, since size_ - p.at would wrap around for a field starting
    // past the end of the buffer. A field that starts inside but runs over is cut to the bytes
    // present.
    if (p.size == 0 || p.at >= size_) return {};
    return ui::field_text(b_ + p.at, std::min<std::size_t>(p.size, size_ - p.at));
}

void SetView::set_text(F f, const std::string& s) {
    const Place& p = (*l_)[f];
    if (p.size == 0 || p.at >= size_) return;
    ui::put_field_text(b_ + p.at, std::min<std::size_t>(p.size, size_ - p.at), s);
}

void SetView::clear(F f) {
    const Place& p = (*l_)[f];
    // Clears the full field whatever its element width.
    for (std::size_t i = 0; i < p.size; ++i) put_u8(b_, size_, p.at + i, 0);
}

// Also zeroes the bytes that no field of the layout covers, unlike clearing field by field.
void SetView::clear_all() { std::memset(b_, 0, size_); }

}  // namespace mx::sets
