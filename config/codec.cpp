/*
 * Reads and writes the fields of a record as numbers, codes, flags, groups, markers and texts, at
 * the offsets a Place gives. The functions mostly come in pairs of one reader and one writer and
 * keep no state between calls. Apart from mark_saved they do not test whether the field lies
 * inside the record, so place_fits has to be asked first. Whether a value is one the form accepts
 * is for the caller to decide.
 */
#include "config/codec.h"

#include <algorithm>

namespace mx::cfg {

namespace {

std::size_t at_of(const Place& p) { return static_cast<std::size_t>(p.at); }
// A negative offset would turn into a huge one here, so each use tests `off_at` first.
std::size_t off_of(const Place& p) { return static_cast<std::size_t>(p.off_at); }
// Size 1 gives 0xFF and size 2 gives 0xFFFF. Four bytes need their own case, as shifting a 32-bit
// number by 32 is undefined.
uint32_t field_mask(uint16_t size) { return size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

// The format marker's two bytes once the program has saved the file.
constexpr uint8_t kMarker[2] = {1, 20};

}  // namespace

// Both halves must fit when there is a second one; a negative `off_at` means there is none.
bool place_fits(const Place& p, std::size_t size) {
    return p.held() && at_of(p) + p.size <= size && (p.off_at < 0 || off_of(p) + p.size <= size);
}

uint32_t number_of(const Place& p, ConstBytes rec) { return get_uint(rec, at_of(p), p.size); }
// A number too wide for the field loses its upper bits: 300 in one byte is stored as 44.
void put_number(const Place& p, MutBytes rec, uint32_t v) { put_uint(rec, at_of(p), p.size, v & field_mask(p.size)); }

bool yes_of(const Entry& e, const Place& p, ConstBytes rec) {
    if (e.kind == Kind::Bit) return (get_uint(rec, at_of(p), p.size) & e.mask) != 0;
    return get_u8(rec, at_of(p)) != 0;
}

void put_yes(const Entry& e, const Place& p, MutBytes rec, bool yes) {
    if (e.kind != Kind::Bit) {
        put_u8(rec, at_of(p), yes ? 1 : 0);
        return;
    }
    // The neighbouring bits are kept: with mask 0x04, yes turns 0x13 into 0x17 and no turns it
    // back.
    uint32_t bits = get_uint(rec, at_of(p), p.size) & ~e.mask;
    if (yes) bits |= e.mask;
    put_uint(rec, at_of(p), p.size, bits & field_mask(p.size));
}

uint8_t code_of(const Place& p, ConstBytes rec) { return get_u8(rec, at_of(p)); }
void put_code(const Place& p, MutBytes rec, uint8_t code) { put_u8(rec, at_of(p), code); }

uint8_t letter_of(const Place& p, ConstBytes rec) { return get_u8(rec, at_of(p)); }
void put_letter(const Place& p, MutBytes rec, uint8_t c) { put_u8(rec, at_of(p), c); }

// Places 0 to 25 are A to Z, 26 to 31 are 1 to 6.
char flag_char(int k) { return k < 26 ? static_cast<char>('A' + k) : static_cast<char>('1' + (k - 26)); }

Flags flags_of(const Entry& e, const Place& p, ConstBytes rec) {
    Flags f;
    f.on = get_u32(rec, at_of(p));
    if (e.kind == Kind::FlagSets && p.off_at >= 0) f.off = get_u32(rec, off_of(p));
    return f;
}

void put_flags(const Entry& e, const Place& p, MutBytes rec, Flags f, bool keep_off) {
    put_u32(rec, at_of(p), f.on);
    // With `keep_off` the refused half stays as stored.
    if (e.kind == Kind::FlagSets && p.off_at >= 0 && !keep_off) put_u32(rec, off_of(p), f.off);
}

void put_flag_set(const Place& p, MutBytes rec, unsigned set, uint8_t on, uint8_t off) {
    put_u8(rec, at_of(p) + set, on);
    if (p.off_at >= 0) put_u8(rec, off_of(p) + set, off);
}

std::array<uint8_t, kGroupBytes> groups_of(const Place& p, ConstBytes rec) {
    std::array<uint8_t, kGroupBytes> g{};
    const ConstBytes f = field(rec, at_of(p), kGroupBytes);
    std::copy(f.begin(), f.end(), g.begin());
    return g;
}

void put_groups(const Place& p, MutBytes rec, std::span<const uint8_t> chosen) {
    const MutBytes f = field(rec, at_of(p), kGroupBytes);
    // A shorter `chosen` leaves the remaining group bytes unchanged; extra ones are ignored.
    std::copy_n(chosen.begin(), std::min(f.size(), chosen.size()), f.begin());
}

uint32_t users_of(const Place& p, ConstBytes rec) { return get_u32(rec, at_of(p)); }

void put_users(const Entry& e, const Place& p, MutBytes rec, uint32_t users) {
    put_u32(rec, at_of(p), (get_u32(rec, at_of(p)) & ~e.mask) | (users & e.mask));
}

std::optional<bool> marker_of(const Place& p, ConstBytes rec) {
    const uint8_t a = get_u8(rec, at_of(p)), b = get_u8(rec, at_of(p) + 1);
    if (a == kMarker[0] && b == kMarker[1]) return true;
    if (a == 0 && b == 0) return false;
    // Any other pair is neither state, and the caller has to handle that.
    return std::nullopt;
}

void put_marker(const Place& p, MutBytes rec, bool saved) {
    put_u8(rec, at_of(p), saved ? kMarker[0] : 0);
    put_u8(rec, at_of(p) + 1, saved ? kMarker[1] : 0);
}

void mark_saved(MutBytes section1) {
    static const Entry& marker = entry("file.format_marker");
    // A section too short for the marker is left as it is, without a report.
    if (place_fits(marker.place, section1.size())) put_marker(marker.place, section1, true);
}

std::string text_of(const Place& p, ConstBytes rec, uint16_t bytes) {
    return get_text(rec, at_of(p), bytes ? bytes : p.size);
}

void put_text(const Place& p, MutBytes rec, std::string_view text, TextPut put) {
    // A size in `put` takes the place of the field's own; 0 means the whole field.
    const std::size_t size = put.bytes ? put.bytes : p.size;
    switch (put.store) {
    case TextStore::Padded: put_text(rec, at_of(p), size, text); break;
    case TextStore::Plain: put_plain_text(rec, at_of(p), size, text); break;
    case TextStore::Filled: put_filled_text(rec, at_of(p), size, text); break;
    }
}

// Returns a view into the caller's text, which must outlive it.
std::string_view without_trailing_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace mx::cfg
