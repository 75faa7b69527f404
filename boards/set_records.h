// The records of the group sets (section 8, 1554 bytes) and area sets
// (section 9, 430 bytes).  Their fields are those of the catalogue
// (config/catalogue.h, record kinds cfg::kGroupSets and cfg::kAreaSets);
// the board forms bind to them there.
#pragma once
#include <array>
#include <cstdint>

namespace mx::sets {

struct GroupSetRecord {
    static constexpr uint32_t kSize = 1554;
    std::array<uint8_t, kSize> bytes{};
};
struct AreaSetRecord {
    static constexpr uint32_t kSize = 430;
    std::array<uint8_t, kSize> bytes{};
};

}  // namespace mx::sets
