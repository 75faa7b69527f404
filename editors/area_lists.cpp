#include "editors/editors.h"

namespace mx {
// Placeholder until the form is built: does nothing.
uint8_t edit_area_lists() { return 0; }
}  // namespace mx
