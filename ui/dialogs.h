// Dialogs and pickers: save question, delete question, about box, message
// box and the FastEcho group picker.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace mx::ui {

extern std::array<uint8_t, 40> fe_group_flags;

uint8_t ask_save_changes();   // 1 keep, 2 discard
uint8_t ask_delete();         // 1 yes, 0 no
void show_about();
uint8_t pick_fe_groups();     // 1 Tab/ESC/F10, 2 Shift-Tab
// A message box (question colours) that waits for one key.  Lines are
// separated by '\n'; a line longer than 70 characters goes on in the next.
void show_message(const std::string& text);
// A message box with a yes/no question: true only for Y; N, ESC and Enter
// answer no.
bool ask_overwrite(const std::string& text);

}  // namespace mx::ui
