// The settings forms opened from the menu bar.  Each returns 0 (nothing to
// save), 1 (kept) or 2 (left without keeping).
#pragma once
#include <cstdint>

#include "forms/binding.h"

namespace mx {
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
