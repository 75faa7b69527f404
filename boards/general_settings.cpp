#include "boards/boards.h"

namespace mx {
uint8_t edit_general_settings() { return 2; }
}  // namespace mx
