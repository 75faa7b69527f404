// The set list: the 255 sets of the current kind, tidied when loaded, from
// which the operator picks, deletes or leaves; and the current record of
// each kind with its place in the file.
#pragma once
#include <cstdint>

#include "boards/set_records.h"

namespace mx::sets {

// ---- Globals of the framework ------------------------------------------

extern uint32_t set_records_start;   // first record of the current section
extern uint32_t set_position;        // record being edited
extern uint16_t list_top;            // slot on the first list row, 1..241
extern uint16_t list_row;            // cursor row of the list, 0..14
extern GroupSetRecord current_group;
extern AreaSetRecord current_area;

// The current record of set_kind.
SetView current_set();
const Layout& current_layout();

inline constexpr uint16_t kListRows = 15;
inline constexpr uint16_t kLastTop = 241;   // 255 - 14

// ---- The set list ------------------------------------------------------

// A record the list repairs by zeroing: its name is "Unused" in any case,
// longer than the name field, or starts with something other than a letter,
// digit, '(' or blank; or description_source >= 3; or common_bits >= 4.
bool is_damaged(const SetView& r);

// Finds (or appends) the section of set_kind, tidies it and runs the list.
// 1: a slot was chosen (current record and set_position hold it), 0: left
// with Esc, or the file cannot be used (a message was shown).
uint8_t run_set_list();

}  // namespace mx::sets
