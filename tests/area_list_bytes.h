// An area-list record (1006 bytes) seen the way the conversion tool reads
// it, with the offsets written out here on their own, so that the tests
// check the program's catalogue against the stored format rather than
// against itself.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "editors/area_lists.h"

namespace mx::test {

struct ListBytes {
    static constexpr std::size_t kSize = 1006;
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
    static constexpr std::size_t kSecurityAt = 442;  // four 16-bit values
    static constexpr std::size_t kListSortAt = 450;
    static constexpr std::size_t kGroupsAt = 451;  // 40 bytes
    enum Security { MinRead = 0, MinWrite = 1, MaxRead = 2, MaxWrite = 3 };

    std::array<uint8_t, kSize> bytes{};

    ListBytes() = default;
    explicit ListBytes(const AreaListRecord& r) : bytes(r.bytes) {}

    std::string text(Text f) const {
        std::size_t n = 0;
        while (n < f.size && bytes[f.at + n]) ++n;
        return std::string(reinterpret_cast<const char*>(&bytes[f.at]), n);
    }
    // At most size-1 characters, NULs to the end of the field.
    void set_text(Text f, const std::string& s) {
        const std::size_t n = std::min(s.size(), f.size - 1);
        for (std::size_t i = 0; i < f.size; ++i) bytes[f.at + i] = i < n ? static_cast<uint8_t>(s[i]) : 0;
    }
    uint16_t u16(std::size_t at) const { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
    void set_u16(std::size_t at, uint16_t v) {
        bytes[at] = static_cast<uint8_t>(v & 0xFF);
        bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    uint16_t include_flags() const { return u16(kIncludeFlagsAt); }
    void set_include_flags(uint16_t v) { set_u16(kIncludeFlagsAt, v); }
    uint16_t security(Security s) const { return u16(kSecurityAt + 2 * static_cast<std::size_t>(s)); }
    void set_security(Security s, uint16_t v) { set_u16(kSecurityAt + 2 * static_cast<std::size_t>(s), v); }
    uint8_t list_sort() const { return bytes[kListSortAt]; }
    void set_list_sort(uint8_t v) { bytes[kListSortAt] = v; }
    std::array<uint8_t, 40> include_groups() const {
        std::array<uint8_t, 40> g{};
        std::copy_n(bytes.begin() + kGroupsAt, g.size(), g.begin());
        return g;
    }
};

// Bits of include_flags.
namespace list_flag {
inline constexpr uint16_t PassThrough = 0x001, Passive = 0x002, Local = 0x004, Squish = 0x008, Jam = 0x010, Sdm = 0x020,
                          Qbbs = 0x040, ZoneInfo = 0x080, PointInfo = 0x100, IncludePoints = 0x200, Creation = 0x400;
}

}  // namespace mx::test
