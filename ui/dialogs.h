// Dialogs and pickers: save question, delete question, about box, message
// box and the FastEcho group picker.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace mx::ui {

extern std::array<uint8_t, 40> fe_group_flags;

// The names the group picker shows, entry i for group 'A' + i: a table of
// 26 entries of `entry_size` bytes, each a NUL-terminated text.  The picker
// writes "unused" into an empty entry, and the table keeps it.
struct GroupNames {
    uint8_t* table = nullptr;
    std::size_t entry_size = 0;
    static constexpr std::size_t kCount = 26;
    // Entry i up to its NUL, never past its bytes ("" without a table).
    std::string name(std::size_t i) const;
};

uint8_t ask_save_changes();  // 1 keep, 2 discard
uint8_t ask_delete();        // 1 yes, 0 no
void show_about();
uint8_t pick_fe_groups(GroupNames names);  // 1 Tab/ESC/F10, 2 Shift-Tab, 3 a click outside it
// A message box (question colours) that waits for one key.  Lines are
// separated by '\n'; a line longer than 70 characters goes on in the next.
void show_message(const std::string& text);
// A message box with a yes/no question: true only for Y; N, ESC and Enter
// answer no.
bool ask_overwrite(const std::string& text);

}  // namespace mx::ui
