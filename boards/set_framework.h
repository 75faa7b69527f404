// The area-set framework shared by the four board editors: the records of
// the group sets (section 8) and area sets (section 9), the set list, the
// set editor frame and the pieces of the board forms.
//
// A board editor is its bound field table plus its own hooks:
//
//   forms::Bound my_form(uint8_t kind) {
//       forms::Bound b;
//       b.add(sets::number_field("Read Security  :", 6, 5, 5, 64000, "..."), "ra.read_security");
//       ...
//       return b;
//   }
//   const sets::Board kBoard{.top = 2, .bottom = 23, .build = my_form};
//   uint8_t edit_xx_sets() { return sets::run_set_editor(kBoard); }
//
// `build` returns the form for the set kind, each field bound to its
// catalogue entry (config/catalogue.h) with how the board writes it (bit
// bytes whole, bytes always 0, the must-have flags only, ...).  The frame
// runs the list, draws the window, loads the current record into the form
// and stores it back from the bindings, keeps the FastEcho-group letters
// shown, keeps stored values longer than their field unless the operator
// changes them, and writes the one record being edited.
#pragma once
#include "boards/set_editor.h"
#include "boards/set_fields.h"
#include "boards/set_list.h"
#include "boards/set_records.h"
