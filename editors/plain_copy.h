// Writing a working text back into a fixed text field of a configuration
// image the way the stored files expect it: the text and its terminating
// NUL, while the bytes after the terminator keep what was there.  Never
// writes past the field: a text as long as the field (possible only when it
// came unchanged from a field that held no terminator) goes back without one.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace mx::editors {

inline void copy_plain(uint8_t* field, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(text.size(), size);
    std::memcpy(field, text.data(), n);
    if (n < size) field[n] = 0;
}

}  // namespace mx::editors
