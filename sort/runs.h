// Sorted runs: the temporary files of the external merge sort.
//
// A run holds distinct records in ascending order. Records longer than 8
// bytes are stored front-coded, since sorted text fields share prefixes and
// end in spaces: a byte `shared` (bytes equal to the previous record), a
// byte `text_end` (the text part, all but the 4-byte reference, without its
// trailing spaces), the bytes from `shared` to `text_end`, then the bytes of
// the reference not shared. Every kRestartInterval records the coding
// restarts with nothing shared; these restart points let a merge start
// reading in the middle of a run. 8-byte records are stored as they are.
//
// The restart points are not kept in memory (there is one per 1024 records
// of the input): each run file has an index file beside it, and a run's
// restart point i (record i * kRestartInterval) is the entry at
// index_begin + i * restart_entry_size(size): the file offset of its coding,
// 8 bytes little-endian, then the record. Entries are read back one at a
// time, so memory does not grow with the input.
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

inline constexpr std::uint64_t kRestartInterval = 1024;

struct RestartPoint {
    std::uint64_t index = 0;  // record number in the run
    off_t offset = 0;         // file offset of its coding
    std::uint8_t record[kMaxWorkRecordSize] = {};
};

struct Run {
    const Writer* file = nullptr;
    const Writer* index = nullptr;  // holds the restart points
    off_t begin = 0;                // file offset of the first record
    off_t end = 0;                  // file offset after the last record
    off_t index_begin = 0;          // offset of restart point 0 in `index`
    std::uint64_t count = 0;
};

// Restart entry: offset field, then the record.
inline constexpr std::size_t kRestartOffsetField = 8;
inline std::size_t restart_entry_size(std::size_t size) {
    return kRestartOffsetField + size;
}
inline std::uint64_t restart_count(const Run& run) {
    return (run.count + kRestartInterval - 1) / kRestartInterval;
}
// Reads exactly `size` bytes at `offset`; false, with the failure raised,
// on an error or the end of the file.
bool read_exact(const Writer& file, std::uint8_t* out, std::size_t size, off_t offset);

// Reads restart point `i` of `run` (i < restart_count(run)); false, with
// the failure raised, when it cannot be read or does not lie in the run.
bool read_restart(const Run& run, std::size_t size, std::uint64_t i, RestartPoint& point);

// A run file and its index file, both unlinked once created.
struct RunFile {
    RunFile(std::size_t records_buffer, std::size_t index_buffer)
        : records(records_buffer), index(index_buffer) {}
    Writer records;
    Writer index;
    // Creates both files for work file `base` (or empties them when already
    // open). Neither has a name.
    bool open(const std::string& base);
    bool flush() { return records.flush() && index.flush(); }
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
    Writer& index_;
    Run run_;
    std::uint8_t last_[kMaxWorkRecordSize] = {};
};

// Reads records [first, first + count) of a run.
class RunReader {
public:
    RunReader(const Run& run, std::size_t size, std::uint64_t first, std::uint64_t count,
              std::size_t buffer_size);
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
    std::uint8_t previous_[kMaxWorkRecordSize] = {};
    std::size_t shared_ = 0;
    bool decoded_ = false;  // record_ holds a record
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

// Number of the first record of `run` that is not below `key` (`size` bytes).
std::uint64_t lower_bound(const Run& run, std::size_t size, const std::uint8_t* key);

}  // namespace mx::sort
