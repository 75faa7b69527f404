// What the toolkit keeps between calls: the code of the key that ended the
// last field, menu, list or question, and whether a value changed since the
// caller last cleared the flag (the save question asks only then).
#pragma once
#include <cstdint>

namespace mx::ui {

inline uint8_t last_key = 0;
inline uint8_t modified_flag = 0;

}  // namespace mx::ui
