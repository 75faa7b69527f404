// The records of the group sets (section 8, 1554 bytes) and area sets
// (section 9, 430 bytes): their named fields, where each kind holds them,
// and bounds-checked little-endian access to one record of either kind.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace mx::sets {

// ---- Record layouts ----------------------------------------------------

// The named fields of a set record.  Both kinds hold the same fields at
// different places; a few exist in group sets only.
enum class F : uint8_t {
    name,                 // comment (group) / area_tag (area)
    days_rcvd, days_old, max_msgs,
    option_bits, common_bits,
    read_level, read_flags_on, read_flags_off,
    write_level, write_flags_on, write_flags_off,
    goto_level, goto_flags_on,          // group sets only
    sysop_level, sysop_flags_on, sysop_flags_off,
    sbbs_status, description_source,
    message_groups,                     // 4 words
    alias_file,                         // group sets only
    area_sysop, reply_board,
    name_option, echomail_tag_option,
    min_age, area_status, sbbs_group,
    reserved_byte,                      // group 274 / area 259
    user_names,
    fe_groups,                          // group sets only, 40 bytes
    start_number, ra_type,
    count
};

// Place of a field in a record: offset, size in bytes (0: the kind has no
// such field) and, for numbers, the width of one element (1 or 2 bytes).
struct Place {
    uint16_t at = 0;
    uint16_t size = 0;
    uint8_t elem = 0;
};

struct Layout {
    uint32_t record_size;
    uint8_t section;
    std::array<Place, static_cast<std::size_t>(F::count)> places;
    const Place& operator[](F f) const { return places[static_cast<std::size_t>(f)]; }
};

extern const Layout kGroupLayout;   // section 8, 1554 bytes
extern const Layout kAreaLayout;    // section 9, 430 bytes

struct GroupSetRecord {
    static constexpr uint32_t kSize = 1554;
    std::array<uint8_t, kSize> bytes{};
};
struct AreaSetRecord {
    static constexpr uint32_t kSize = 430;
    std::array<uint8_t, kSize> bytes{};
};

// Little-endian access to a byte buffer; reads past the end give 0, writes
// past it are dropped.
uint8_t get_u8(const uint8_t* buf, std::size_t size, std::size_t at);
uint16_t get_u16(const uint8_t* buf, std::size_t size, std::size_t at);
void put_u8(uint8_t* buf, std::size_t size, std::size_t at, uint8_t v);
void put_u16(uint8_t* buf, std::size_t size, std::size_t at, uint16_t v);

// Named access to one record of either kind.  Every access stays inside the
// field and the record whatever the bytes hold; a field the kind lacks reads
// as 0 / "" and ignores writes.
class SetView {
public:
    SetView(uint8_t* bytes, std::size_t size, const Layout& layout)
        : b_(bytes), size_(size), l_(&layout) {}
    explicit SetView(GroupSetRecord& r) : SetView(r.bytes.data(), r.bytes.size(), kGroupLayout) {}
    explicit SetView(AreaSetRecord& r) : SetView(r.bytes.data(), r.bytes.size(), kAreaLayout) {}

    const Layout& layout() const { return *l_; }
    bool is_group() const { return l_ == &kGroupLayout; }
    bool has(F f) const { return (*l_)[f].size != 0; }
    std::size_t size_of(F f) const { return (*l_)[f].size; }

    // Numbers: element `index` of the field, one byte or a 16-bit word.
    unsigned number(F f, std::size_t index = 0) const;
    // Stores v modulo 256 (byte) or 65536 (word).
    void set_number(F f, unsigned long v, std::size_t index = 0);
    // Byte `index` of a field (bit bytes, codes, flag bytes, fe_groups).
    uint8_t byte(F f, std::size_t index = 0) const;
    void set_byte(F f, uint8_t v, std::size_t index = 0);
    // NUL-terminated text inside the field.
    std::string text(F f) const;
    // At most size-1 characters, then NULs to the end of the field.
    void set_text(F f, const std::string& s);
    void clear(F f);
    void clear_all();

    uint8_t* data() { return b_; }
    const uint8_t* data() const { return b_; }
    std::size_t size() const { return size_; }

private:
    uint8_t* b_;
    std::size_t size_;
    const Layout* l_;
};

}  // namespace mx::sets
