// Sorted runs: the temporary files of the external merge sort.
//
// A run holds distinct records in ascending order. Records longer than 8
// bytes are stored front-coded, since sorted text fields share prefixes and
// end in spaces: a byte `shared` (bytes equal to the previous record), a
// byte `text_end` (the text part, all but the 4-byte reference, without its
// trailing spaces), the bytes from `shared` to `text_end`, then the bytes of
// the reference not shared. The first record of a run shares nothing.
// 8-byte records are stored as they are. A run is read from its start to
// its end, so nothing but its place and its count is kept of it.
#pragma once

#include <sys/types.h>

#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files.h"
#include "records.h"

namespace mx::sort {

struct Run {
    const Writer* file = nullptr;
    off_t begin = 0;  // file offset of the first record
    off_t end = 0;    // file offset after the last record
    std::uint64_t count = 0;
};

// Reads exactly `size` bytes at `offset`; false, with the failure raised,
// on an error or the end of the file.
bool read_exact(const Writer& file, std::uint8_t* out, std::size_t size, off_t offset);

// A run file, which has no name.
struct RunFile {
    explicit RunFile(std::size_t records_buffer) : records(records_buffer) {}
    Writer records;
    // Creates the file for work file `base` (or empties it when already
    // open).
    bool open(const std::string& base);
    bool flush() { return records.flush(); }
};

// Appends records given in ascending order to a run file, dropping repeats.
class RunBuilder {
public:
    RunBuilder(std::size_t size, RunFile& file);
    void put(const std::uint8_t* record);
    void put(const std::uint8_t* record, std::size_t) { put(record); }
    // The run as written so far (the writer may still hold part of it).
    const Run& run() const { return run_; }

private:
    std::size_t size_;
    Writer& file_;
    Run run_;
    std::uint8_t last_[kMaxWorkRecordSize] = {};
};

// Reads the records of a run, from its first to its last.
class RunReader {
public:
    RunReader(const Run& run, std::size_t size, std::size_t buffer_size);
    // Current record, or nullptr at the end (or after an error).
    const std::uint8_t* current() const { return remaining_ > 0 ? record_ : nullptr; }
    void advance() {
        if (--remaining_ > 0) decode();
    }
    // Records longer than 8 bytes: bytes the current record shares with the
    // record read before it (0 for the first one read).
    std::size_t shared() const { return shared_; }

private:
    void decode();
    bool ensure(std::size_t bytes);

    const Writer& file_;
    std::size_t size_;
    off_t offset_ = 0;  // of the next byte to read
    off_t end_;
    std::uint64_t remaining_ = 0;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_;
    std::size_t begin_ = 0;  // unread bytes in the buffer: [begin_, filled_)
    std::size_t filled_ = 0;
    std::uint8_t record_[kMaxWorkRecordSize] = {};
    std::size_t shared_ = 0;
};

inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Index, within a word loaded from memory, of the first (lowest-addressed)
// and of the last nonzero byte of `x` (x != 0).
inline int first_byte(std::uint64_t x) {
    return (std::endian::native == std::endian::little ? std::countr_zero(x)
                                                       : std::countl_zero(x)) /
           8;
}
inline int last_byte(std::uint64_t x) {
    return 7 - (std::endian::native == std::endian::little ? std::countl_zero(x)
                                                           : std::countr_zero(x)) /
                   8;
}

// Number of leading bytes that `a` and `b` share, at most `size`.
inline std::size_t common_prefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const std::uint64_t x = load64(a + i) ^ load64(b + i);
        if (x != 0) return i + static_cast<std::size_t>(first_byte(x));
    }
    while (i < size && a[i] == b[i]) ++i;
    return i;
}

// Up to 8 bytes of `record` from `offset`, big-endian, zero-filled on the
// right, so that integer order equals byte order.
inline std::uint64_t load_key(const std::uint8_t* record, std::size_t offset, std::size_t size) {
    if (offset + 8 <= size) {
        const std::uint64_t v = load64(record + offset);
        return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
    }
    const std::size_t n = size - offset;
    std::uint8_t bytes[8] = {};
    std::memcpy(bytes, record + offset, n);
    std::uint64_t key = 0;
    for (std::uint8_t b : bytes) key = (key << 8) | b;  // compiles to a byte swap
    return key;
}

}  // namespace mx::sort
