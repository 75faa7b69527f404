// What the toolkit keeps between calls: the code of the key that ended the
// last field, menu, list or question, and whether a value changed since the
// caller last cleared the flag (the save question asks only then).
#pragma once
#include <cstdint>

namespace mx::ui {

inline uint8_t last_key = 0;
inline uint8_t modified_flag = 0;

// While set (a form runs its fields), a mouse click outside the field being
// edited ends it with kClickKey, as Tab would; the click is kept in
// last_click_row and last_click_col for the form to find the field clicked.
inline bool clicks_end_fields = false;
inline constexpr uint8_t kClickKey = 254;
inline int last_click_row = 0, last_click_col = 0;

}  // namespace mx::ui
