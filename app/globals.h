// Program-wide state shared by the start-up code, the toolkit and the editors.
#pragma once
#include <cstdint>
#include <string>

namespace mx {

extern uint8_t set_kind;       // 0 group sets, 1 area sets

}  // namespace mx
