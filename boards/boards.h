// The board editors: the chooser, the general form and one set editor per
// board.
#pragma once
#include <cstdint>

#include "forms/binding.h"

namespace mx {
// Which sets the board set editors work on: 0 the group sets (section 8),
// 1 the area sets (section 9); the main loop sets it from the chooser.
extern uint8_t set_kind;  // kGroupSetKind or kAreaSetKind
inline constexpr uint8_t kGroupSetKind = 0, kAreaSetKind = 1;

// What choose_set_kind picked.
namespace set_step {
inline constexpr uint8_t General = 0, GroupSets = 1, AreaSets = 2, Esc = 4;
}  // namespace set_step
uint8_t choose_set_kind();
uint8_t edit_general_settings();
// Set editors: 0 list left, 1 set saved, 2 left without saving.
uint8_t edit_ra_sets();
uint8_t edit_pb_sets();
uint8_t edit_sbbs_sets();
uint8_t edit_wme_sets();

// The bound tables of the general form and of each board's set form for
// set kind 0 (group sets) or 1 (area sets), as the editors above build them
// (for the tests that hold forms and catalogue together).
forms::Bound general_settings_table();
forms::Bound ra_sets_table(uint8_t kind);
forms::Bound pb_sets_table(uint8_t kind);
forms::Bound sbbs_sets_table(uint8_t kind);
forms::Bound wme_sets_table(uint8_t kind);
}  // namespace mx
