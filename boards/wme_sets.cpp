// The WME set editor.
#include "boards/boards.h"

namespace mx {
uint8_t edit_wme_sets() { return 0; }  // placeholder until the WME editor is built
}  // namespace mx
