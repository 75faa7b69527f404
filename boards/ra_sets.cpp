#include "boards/boards.h"

namespace mx {
uint8_t edit_ra_sets() { return 0; }
}  // namespace mx
