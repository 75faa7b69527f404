// One keyed work file and its result file, sorted by key ranges.
//
// Work file layout: the distinct work records in ascending key order (plain
// unsigned byte order over the whole record), one after the other, without
// header or separators. A record that is already present is stored once.
// The result file holds the last four bytes (the reference) of each of them,
// in the same order.
//
// Splitters chosen from a sample of the input cut the key space into
// buckets (key_ranges.h). While the input is read, each work record goes
// into the buffer of its bucket, and full buffers are appended to the
// bucket's extents in an anonymous temporary file of this work file. Then
// every bucket is read back, sorted in memory on its own, counted without
// its repeats and written at its place: it starts where the records of all
// buckets before it end, so every record is written once, at its final
// offset, while the buckets are sorted side by side. A bucket larger than
// the memory of one sort is sorted in parts that are merged (runs.h,
// merge.h): counted in one merge, written in a second.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "files.h"
#include "key_ranges.h"
#include "records.h"

namespace mx::sort {

class SortLayout;

// The memory of one thread's bucket sorts: the records and their sort
// entries, a read buffer, and the buffers its output goes through.
class SortArena {
public:
    explicit SortArena(std::size_t sort_bytes, std::size_t read_bytes = kReadBytes,
                       std::size_t work_bytes = kWorkBytes);
    std::uint8_t* sort_area() const { return sort_; }
    std::size_t sort_bytes() const { return sort_bytes_; }
    std::uint8_t* read_buffer() const { return read_; }
    std::size_t read_bytes() const { return read_bytes_; }
    // Output of up to work_bytes() of records, and their references.
    std::uint8_t* work_buffer() const { return work_; }
    std::size_t work_bytes() const { return work_bytes_; }
    std::uint8_t* result_buffer() const { return result_; }

    static constexpr std::size_t kReadBytes = 64 << 10;
    static constexpr std::size_t kWorkBytes = 256 << 10;

private:
    std::unique_ptr<std::uint8_t[]> memory_;
    std::size_t sort_bytes_;
    std::size_t read_bytes_;
    std::size_t work_bytes_;
    std::uint8_t* sort_;
    std::uint8_t* read_;
    std::uint8_t* work_;
    std::uint8_t* result_;
};

// Where each bucket's records start in the work file: known once every
// bucket before it is counted.
class Placement {
public:
    explicit Placement(std::size_t buckets);
    void count(std::size_t bucket, std::uint64_t records);
    // Waits until the start of `bucket` is known; false when the run fails
    // meanwhile (see abort).
    bool wait_start(std::size_t bucket, std::uint64_t& first);
    void abort();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint64_t> counts_;
    std::vector<bool> known_;
    std::vector<std::uint64_t> starts_;
    std::size_t ready_ = 0;  // buckets whose start is known
    std::uint64_t total_ = 0;
    bool aborted_ = false;
};

// What one distributing thread holds of a work file: a small buffer of
// its own per bucket, so that a bucket's shared buffer is touched once per
// many records.
struct ThreadBuckets {
    std::uint8_t* buffers = nullptr;  // per bucket, `bytes` each
    std::size_t bytes = 0;
    std::vector<std::uint16_t> used;     // per bucket
    std::vector<std::uint16_t> records;  // per bucket
    // A bucket buffer of this thread's: it takes the place of a full shared
    // one, and the full one, written out, is the next spare.
    std::uint8_t* spare = nullptr;
};

// What the sorts of a work file did, for checks that they stay bounded.
struct SortStats {
    std::size_t buckets = 0;
    std::size_t buckets_in_parts = 0;  // too large for one sort
    std::size_t widest_merge = 0;      // runs read at once by one merge
};

class WorkFile {
public:
    // `file` is 0-based.
    WorkFile(int file, KeyRanges ranges);
    ~WorkFile();
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;

    std::size_t size() const { return size_; }
    std::size_t buckets() const { return ranges_.buckets(); }
    const KeyRanges& ranges() const { return ranges_; }

    // ---- reading the input ----
    // Creates `files` temporary files (buckets take turns, so that writers
    // of one work file seldom wait for each other's file); the buckets'
    // buffers are `buffer_bytes` each, one after the other at `buffers`;
    // their data goes to extents of `extent_bytes`.
    // Threads hand over at most `private_bytes` at a time.
    bool open(std::size_t files, std::uint8_t* buffers, std::size_t buffer_bytes, std::size_t private_bytes,
              std::size_t extent_bytes);
    // Gives `mine` a buffer of `bytes` per bucket at `buffers` and a spare
    // shared buffer.
    void attach(ThreadBuckets& mine, std::uint8_t* buffers, std::size_t bytes, std::uint8_t* spare) const;
    // Adds the work records of `count` consecutive input records. Safe from
    // several threads at once, each with buckets of its own.
    void add(const std::uint8_t* input, std::size_t count, ThreadBuckets& mine);
    // Hands what `mine` holds to the shared buffers.
    void hand_over(ThreadBuckets& mine);
    // Writes what the shared buffers of buckets [first, end) hold.
    void flush(std::size_t first, std::size_t end);

    // ---- sorting the buckets, side by side ----
    std::uint64_t records(std::size_t bucket) const;
    // Sorts bucket `bucket` and writes it at its place into `work` and
    // `result` once the buckets before it are counted.
    void sort_bucket(std::size_t bucket, SortArena& arena, Writer& work, Writer& result);
    // Stops the sorts that wait for the buckets before them.
    void abort() { placement_.abort(); }
    SortStats stats() const;

    // Sorts `count` records held in memory (`input`, input records) into
    // `work` and `result`; `arena` must hold them (see memory_for).
    static void sort_in_memory(int file, const std::uint8_t* input, std::size_t count, SortArena& arena, Writer& work,
                               Writer& result);
    // Sort memory for `count` records of `size` bytes sorted at once (in 64
    // bits: a bucket's count on a 32-bit machine may need more than it has).
    static std::uint64_t memory_for(std::size_t size, std::uint64_t count);

    // "tolvar.1$$" ... "tolvar.5$$" and "tolvar.$$1" ... "tolvar.$$5".
    static std::string work_name(int file);
    static std::string result_name(int file);

private:
    struct Extent {
        std::uint64_t offset;
        std::uint64_t used;
    };
    struct Piece {
        std::uint64_t offset;
        std::size_t bytes;
    };
    struct Bucket {
        std::mutex mutex;
        std::uint8_t* buffer = nullptr;
        std::size_t used = 0;
        std::uint64_t records = 0;
        std::vector<Extent> extents;
    };
    class Reader;

    void append(std::size_t bucket, const std::uint8_t* data, std::size_t bytes, std::size_t records,
                std::uint8_t*& spare);
    // Places for the next `bytes` of a bucket in its extents (at most two
    // pieces for at most an extent's bytes).
    std::size_t place(std::size_t bucket, std::size_t bytes, Piece* pieces);
    void write_pieces(std::size_t bucket, const std::uint8_t* data, const Piece* pieces, std::size_t count);
    Writer& store(std::size_t bucket) { return *stores_[bucket % stores_.size()]; }
    std::uint64_t reserve(std::size_t bucket, std::uint64_t bytes) {
        return next_offset_[bucket % stores_.size()].fetch_add(bytes);
    }
    void release(std::size_t bucket);
    std::size_t load(Reader& reader, std::size_t bucket, std::size_t count, SortLayout& layout);
    void sort_in_parts(std::size_t bucket, SortArena& arena, Writer& work, Writer& result);

    int file_;
    std::size_t size_;  // record length
    KeyRanges ranges_;
    std::vector<std::unique_ptr<Writer>> stores_;                // the temporary files
    std::unique_ptr<std::atomic<std::uint64_t>[]> next_offset_;  // of each
    std::size_t buffer_bytes_ = 0;
    static constexpr std::size_t kMinChunk = 8 << 10, kMaxChunk = 64 << 10;
    std::size_t chunk_bytes_ = 0;  // 0: full buffers are written whole
    std::uint64_t extent_bytes_ = 0;
    std::unique_ptr<Bucket[]> buckets_;
    std::unique_ptr<std::atomic<bool>[]> present_;  // per splitter: a record equal to it came
    Placement placement_;
    mutable std::mutex stats_mutex_;
    SortStats stats_;
};

}  // namespace mx::sort
