#include "app/globals.h"

namespace mx {
uint8_t set_kind = 0;
}  // namespace mx
