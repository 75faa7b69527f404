// The set editor frame: the list, the board's form for the chosen set, and
// the write of that one record.
#pragma once
#include <cstdint>
#include <functional>

#include "forms/binding.h"

namespace mx::sets {

// ---- Set editor frame --------------------------------------------------

struct Board {
    int top = 2, bottom = 23;  // window rows; 77 wide from column 2
    // The form for set_kind (0 group, 1 area): its fields bound to the
    // catalogue, its hooks and options.  Loading and storing the current
    // record follow from the bindings.
    std::function<forms::Bound(uint8_t kind)> build;
};

// List, form, save: 0 list left, 1 set saved, 2 left without saving.
uint8_t run_set_editor(const Board& board);

// Writes the current record of set_kind at the record being edited
// (cfg::store().set_list.position).
bool write_current_record();

}  // namespace mx::sets
