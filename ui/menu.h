// The menu bar on row 1 with its always-open pull-down menus.
#pragma once
#include <cstdint>

namespace mx::ui {

// The selected menu (1..4) and its item (from 1); they stay between calls so
// that the menu bar reopens on the entry chosen last.
extern uint8_t current_menu;
extern uint8_t current_item;

void build_menus();
// Runs one selection; returns 13 (Enter) or 27 (ESC), also left in last_key.
// current_menu and current_item name the selected entry.
uint8_t run_menu_bar();

}  // namespace mx::ui
