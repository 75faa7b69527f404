// The area-set framework shared by the four board editors: the record
// layouts of the group sets (section 8) and area sets (section 9), the set
// list, the set editor frame and the pieces of the board forms.
//
// A board editor is its field table plus its own rules:
//
//   const sets::Board kBoard{.top = 2, .bottom = 23, .build = my_form,
//                            .load = my_load, .store = my_store};
//   uint8_t edit_xx_sets() { return sets::run_set_editor(kBoard); }
//
// `build` returns the form (fields, hooks) for the set kind; `load` fills the
// edit buffers from the current record, `store` writes them back.  The frame
// runs the list, draws the window, copies fe_groups to and from
// fe_group_flags for group sets, keeps the FastEcho-group letters shown,
// keeps stored texts longer than their field unless the operator changes
// them, and writes the one record at set_position.
#pragma once
#include "boards/set_editor.h"
#include "boards/set_fields.h"
#include "boards/set_list.h"
#include "boards/set_records.h"
