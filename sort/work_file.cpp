#include "work_file.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "merge.h"
#include "records.h"
#include "stream.h"

namespace mx::sort {
namespace {

constexpr std::size_t kRunWriterBuffer = 128 << 10;
// Bytes of each block of a stream from a leaf merge to the root merge.
constexpr std::size_t kStreamBlock = 64 << 10;
// Smallest read buffer per run in a merge; sets the largest merge fan-in.
constexpr std::size_t kMinRunBuffer = 1536;

void store_be64(std::uint8_t* out, std::uint64_t v) {
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}

// Sorts 64-bit keys: one pass spreads them over 256 buckets by their top
// byte, in place, then each bucket is sorted on its own (fewer comparisons,
// each within a part that stays in the cache).
void sort_keys(std::uint64_t* keys, std::size_t n) {
    if (n < 4096) {
        std::sort(keys, keys + n);
        return;
    }
    std::size_t begin[257] = {};
    for (std::size_t i = 0; i < n; ++i) ++begin[(keys[i] >> 56) + 1];
    for (int b = 0; b < 256; ++b) begin[b + 1] += begin[b];
    std::size_t next[256];
    std::copy(begin, begin + 256, next);
    for (std::size_t b = 0; b < 256; ++b) {
        while (next[b] < begin[b + 1]) {
            std::uint64_t v = keys[next[b]];
            for (std::size_t d = v >> 56; d != b; d = v >> 56) std::swap(v, keys[next[d]++]);
            keys[next[b]++] = v;
        }
    }
    for (int b = 0; b < 256; ++b) std::sort(keys + begin[b], keys + begin[b + 1]);
}

// A sort buffer seen as records of one length: 8-byte records as
// big-endian integers sorted as such; longer ones as bytes followed by an
// entry per record holding a key prefix.
struct BufferView {
    std::size_t size;
    unsigned char* bytes;
    std::size_t buffer_bytes;

    std::size_t capacity() const {
        return size == 8 ? buffer_bytes / 8 : (buffer_bytes - 8) / (size + sizeof(WorkFile::Entry));
    }
    std::uint64_t* keys() const { return reinterpret_cast<std::uint64_t*>(bytes); }
    std::uint8_t* records() const { return bytes; }
    WorkFile::Entry* entries() const {
        const std::size_t offset = (capacity() * size + 7) / 8 * 8;
        return reinterpret_cast<WorkFile::Entry*>(bytes + offset);
    }

    void put(std::size_t i, const std::uint8_t* input, int file) const {
        if (size == 8) {
            std::uint8_t record[8];
            make_work_record(file, input, record);
            keys()[i] = load_key(record, 0, 8);
        } else {
            std::uint8_t* record = records() + i * size;
            make_work_record(file, input, record);
            entries()[i] =
                WorkFile::Entry{load_key(record, 0, size), static_cast<std::uint32_t>(i)};
        }
    }
    void sort(std::size_t fill) const {
        if (size == 8) {
            sort_keys(keys(), fill);
        } else {
            sort_entries(entries(), entries() + fill, records(), size, 0);
        }
    }
    template <class Out>
    void emit(std::size_t fill, Out& out) const {
        if (size == 8) {
            std::uint8_t record[8];
            for (std::size_t i = 0; i < fill; ++i) {
                store_be64(record, keys()[i]);
                out.put(record);
            }
        } else {
            // Sorted entries visit the records at random: fetch a few ahead.
            constexpr std::size_t kAhead = 8;
            const WorkFile::Entry* e = entries();
            for (std::size_t i = 0; i < fill; ++i) {
                if (i + kAhead < fill) {
                    const std::uint8_t* ahead = records() + std::size_t{e[i + kAhead].index} * size;
                    __builtin_prefetch(ahead);
                    __builtin_prefetch(ahead + size - 1);
                }
                out.put(records() + std::size_t{e[i].index} * size);
            }
        }
    }
};

// Takes records in ascending order and writes each distinct one, and its
// reference when a result file is given.
class Output {
public:
    Output(std::size_t size, Writer* records, Writer* references)
        : size_(size), records_(records), references_(references) {}

    void put(const std::uint8_t* record) {
        // Records come in order: only a repeat of the last one is a duplicate.
        if (count_ > 0 && record[size_ - 1] == last_[size_ - 1] &&
            std::memcmp(last_, record, size_) == 0)
            return;
        std::memcpy(last_, record, size_);
        write(record);
    }
    // `shared`: bytes in common with the record put before (the whole record
    // for a repeat), or kSharedUnknown. A merge gives one or the other for
    // all its records.
    void put(const std::uint8_t* record, std::size_t shared) {
        if (shared == kSharedUnknown) {
            put(record);
        } else if (shared < size_) {
            write(record);
        }
    }

private:
    void write(const std::uint8_t* record) {
        records_->put(record, size_);
        if (references_ != nullptr)
            references_->put(record + size_ - kReferenceSize, kReferenceSize);
        ++count_;
    }

public:
    std::uint64_t count() const { return count_; }

private:
    std::size_t size_;
    Writer* records_;
    Writer* references_;
    std::uint8_t last_[kMaxWorkRecordSize] = {};
    std::uint64_t count_ = 0;
};

}  // namespace

// ---- in-memory sort -----------------------------------------------------------

void sort_entries(WorkFile::Entry* begin, WorkFile::Entry* end, const std::uint8_t* records,
                  std::size_t size, std::size_t offset) {
    const std::size_t next = offset + 8;
    // Text fields share long prefixes and runs of trailing spaces: while all
    // keys are equal there is nothing to sort, only the next bytes to load.
    const bool all_equal =
        std::all_of(begin, end, [&](const WorkFile::Entry& e) { return e.key == begin->key; });
    if (all_equal) {
        if (next >= size) return;
        for (WorkFile::Entry* e = begin; e != end; ++e) {
            e->key = load_key(records + std::size_t{e->index} * size, next, size);
        }
        sort_entries(begin, end, records, size, next);
        return;
    }
    std::sort(begin, end,
              [](const WorkFile::Entry& a, const WorkFile::Entry& b) { return a.key < b.key; });
    if (next >= size) return;  // the keys covered the whole record
    // Records with equal keys are ordered by their next 8 bytes.
    for (WorkFile::Entry* group = begin; group != end;) {
        WorkFile::Entry* group_end = group + 1;
        while (group_end != end && group_end->key == group->key) ++group_end;
        if (group_end - group > 1) {
            for (WorkFile::Entry* e = group; e != group_end; ++e) {
                e->key = load_key(records + std::size_t{e->index} * size, next, size);
            }
            sort_entries(group, group_end, records, size, next);
        }
        group = group_end;
    }
}

// ---- work file ------------------------------------------------------------------

std::string WorkFile::work_name(int file) {
    return "tolvar." + std::to_string(file + 1) + "$$";
}

std::string WorkFile::result_name(int file) {
    return "tolvar.$$" + std::to_string(file + 1);
}

WorkFile::WorkFile(int file, SortPool& pool, const MergeSettings& merge)
    : file_(file),
      size_(kWorkRecordSize[file]),
      pool_(pool),
      merge_(merge),
      capacity_(BufferView{size_, nullptr, pool.buffer_bytes()}.capacity()),
      run_files_(static_cast<std::size_t>(pool.threads())) {}

WorkFile::~WorkFile() {
    wait_for_runs();
    if (buffer_ != nullptr) pool_.give_back(buffer_);
}

void WorkFile::add(const std::uint8_t* input, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, input += kInputRecordSize) {
        if (buffer_ == nullptr) {
            buffer_ = pool_.take();
            fill_ = 0;
        }
        BufferView{size_, buffer_, pool_.buffer_bytes()}.put(fill_, input, file_);
        if (++fill_ == capacity_) {
            hand_over_buffer();
            if (run_failure().raised()) return;
        }
    }
}

void WorkFile::end_input() {
    if (handed_over_ > 0 && buffer_ != nullptr) {
        if (fill_ > 0) {
            hand_over_buffer();
        } else {
            pool_.give_back(buffer_);
            buffer_ = nullptr;
        }
    }
}

void WorkFile::hand_over_buffer() {
    {
        std::lock_guard<std::mutex> lock(runs_mutex_);
        ++pending_runs_;
    }
    ++handed_over_;
    unsigned char* buffer = buffer_;
    const std::size_t fill = fill_;
    buffer_ = nullptr;
    fill_ = 0;
    pool_.run([this, buffer, fill](int thread) { write_run(thread, buffer, fill); });
}

// On pool thread `thread`: sorts a full buffer and appends it to the run
// file of that thread, which only this thread touches until the merge.
void WorkFile::write_run(int thread, unsigned char* buffer, std::size_t fill) {
    std::unique_ptr<RunFile>& file = run_files_[static_cast<std::size_t>(thread)];
    const bool ready =
        !run_failure().raised() &&
        (file || open_run_file(file));
    Run run;
    if (ready) {
        const BufferView view{size_, buffer, pool_.buffer_bytes()};
        view.sort(fill);
        RunBuilder builder(size_, *file);
        view.emit(fill, builder);
        file->flush();
        run = builder.run();
    }
    pool_.give_back(buffer);
    {
        std::lock_guard<std::mutex> lock(runs_mutex_);
        if (ready) run_list_.push_back(std::move(run));
        --pending_runs_;
    }
    runs_changed_.notify_all();
}

void WorkFile::wait_for_runs() {
    std::unique_lock<std::mutex> lock(runs_mutex_);
    runs_changed_.wait(lock, [&] { return pending_runs_ == 0; });
}

bool WorkFile::open_run_file(std::unique_ptr<RunFile>& file) {
    if (!file) {
        file = std::make_unique<RunFile>(kRunWriterBuffer);
        std::lock_guard<std::mutex> lock(runs_mutex_);
        ++stats_.run_files;
    }
    return file->open(work_name(file_));
}

// Merges groups of runs into longer runs, alternating between two run
// files, until one merge can take them all.
void WorkFile::merge_runs_into_fewer(std::size_t max_fan_in) {
    for (int pass = 0; run_list_.size() > max_fan_in && !run_failure().raised(); ++pass) {
        std::unique_ptr<RunFile>& target = merged_runs_[pass % 2];
        if (!open_run_file(target)) return;
        std::vector<Run> merged;
        for (std::size_t first = 0; first < run_list_.size(); first += max_fan_in) {
            const std::size_t count = std::min(max_fan_in, run_list_.size() - first);
            const std::size_t buffer = std::max(merge_.memory / count, kMinRunBuffer);
            std::vector<RunReader> readers;
            readers.reserve(count);
            for (std::size_t i = first; i < first + count; ++i) {
                readers.emplace_back(run_list_[i], size_, buffer);
            }
            stats_.widest_merge = std::max(stats_.widest_merge, readers.size());
            RunBuilder builder(size_, *target);
            merge_any(readers, size_, builder);
            target->flush();
            merged.push_back(builder.run());
        }
        run_list_.swap(merged);
    }
}

// The final merge. With many runs it is a tree of threads: leaf threads
// merge contiguous groups of the runs into streams, and this thread merges
// the streams into the work and result file, in order, so every record
// lands at its place at once (duplicates across runs included) and nothing
// is moved afterwards.
void WorkFile::merge_final(Writer& work, Writer& result) {
    const std::size_t runs = run_list_.size();
    std::uint64_t total = 0;
    for (const Run& r : run_list_) total += r.count;
    const std::size_t leaves = static_cast<std::size_t>(std::min<std::uint64_t>(
        {static_cast<std::uint64_t>(std::max(merge_.partitions, 1)), runs / 2,
         total / std::max<std::uint64_t>(merge_.min_partition_records, 1)}));
    const std::size_t buffer = std::max(merge_.memory / std::max<std::size_t>(runs, 1), kMinRunBuffer);
    stats_.widest_merge = std::max(stats_.widest_merge, leaves > 1 ? (runs + leaves - 1) / leaves : runs);
    auto readers_for = [&](std::size_t first, std::size_t count) {
        std::vector<RunReader> readers;
        readers.reserve(count);
        for (std::size_t r = first; r < first + count; ++r) {
            readers.emplace_back(run_list_[r], size_, buffer);
        }
        return readers;
    };
    Output out(size_, &work, &result);
    if (leaves <= 1) {
        std::vector<RunReader> readers = readers_for(0, runs);
        merge_any(readers, size_, out);
        return;
    }
    std::vector<std::unique_ptr<RecordStream>> streams;
    std::vector<std::thread> threads;
    for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
        streams.push_back(std::make_unique<RecordStream>(size_, kStreamBlock));
        const std::size_t first = leaf * runs / leaves;
        const std::size_t count = (leaf + 1) * runs / leaves - first;
        threads.emplace_back([&, first, count, stream = streams.back().get()] {
            std::vector<RunReader> readers = readers_for(first, count);
            // Repeats within the leaf's runs go no further.
            struct ToStream {
                RecordStream* stream;
                std::size_t size;
                void put(const std::uint8_t* record, std::size_t shared) {
                    if (shared != size) stream->put(record, shared);
                }
            } to_stream{stream, size_};
            merge_any(readers, size_, to_stream);
            stream->close();
        });
    }
    std::vector<StreamSource> sources;
    for (auto& stream : streams) {
        stream->start();
        sources.push_back(StreamSource{stream.get()});
    }
    merge_any(sources, size_, out);
    for (auto& stream : streams) stream->abandon();  // only after a failure is anything left
    for (std::thread& t : threads) t.join();
}

std::size_t WorkFile::max_fan_in(const MergeSettings& merge) {
    return std::max<std::size_t>(2, merge.memory / kMinRunBuffer);
}

void WorkFile::finish(Writer& work, Writer& result) {
    wait_for_runs();
    if (run_failure().raised()) return;

    if (handed_over_ == 0) {
        // Everything is in the buffer (or there was no input at all).
        if (buffer_ != nullptr) {
            const BufferView view{size_, buffer_, pool_.buffer_bytes()};
            view.sort(fill_);
            Output out(size_, &work, &result);
            view.emit(fill_, out);
            pool_.give_back(buffer_);
            buffer_ = nullptr;
        }
    } else {
        // The sort threads' run files are only read from now on.
        for (auto& file : run_files_) {
            if (file) file->records.release_buffer();
        }
        merge_runs_into_fewer(max_fan_in(merge_));
        if (!run_failure().raised()) merge_final(work, result);
        run_list_.clear();
        run_files_.clear();
        merged_runs_[0].reset();
        merged_runs_[1].reset();
    }
    work.flush();
    result.flush();
}

}  // namespace mx::sort
