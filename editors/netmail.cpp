#include "editors/editors.h"

namespace mx {
// Placeholder until the form is built: does nothing.
uint8_t edit_netmail_reports() { return 0; }
}  // namespace mx
