// Area-list definitions: the 255 records of section 7 of MENDRIX.CFG, the
// list they are picked from, and the template help boxes of MENDRIX.HLP on
// the screen (the file is read by editors/help_file.h).
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace mx {

// One area-list definition as stored: 1006 bytes, little-endian, reached
// only through the accessors below (every one stays inside the record).
class AreaListRecord {
public:
    static constexpr std::size_t kSize = 1006;

    // NUL-terminated text fields: offset and size in the record.
    struct Text {
        std::size_t at, size;
    };
    static constexpr Text kComment{0, 60};
    static constexpr Text kPath{60, 60};
    static constexpr Text kHeaderFile{120, 60};
    static constexpr Text kFooterFile{180, 60};
    static constexpr Text kListFormat{240, 80};
    static constexpr Text kGroupFile{320, 60};
    static constexpr Text kGroupText{380, 60};

    static constexpr std::size_t kIncludeFlagsAt = 440;
    static constexpr std::size_t kSecurityAt = 442;   // four 16-bit values
    static constexpr std::size_t kListSortAt = 450;
    static constexpr std::size_t kGroupsAt = 451;
    static constexpr std::size_t kGroupsSize = 40;

    // Security values in record order.
    enum Security { MinRead = 0, MinWrite = 1, MaxRead = 2, MaxWrite = 3 };

    std::array<uint8_t, kSize> bytes{};

    void clear() { bytes.fill(0); }

    // The text up to its NUL (or the whole field when it has none).
    std::string text(Text f) const;
    // At most size-1 characters, NULs to the end of the field.
    void set_text(Text f, const std::string& s);
    // The text and its NUL; the bytes after the NUL keep what was there
    // (how the form writes a definition back).
    void copy_text(Text f, const std::string& s);

    uint16_t include_flags() const { return u16(kIncludeFlagsAt); }
    void set_include_flags(uint16_t v) { set_u16(kIncludeFlagsAt, v); }
    uint16_t security(Security s) const { return u16(kSecurityAt + 2 * static_cast<std::size_t>(s)); }
    void set_security(Security s, uint16_t v) {
        set_u16(kSecurityAt + 2 * static_cast<std::size_t>(s), v);
    }
    uint8_t list_sort() const { return bytes[kListSortAt]; }
    void set_list_sort(uint8_t v) { bytes[kListSortAt] = v; }
    // The 40 group bytes (A..Z in the first 26, the rest carried).
    std::array<uint8_t, kGroupsSize> include_groups() const;
    void set_include_groups(const std::array<uint8_t, kGroupsSize>& g);

private:
    uint16_t u16(std::size_t at) const;
    void set_u16(std::size_t at, uint16_t v);
};

// Bits of include_flags.
namespace list_flag {
inline constexpr uint16_t PassThrough = 0x001, Passive = 0x002, Local = 0x004, Squish = 0x008,
                          Jam = 0x010, Sdm = 0x020, Qbbs = 0x040, ZoneInfo = 0x080,
                          PointInfo = 0x100, IncludePoints = 0x200, Creation = 0x400;
}

// File position of record 0 of section 7 and of the record being edited.
extern uint32_t area_list_start;
extern uint32_t area_list_position;
// The record picked from the list and edited by the form.
extern AreaListRecord area_list_record;

// Loads and tidies the list and lets the operator pick (Enter), delete (Del)
// or leave (Esc/F10).  1: a record was picked (in area_list_record, its place
// in area_list_position); 0: left.  Appends a missing section 7 and then
// picks its record 0 at once.
uint8_t pick_area_list();

// Shows block n of MENDRIX.HLP until a key is pressed; nothing when the
// block is missing or the file cannot be read.  Where there is no such
// file, row 25 says until a key that no MENDRIX.HLP was found and where it
// was looked for.
void show_help_block(int32_t n);

}  // namespace mx
