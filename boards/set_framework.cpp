#include "boards/boards.h"

namespace mx {
// Placeholders until the board editors are built.
uint8_t choose_set_kind() { return 4; }
uint8_t edit_general_settings() { return 0; }
uint8_t edit_ra_sets() { return 0; }
uint8_t edit_pb_sets() { return 0; }
uint8_t edit_sbbs_sets() { return 0; }
uint8_t edit_wme_sets() { return 0; }
}  // namespace mx
