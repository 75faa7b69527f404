// The set list: the 255 sets of the current kind, tidied when loaded, from
// which the operator picks, deletes or leaves; and the current record of
// each kind with its place in the file.
#pragma once
#include <cstdint>

#include "boards/set_records.h"
#include "config/bytes.h"
#include "config/catalogue.h"

namespace mx::sets {

// ---- The framework's state --------------------------------------------
// Where the section's records start, the record being edited, where the
// list was left and the current record of each kind are the store's
// (cfg::store().set_list).

// The current record of set_kind and its kind.
cfg::MutBytes current_set();
const cfg::RecordKind& current_kind();

inline constexpr uint16_t kListRows = 15;
inline constexpr uint16_t kLastTop = 241;  // 255 - 14

// ---- The set list ------------------------------------------------------

// Finds (or appends) the section of set_kind, tidies it and runs the list.
// 1: a slot was chosen (current record and set_position hold it), 0: left
// with Esc, or the file cannot be used (a message was shown).
uint8_t run_set_list();

}  // namespace mx::sets
