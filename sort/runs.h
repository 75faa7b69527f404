// Sorted runs: the temporary data of a bucket too large to be sorted in
// memory at once, sorted in parts that are then merged.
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

#include <cstddef>
#include <cstdint>

#include "files.h"
#include "records.h"

namespace mx::sort {

struct Run {
    const Writer* file = nullptr;
    off_t begin = 0;  // file offset of the first record
    off_t end = 0;    // file offset after the last record
    std::uint64_t count = 0;
};

// Most bytes a run of `records` records of `size` bytes can take.
inline std::uint64_t run_bound(std::uint64_t records, std::size_t size) { return records * (size == 8 ? 8 : size + 2); }

// Appends records given in ascending order to a run, dropping repeats.
class RunBuilder {
public:
    RunBuilder(std::size_t size, Writer& file);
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

// Reads the records of a run, from its first to its last, through a
// buffer of the caller's.
class RunReader {
public:
    RunReader(const Run& run, std::size_t size, std::uint8_t* buffer, std::size_t capacity);
    // Current record, or nullptr at the end (or after an error).
    const std::uint8_t* current() const { return remaining_ > 0 ? record_ : nullptr; }
    void advance() {
        if (--remaining_ > 0) decode();
    }
    // Records longer than 8 bytes: bytes the current record shares with the
    // record read before it (0 for the first one read).
    std::size_t shared() const { return shared_; }

    // Smallest buffer a reader works with.
    static constexpr std::size_t kMinBuffer = 4 * (kMaxWorkRecordSize + 2);

private:
    void decode();
    bool ensure(std::size_t bytes);

    const Writer* file_;
    std::size_t size_;
    off_t offset_ = 0;  // of the next byte to read
    off_t end_;
    std::uint64_t remaining_ = 0;
    std::uint8_t* buffer_;
    std::size_t capacity_;
    std::size_t begin_ = 0;  // unread bytes in the buffer: [begin_, filled_)
    std::size_t filled_ = 0;
    std::uint8_t record_[kMaxWorkRecordSize] = {};
    std::size_t shared_ = 0;
};

// Reads exactly `size` bytes at `offset`; false, with the failure raised,
// on an error or the end of the file.
bool read_exact(const Writer& file, std::uint8_t* out, std::size_t size, off_t offset);

}  // namespace mx::sort
