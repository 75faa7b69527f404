// The SuperBBS set editor.
#include "boards/boards.h"

namespace mx {
uint8_t edit_sbbs_sets() { return 0; }  // placeholder until the SuperBBS editor is built
}  // namespace mx
