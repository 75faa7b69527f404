// The settings forms opened from the menu bar.  Each returns an
// editor_result: a non-zero result has the main loop save sections 1 to 6.
#pragma once
#include <cstdint>

#include "forms/binding.h"

namespace mx {

namespace editor_result {
inline constexpr uint8_t Nothing = 0;  // nothing to save
inline constexpr uint8_t Kept = 1;     // the form was kept
inline constexpr uint8_t Left = 2;     // left without keeping
}  // namespace editor_result
// The forms' editors hand run_form's result on.
static_assert(editor_result::Kept == ui::form_result::Kept && editor_result::Left == ui::form_result::Left);

uint8_t edit_system_settings();  // always 1
uint8_t edit_dead_area_settings();
uint8_t edit_mailer_settings();
uint8_t edit_netmail_reports();
uint8_t edit_area_lists();  // always 0: writes its records itself

// The bound tables of the forms, as the editors above build them (for the
// tests that hold forms and catalogue together).
forms::Bound system_settings_table();
forms::Bound dead_area_table();
forms::Bound mailer_table();
forms::Bound netmail_table();
forms::Bound area_list_table();
}  // namespace mx
