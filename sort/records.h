// Layout of "tolvar.in" and of the five work records built from it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mx::sort {

inline constexpr std::size_t kInputRecordSize = 172;
inline constexpr int kWorkFileCount = 5;
// Record length of work files 1 to 5; the key is always the whole record.
inline constexpr std::size_t kWorkRecordSize[kWorkFileCount] = {8, 64, 66, 8, 64};
inline constexpr std::size_t kMaxWorkRecordSize = 66;
// Every work record ends with the 4-byte record reference.
inline constexpr std::size_t kReferenceSize = 4;
// Bytes before the reference: the sort fields.
inline constexpr std::size_t text_size(std::size_t size) { return size - kReferenceSize; }

// Binary value of a decimal field: each character counts with its low four
// bits (so a space counts 0); the value is negated when the last character
// is below '0' or is 0xB0 or above.
std::int32_t decimal_value(const std::uint8_t* field, std::size_t length);

// Builds the record of work file `file` (0-based) from one input record.
// `out` receives kWorkRecordSize[file] bytes.
void make_work_record(int file, const std::uint8_t* input, std::uint8_t* out);

}  // namespace mx::sort
