// The set editor frame: the list, the board's form for the chosen set, and
// the write of that one record.
#pragma once
#include <cstdint>
#include <functional>

#include "boards/set_records.h"
#include "ui/form.h"

namespace mx::sets {

// ---- Set editor frame --------------------------------------------------

struct Board {
    int top = 2, bottom = 23;   // window rows; 77 wide from column 2
    // The form for set_kind (0 group, 1 area): fields, hooks, options.
    std::function<ui::Form(uint8_t kind)> build;
    // Current record -> edit buffers (values and codes); the buffers are
    // cleared before.  Groups fields are filled by the frame.
    std::function<void(ui::Form&, const SetView&)> load;
    // Edit buffers -> current record; fe_groups is written by the frame.
    std::function<void(const ui::Form&, SetView&)> store;
};

// List, form, save: 0 list left, 1 set saved, 2 left without saving.
uint8_t run_set_editor(const Board& board);

// Writes the current record of set_kind at set_position.
bool write_current_record();

}  // namespace mx::sets
