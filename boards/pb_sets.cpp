// The ProBoard set editor.
#include "boards/boards.h"

namespace mx {
uint8_t edit_pb_sets() { return 0; }  // placeholder until the ProBoard editor is built
}  // namespace mx
