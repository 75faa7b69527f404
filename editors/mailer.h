// The mailer folder form's list of special boards (section 6); the user
// names it offers come from editors/mailer_users.h.
#pragma once
#include <cstdint>

namespace mx {

// Position in the special-board list: number (from 1) of the record on the
// first row and the highlighted row (0 to 14).  Reset whenever the list is left.
extern uint16_t board_list_top;
extern uint16_t board_list_row;

// The special-board list over the section 6 records.
void edit_special_boards();

}  // namespace mx
