#include "work_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "bytes.h"
#include "memory_sort.h"
#include "merge.h"
#include "runs.h"

namespace mx::sort {
namespace {

constexpr std::size_t kRunWriterBuffer = 64 << 10;

void store_be64(std::uint8_t* out, std::uint64_t v) {
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}

std::size_t align8(std::size_t n) { return (n + 7) / 8 * 8; }

}  // namespace

// Records to sort in a sort area: 8-byte records as big-endian integers;
// longer ones as bytes, followed by an entry per record with a key prefix.
class SortLayout {
public:
    SortLayout(std::uint8_t* area, std::size_t area_bytes, std::size_t size, std::size_t capacity)
        : size_(size),
          area_bytes_(area_bytes),
          records_(area),
          keys_(reinterpret_cast<std::uint64_t*>(area)),
          entries_(reinterpret_cast<SortEntry*>(area + align8(capacity * size))) {}

    // Where record `i` is to be built; then add(i) with the bytes all the
    // records share.
    std::uint8_t* slot(std::size_t i) { return size_ == 8 ? scratch_ : records_ + i * size_; }
    void add(std::size_t i, std::size_t from) {
        if (size_ == 8) {
            keys_[i] = load_key(scratch_, 0, 8);
        } else {
            entries_[i] = SortEntry{load_key(records_ + i * size_, from, size_), static_cast<std::uint32_t>(i)};
        }
    }
    // Sorts records [0, n), which share `from` bytes; returns the number of
    // distinct ones.
    std::size_t sort(std::size_t n, std::size_t from) {
        n_ = n;
        if (size_ == 8) {
            // With room for a second copy of the keys (a bucket of the
            // planned size has it), sorted from the lowest byte through it.
            if (n >= kViaMin && 2 * n * 8 <= area_bytes_) {
                keys_ = sort_keys_via(keys_, keys_ + n, n, from);
            } else {
                sort_keys(keys_, n, from);
            }
            n_ = static_cast<std::size_t>(std::unique(keys_, keys_ + n) - keys_);
            return n_;
        }
        return n - sort_entries(entries_, entries_ + n, records_, size_, from);
    }
    // Hands the distinct records, in order, to `out.put(record)`.
    template <class Out>
    void emit(Out& out) {
        if (size_ == 8) {
            for (std::size_t i = 0; i < n_; ++i) {
                store_be64(scratch_, keys_[i]);
                out.put(scratch_);
            }
            return;
        }
        // Sorted entries visit the records at random: fetch a few ahead.
        constexpr std::size_t kAhead = 8;
        for (std::size_t i = 0; i < n_; ++i) {
            if (i + kAhead < n_) {
                const std::uint8_t* ahead = records_ + std::size_t{entries_[i + kAhead].index & ~kRepeat} * size_;
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + size_ - 1);
            }
            const std::uint32_t index = entries_[i].index;
            if ((index & kRepeat) == 0) out.put(records_ + std::size_t{index} * size_);
        }
    }

private:
    static constexpr std::size_t kViaMin = 256;
    std::size_t size_;
    std::size_t area_bytes_;
    std::uint8_t* records_;
    std::uint64_t* keys_;
    SortEntry* entries_;
    std::size_t n_ = 0;  // entries (or distinct keys) to emit
    std::uint8_t scratch_[8] = {};
};

namespace {

// Writes consecutive records of a work file from record `first` on, and
// their references at the same place of the result file.
class PlacedOutput {
public:
    PlacedOutput(const SortArena& arena, std::size_t size, Writer& work, Writer& result, std::uint64_t first)
        : size_(size),
          work_(work),
          result_(result),
          work_buffer_(arena.work_buffer()),
          result_buffer_(arena.result_buffer()),
          capacity_(std::max<std::size_t>(1, arena.work_bytes() / size)),
          next_(first) {}

    void put(const std::uint8_t* record) {
        if (used_ == capacity_) flush();
        std::memcpy(work_buffer_ + used_ * size_, record, size_);
        std::memcpy(result_buffer_ + used_ * kReferenceSize, record + size_ - kReferenceSize, kReferenceSize);
        ++used_;
    }
    bool flush() {
        const bool ok =
            work_.write_at(work_buffer_, used_ * size_, static_cast<off_t>(next_ * size_)) &&
            result_.write_at(result_buffer_, used_ * kReferenceSize, static_cast<off_t>(next_ * kReferenceSize));
        next_ += used_;
        used_ = 0;
        return ok;
    }

private:
    std::size_t size_;
    Writer& work_;
    Writer& result_;
    std::uint8_t* work_buffer_;
    std::uint8_t* result_buffer_;
    std::size_t capacity_;  // records per buffer
    std::size_t used_ = 0;
    std::uint64_t next_;  // record number of the buffer's first record
};

// Takes a merge's records in ascending order and passes each distinct one
// on. `shared`: bytes in common with the record before (the whole record
// for a repeat), or kSharedUnknown; a merge gives one or the other for all.
template <class Out>
class Distinct {
public:
    Distinct(std::size_t size, Out& out) : size_(size), out_(out) {}
    void put(const std::uint8_t* record, std::size_t shared) {
        if (shared == kSharedUnknown) {
            if (count_ > 0 && std::memcmp(last_, record, size_) == 0) return;
            std::memcpy(last_, record, size_);
        } else if (shared >= size_) {
            return;
        }
        ++count_;
        out_.put(record);
    }
    std::uint64_t count() const { return count_; }

private:
    std::size_t size_;
    Out& out_;
    std::uint8_t last_[kMaxWorkRecordSize] = {};
    std::uint64_t count_ = 0;
};

struct Nowhere {
    void put(const std::uint8_t*) {}
};

}  // namespace

// ---- arena and placement ----------------------------------------------------------

// Each record of the output buffer has its reference in the result buffer:
// at most one per 8 bytes.
SortArena::SortArena(std::size_t sort_bytes, std::size_t read_bytes, std::size_t work_bytes)
    : memory_(new std::uint8_t[align8(sort_bytes) + align8(read_bytes) + align8(work_bytes) +
                               work_bytes / 8 * kReferenceSize]),
      sort_bytes_(sort_bytes),
      read_bytes_(read_bytes),
      work_bytes_(work_bytes) {
    sort_ = memory_.get();
    read_ = sort_ + align8(sort_bytes);
    work_ = read_ + align8(read_bytes);
    result_ = work_ + align8(work_bytes);
}

Placement::Placement(std::size_t buckets) : counts_(buckets, 0), known_(buckets, false), starts_(buckets, 0) {}

void Placement::count(std::size_t bucket, std::uint64_t records) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        counts_[bucket] = records;
        known_[bucket] = true;
        while (ready_ < counts_.size() && known_[ready_]) {
            starts_[ready_] = total_;
            total_ += counts_[ready_];
            ++ready_;
        }
    }
    changed_.notify_all();
}

bool Placement::wait_start(std::size_t bucket, std::uint64_t& first) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return aborted_ || ready_ > bucket; });
    if (aborted_) return false;
    first = starts_[bucket];
    return true;
}

void Placement::abort() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        aborted_ = true;
    }
    changed_.notify_all();
}

// ---- reading a bucket back ----------------------------------------------------------

// Reads the stored records of a bucket, extent by extent, through a buffer.
class WorkFile::Reader {
public:
    Reader(const Writer& file, const std::vector<Extent>& extents, std::uint8_t* buffer, std::size_t capacity)
        : file_(file), extents_(extents), buffer_(buffer), capacity_(capacity) {}

    // Makes at least `bytes` unread bytes available, or all that are left;
    // returns how many there are.
    std::size_t ensure(std::size_t bytes) {
        if (filled_ - begin_ >= bytes) return filled_ - begin_;
        std::memmove(buffer_, buffer_ + begin_, filled_ - begin_);
        filled_ -= begin_;
        begin_ = 0;
        while (filled_ < capacity_ && extent_ < extents_.size()) {
            const Extent& e = extents_[extent_];
            if (within_ == e.used) {
                ++extent_;
                within_ = 0;
                continue;
            }
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(capacity_ - filled_, e.used - within_));
            if (!read_exact(file_, buffer_ + filled_, n, static_cast<off_t>(e.offset + within_))) {
                extent_ = extents_.size();
                break;
            }
            filled_ += n;
            within_ += n;
        }
        return filled_ - begin_;
    }
    const std::uint8_t* data() const { return buffer_ + begin_; }
    void consume(std::size_t n) { begin_ += n; }

private:
    const Writer& file_;
    const std::vector<Extent>& extents_;
    std::uint8_t* buffer_;
    std::size_t capacity_;
    std::size_t begin_ = 0, filled_ = 0;
    std::size_t extent_ = 0;
    std::uint64_t within_ = 0;
};

// ---- work file ------------------------------------------------------------------

std::string WorkFile::work_name(int file) { return "tolvar." + std::to_string(file + 1) + "$$"; }

std::string WorkFile::result_name(int file) { return "tolvar.$$" + std::to_string(file + 1); }

std::uint64_t WorkFile::memory_for(std::size_t size, std::uint64_t count) {
    return size == 8 ? count * 8 : (count * size + 7) / 8 * 8 + count * sizeof(SortEntry);
}

WorkFile::WorkFile(int file, KeyRanges ranges)
    : file_(file),
      size_(kWorkRecordSize[file]),
      ranges_(std::move(ranges)),
      buckets_(new Bucket[ranges_.buckets()]),
      present_(new std::atomic<bool>[ranges_.splitters() + 1]),
      placement_(ranges_.buckets()) {
    for (std::size_t i = 0; i <= ranges_.splitters(); ++i) present_[i] = false;
    stats_.buckets = ranges_.buckets();
}

WorkFile::~WorkFile() = default;

SortStats WorkFile::stats() const {
    std::lock_guard<std::mutex> lock(stats_mutex_);
    return stats_;
}

// Decodes the next `count` records of a bucket into the sort area laid out
// for `capacity` records; returns how many it decoded (fewer only after a
// failure).
std::size_t WorkFile::load(Reader& reader, std::size_t bucket, std::size_t count, SortLayout& layout) {
    const std::uint8_t* prefix = ranges_.prefix(bucket);
    const std::size_t from = ranges_.shared(bucket);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t available = reader.ensure(kMaxStoredSize);
        const std::size_t n = load_record(reader.data(), available, prefix, size_, from, layout.slot(i));
        if (n == 0) {
            // A bucket holds what was written to it: anything else is an error.
            if (!run_failure().raised()) run_failure().raise("read", store(bucket).name(), EIO);
            return i;
        }
        reader.consume(n);
        layout.add(i, from);
    }
    return count;
}

void WorkFile::sort_bucket(std::size_t bucket, SortArena& arena, Writer& work, Writer& result) {
    if (memory_for(size_, buckets_[bucket].records) > arena.sort_bytes()) {
        sort_in_parts(bucket, arena, work, result);
        return;
    }
    // It fits in memory, so in a size_t too.
    const auto n = static_cast<std::size_t>(buckets_[bucket].records);
    const bool present = bucket < ranges_.splitters() && present_[bucket].load();
    Reader reader(store(bucket), buckets_[bucket].extents, arena.read_buffer(), arena.read_bytes());
    SortLayout layout(arena.sort_area(), arena.sort_bytes(), size_, n);
    if (load(reader, bucket, n, layout) != n) return;
    release(bucket);
    const std::size_t distinct = layout.sort(n, ranges_.shared(bucket));
    placement_.count(bucket, distinct + (present ? 1 : 0));
    std::uint64_t first = 0;
    if (!placement_.wait_start(bucket, first)) return;
    PlacedOutput out(arena, size_, work, result, first);
    layout.emit(out);
    if (present) out.put(ranges_.splitter(bucket));
    out.flush();
}

// A bucket too large for the sort area: its records are sorted in parts of
// what the area holds, each written as a run to the temporary file; runs
// are merged in passes until one merge can read them all; that merge runs
// twice, once to count the bucket's distinct records and once to write them.
void WorkFile::sort_in_parts(std::size_t bucket, SortArena& arena, Writer& work, Writer& result) {
    const std::uint64_t n = buckets_[bucket].records;
    const bool present = bucket < ranges_.splitters() && present_[bucket].load();
    const std::size_t from = ranges_.shared(bucket);
    const std::size_t part =
        std::max<std::size_t>(1, arena.sort_bytes() / (size_ == 8 ? 8 : size_ + sizeof(SortEntry)) - 1);
    Reader reader(store(bucket), buckets_[bucket].extents, arena.read_buffer(), arena.read_bytes());
    Writer runs(kRunWriterBuffer);
    std::vector<Run> run_list;
    struct ToRun {
        RunBuilder& builder;
        void put(const std::uint8_t* record) { builder.put(record); }
    };
    for (std::uint64_t done = 0; done < n && !run_failure().raised();) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(part, n - done));
        SortLayout layout(arena.sort_area(), arena.sort_bytes(), size_, count);
        if (load(reader, bucket, count, layout) != count) return;
        const std::size_t distinct = layout.sort(count, from);
        runs.attach(store(bucket), static_cast<off_t>(reserve(bucket, run_bound(distinct, size_))));
        RunBuilder builder(size_, runs);
        ToRun to_run{builder};
        layout.emit(to_run);
        runs.flush();
        run_list.push_back(builder.run());
        done += count;
    }
    release(bucket);
    // Merges read the runs through parts of the sort area.
    const std::size_t fan_in = std::max<std::size_t>(2, arena.sort_bytes() / RunReader::kMinBuffer);
    std::size_t widest = 0;
    auto readers_for = [&](std::size_t first, std::size_t count) {
        const std::size_t buffer = arena.sort_bytes() / count;
        std::vector<RunReader> readers;
        readers.reserve(count);
        for (std::size_t r = 0; r < count; ++r) {
            readers.emplace_back(run_list[first + r], size_, arena.sort_area() + r * buffer, buffer);
        }
        widest = std::max(widest, count);
        return readers;
    };
    while (run_list.size() > fan_in && !run_failure().raised()) {
        std::vector<Run> merged;
        for (std::size_t first = 0; first < run_list.size(); first += fan_in) {
            const std::size_t count = std::min(fan_in, run_list.size() - first);
            std::uint64_t records = 0;
            for (std::size_t r = first; r < first + count; ++r) records += run_list[r].count;
            runs.attach(store(bucket), static_cast<off_t>(reserve(bucket, run_bound(records, size_))));
            std::vector<RunReader> readers = readers_for(first, count);
            RunBuilder builder(size_, runs);
            merge_any(readers, size_, builder);
            runs.flush();
            merged.push_back(builder.run());
        }
        run_list.swap(merged);
    }
    {
        std::lock_guard<std::mutex> lock(stats_mutex_);
        ++stats_.buckets_in_parts;
        stats_.widest_merge = std::max(stats_.widest_merge, widest > 0 ? widest : run_list.size());
    }
    if (run_failure().raised()) return;
    Nowhere nowhere;
    Distinct<Nowhere> counter(size_, nowhere);
    {
        std::vector<RunReader> readers = readers_for(0, run_list.size());
        merge_any(readers, size_, counter);
    }
    if (run_failure().raised()) return;
    placement_.count(bucket, counter.count() + (present ? 1 : 0));
    std::uint64_t first = 0;
    if (!placement_.wait_start(bucket, first)) return;
    PlacedOutput out(arena, size_, work, result, first);
    Distinct<PlacedOutput> distinct(size_, out);
    std::vector<RunReader> readers = readers_for(0, run_list.size());
    merge_any(readers, size_, distinct);
    if (present) out.put(ranges_.splitter(bucket));
    out.flush();
}

void WorkFile::sort_in_memory(int file, const std::uint8_t* input, std::size_t count, SortArena& arena, Writer& work,
                              Writer& result) {
    const std::size_t size = kWorkRecordSize[file];
    SortLayout layout(arena.sort_area(), arena.sort_bytes(), size, count);
    for (std::size_t i = 0; i < count; ++i, input += kInputRecordSize) {
        make_work_record(file, input, layout.slot(i));
        layout.add(i, 0);
    }
    layout.sort(count, 0);
    PlacedOutput out(arena, size, work, result, 0);
    layout.emit(out);
    out.flush();
}

}  // namespace mx::sort
