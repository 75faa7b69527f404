#include "record_sort.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mx::sort {
namespace {
constexpr char kInputName[] = "tolvar.in";
// Sample records per bucket at least, so that buckets come out about even.
constexpr std::size_t kOversample = 16;
// Input records a distributing thread takes through all five work files
// at a time.
constexpr std::size_t kCachedRecords = 128;
// An input of at most one block of records is sorted on one thread.
constexpr std::size_t kOneThreadRecords = 4096;

// Runs `task(i)` for i in [0, n), each on its own thread.
template <class Task>
void on_threads(unsigned n, Task task) {
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < n; ++i) threads.emplace_back(task, i);
    for (std::thread& t : threads) t.join();
}

std::uint64_t mix(std::uint64_t z) {  // splitmix64
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Reads up to `count` records into `out`, at record `first` or, when
// `first` is negative, from the current position; completes a short last
// record with spaces. Returns the number of records, or -1 after a read
// error (raised).
std::ptrdiff_t read_records(int fd, std::uint8_t* out, std::size_t count, std::int64_t first) {
    const std::size_t size = count * kInputRecordSize;
    const off_t offset = first < 0 ? -1 : static_cast<off_t>(first) * kInputRecordSize;
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = offset < 0 ? ::read(fd, out + got, size - got)
                                     : ::pread(fd, out + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            run_failure().raise("read", kInputName, errno);
            return -1;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    const std::size_t records = (got + kInputRecordSize - 1) / kInputRecordSize;
    if (records * kInputRecordSize > got) std::memset(out + got, ' ', records * kInputRecordSize - got);
    return static_cast<std::ptrdiff_t>(records);
}

// Input blocks for the distributing threads: a regular file is read at the
// blocks' offsets, side by side; anything else in order, after the records
// already read ahead from it.
class BlockSource {
public:
    BlockSource(int fd, bool positional, std::uint64_t records, const std::vector<std::uint8_t>& head,
                std::size_t head_records, std::size_t block_records)
        : fd_(fd),
          positional_(positional),
          records_(records),
          head_(head),
          head_records_(head_records),
          block_(block_records) {}

    // The next block: its records are at `data` (`buffer` or the records
    // read ahead). Returns how many there are: 0 at the end or after a
    // failure.
    std::size_t next(std::uint8_t* buffer, const std::uint8_t*& data) {
        data = buffer;
        if (run_failure().raised()) return 0;
        const std::uint64_t first = next_.fetch_add(1) * block_;
        if (positional_) {
            if (first >= records_) return 0;
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(block_, records_ - first));
            const std::ptrdiff_t n = read_records(fd_, buffer, count, static_cast<std::int64_t>(first));
            return n < 0 ? 0 : static_cast<std::size_t>(n);
        }
        if (first < head_records_) {
            data = head_.data() + first * kInputRecordSize;
            return static_cast<std::size_t>(std::min<std::uint64_t>(block_, head_records_ - first));
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_) return 0;
        const std::ptrdiff_t n = read_records(fd_, buffer, block_, -1);
        if (n < static_cast<std::ptrdiff_t>(block_)) ended_ = true;
        return n < 0 ? 0 : static_cast<std::size_t>(n);
    }

private:
    int fd_;
    bool positional_;
    std::uint64_t records_;
    const std::vector<std::uint8_t>& head_;
    std::size_t head_records_;
    std::size_t block_;
    std::atomic<std::uint64_t> next_{0};
    std::mutex mutex_;
    bool ended_ = false;
};

// Groups of consecutive records at places spread evenly over the input,
// each at a pseudo-random point of its stretch, read side by side.
std::vector<std::uint8_t> read_sample(int fd, std::uint64_t records, const SortSettings& s) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::size_t>(s.group_records, 1), records));
    const std::size_t groups = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(records / length, 1, std::max<std::size_t>(s.sample_groups, 1)));
    std::vector<std::uint8_t> sample(groups * length * kInputRecordSize);
    const std::uint64_t span = records - length;  // first records a group may start at
    on_threads(std::min<unsigned>(s.threads, static_cast<unsigned>(groups)), [&](unsigned t) {
        for (std::size_t g = t; g < groups && !run_failure().raised(); g += s.threads) {
            // At a pseudo-random point of the group's stretch.
            const double at = static_cast<double>(mix(g) >> 11) / 9007199254740992.0;  // [0, 1)
            const auto first = std::min<std::uint64_t>(
                span, static_cast<std::uint64_t>((static_cast<double>(g) + at) * static_cast<double>(span + 1) /
                                                 static_cast<double>(groups)));
            std::uint8_t* out = sample.data() + g * length * kInputRecordSize;
            const std::ptrdiff_t n = read_records(fd, out, length, static_cast<std::int64_t>(first));
            // A file cut short meanwhile: the rest of the group stays spaces.
            if (n >= 0 && static_cast<std::size_t>(n) < length) {
                std::memset(out + n * kInputRecordSize, ' ', (length - n) * kInputRecordSize);
            }
        }
    });
    return sample;
}

// How many buckets each work file gets, the buffers of the buckets, and the
// threads that fill and sort them.
struct Plan {
    std::array<std::size_t, kWorkFileCount> buckets{};
    std::size_t buffer_bytes = 0;   // shared buffer of a bucket
    std::size_t private_bytes = 0;  // a thread's own buffer of a bucket
    unsigned fill_threads = 1;
    std::array<std::size_t, kWorkFileCount> extent_bytes{};
    std::size_t files = 1;  // temporary files per work file
    unsigned sort_threads = 1;
    std::size_t sort_bytes = 0;  // per sorting thread
};

// Buckets of about half a sorting thread's memory (at most half of
// `cache_bucket`, so that a bucket's sort stays in the cache on few cores
// too), as many as the sample
// can place evenly and the bucket buffers allow; when the buffers limit
// them, the larger buckets are sorted in parts, still on every core (fewer
// threads with room for whole buckets left most cores idle on large
// inputs). Half the bucket memory is the threads' own buffers: as many
// threads fill buckets as it holds.
Plan plan_buckets(std::uint64_t records, std::size_t samples, const SortSettings& s) {
    Plan plan;
    const unsigned threads = std::max(1u, s.threads);
    const std::size_t most = std::max<std::size_t>(1, samples / kOversample);
    std::size_t total = 0;
    for (int k = 0; k < kWorkFileCount; ++k) {
        const std::size_t per_bucket =
            std::max<std::size_t>(1, std::min(s.sort_memory / threads, s.cache_bucket) / 2 /
                                         static_cast<std::size_t>(WorkFile::memory_for(kWorkRecordSize[k], 1)));
        plan.buckets[k] =
            static_cast<std::size_t>(std::clamp<std::uint64_t>((records + per_bucket - 1) / per_bucket, 1, most));
        total += plan.buckets[k];
    }
    const std::size_t half = s.bucket_memory / 2;
    const std::size_t buffers = std::max<std::size_t>(kWorkFileCount, half / s.min_bucket_buffer);
    if (total > buffers) {
        std::size_t scaled = 0;
        for (std::size_t& b : plan.buckets) {
            b = std::max<std::size_t>(1, b * buffers / total);
            scaled += b;
        }
        total = scaled;
    }
    plan.private_bytes = s.private_buffer;
    plan.fill_threads = static_cast<unsigned>(std::clamp<std::size_t>(half / (total * plan.private_bytes), 1, threads));
    plan.buffer_bytes = std::clamp((s.bucket_memory - plan.fill_threads * total * plan.private_bytes) /
                                       (total + kWorkFileCount * plan.fill_threads) / 64 * 64,
                                   std::max(s.min_bucket_buffer, plan.private_bytes),
                                   std::max(s.max_bucket_buffer, plan.private_bytes));
    for (int k = 0; k < kWorkFileCount; ++k) {
        const std::uint64_t per_bucket = records / plan.buckets[k] + 1;
        plan.extent_bytes[k] =
            static_cast<std::size_t>(std::clamp<std::uint64_t>(per_bucket * kWorkRecordSize[k] / 4, 64 << 10, 1 << 20));
    }
    // Writes to one file wait for each other: about one file per thread.
    plan.files = std::clamp<std::size_t>(threads / kWorkFileCount, 1, 4);
    plan.sort_threads = threads;
    plan.sort_bytes = s.sort_memory / plan.sort_threads;
    return plan;
}

// Every work file sorted in memory at once: on one thread for a small
// input, else one thread per work file.
bool sort_all_in_memory(const std::uint8_t* input, std::size_t count, unsigned threads,
                        const std::array<Writer*, 2 * kWorkFileCount>& outputs) {
    auto sort_file = [&](unsigned k) {
        SortArena arena(static_cast<std::size_t>(WorkFile::memory_for(kWorkRecordSize[k], count)), 0,
                        std::max<std::size_t>(count, 1) * kWorkRecordSize[k]);
        WorkFile::sort_in_memory(static_cast<int>(k), input, count, arena, *outputs[k], *outputs[kWorkFileCount + k]);
    };
    if (count <= kOneThreadRecords || threads < 2) {
        for (unsigned k = 0; k < kWorkFileCount; ++k) sort_file(k);
    } else {
        on_threads(kWorkFileCount, sort_file);
    }
    return !run_failure().raised();
}

}  // namespace

SortSettings default_settings(unsigned cores) {
    SortSettings s;
    s.threads = std::max(1u, cores);
    return s;
}

bool sort_records(int input, const struct stat& st, const SortSettings& s,
                  const std::array<Writer*, 2 * kWorkFileCount>& outputs, SortReport* report) {
    const bool positional = S_ISREG(st.st_mode);
    std::size_t per_record = kInputRecordSize;
    for (std::size_t size : kWorkRecordSize) per_record += static_cast<std::size_t>(WorkFile::memory_for(size, 1));
    const std::size_t direct = s.direct_memory / per_record;
    const std::size_t block = std::max<std::size_t>(s.block_records, 1);

    // Records read ahead: all of a small input, or the start of one that
    // cannot be read at offsets.
    std::vector<std::uint8_t> head;
    std::size_t head_records = 0;
    std::uint64_t records = 0;
    bool whole = false;  // head holds the whole input
    if (positional) {
        records = (static_cast<std::uint64_t>(st.st_size) + kInputRecordSize - 1) / kInputRecordSize;
        if (records <= direct) {
            head.resize(static_cast<std::size_t>(records) * kInputRecordSize);
            const std::ptrdiff_t n = read_records(input, head.data(), static_cast<std::size_t>(records), 0);
            if (n < 0) return false;
            head_records = static_cast<std::size_t>(n);
            whole = true;
        }
    } else {
        while (!whole && head_records <= direct) {
            head.resize((head_records + block) * kInputRecordSize);
            const std::ptrdiff_t n = read_records(input, head.data() + head_records * kInputRecordSize, block, -1);
            if (n < 0) return false;
            head_records += static_cast<std::size_t>(n);
            whole = static_cast<std::size_t>(n) < block;
        }
        head.resize(head_records * kInputRecordSize);
        records = std::max<std::uint64_t>(head_records, std::uint64_t{head_records} * 16);
    }
    if (whole) {
        if (report != nullptr) report->in_memory = true;
        return sort_all_in_memory(head.data(), head_records, s.threads, outputs);
    }

    // Splitters from a sample: one spread over a regular file, the records
    // read ahead of anything else.
    std::vector<std::uint8_t> sample = positional ? read_sample(input, records, s) : head;
    if (run_failure().raised()) return false;
    const std::size_t samples = sample.size() / kInputRecordSize;
    const Plan plan = plan_buckets(records, samples, s);
    std::vector<std::unique_ptr<WorkFile>> work(kWorkFileCount);
    on_threads(kWorkFileCount, [&](unsigned k) {
        const std::size_t size = kWorkRecordSize[k];
        std::vector<std::uint8_t> keys(samples * size);
        for (std::size_t i = 0; i < samples; ++i) {
            make_work_record(static_cast<int>(k), sample.data() + i * kInputRecordSize, keys.data() + i * size);
        }
        work[k] = std::make_unique<WorkFile>(static_cast<int>(k), choose_key_ranges(size, keys, plan.buckets[k]));
    });
    std::vector<std::uint8_t>().swap(sample);

    // Distribution: every thread reads blocks and hands their work records
    // to the buckets of all five work files.
    {
        const unsigned threads = plan.fill_threads;
        std::size_t buckets = 0;
        for (const auto& w : work) buckets += w->buckets();
        // A shared buffer per bucket and a spare per thread and work file,
        // and each thread's own buffers.
        const std::size_t shared = (buckets + threads * kWorkFileCount) * plan.buffer_bytes;
        const std::size_t own = buckets * plan.private_bytes;
        std::unique_ptr<std::uint8_t[]> memory(new std::uint8_t[shared + threads * own]);
        std::uint8_t* next = memory.get();
        for (int k = 0; k < kWorkFileCount; ++k) {
            if (!work[k]->open(plan.files, next, plan.buffer_bytes, plan.private_bytes, plan.extent_bytes[k]))
                return false;
            next += work[k]->buckets() * plan.buffer_bytes;
        }
        std::vector<std::array<ThreadBuckets, kWorkFileCount>> mine(threads);
        for (unsigned t = 0; t < threads; ++t) {
            std::uint8_t* own_next = memory.get() + shared + t * own;
            for (int k = 0; k < kWorkFileCount; ++k) {
                std::uint8_t* spare = next + (t * kWorkFileCount + k) * plan.buffer_bytes;
                work[k]->attach(mine[t][k], own_next, plan.private_bytes, spare);
                own_next += work[k]->buckets() * plan.private_bytes;
            }
        }
        BlockSource source(input, positional, records, head, head_records, block);
        std::unique_ptr<std::uint8_t[]> blocks(new std::uint8_t[threads * block * kInputRecordSize]);
        on_threads(threads, [&](unsigned t) {
            std::uint8_t* buffer = blocks.get() + t * block * kInputRecordSize;
            const std::uint8_t* data = nullptr;
            for (std::size_t n; (n = source.next(buffer, data)) > 0;) {
                // A few records at a time for all five work files, so that
                // they are still in the cache for the next one.
                for (std::size_t at = 0; at < n; at += kCachedRecords) {
                    const std::size_t count = std::min(kCachedRecords, n - at);
                    for (int k = 0; k < kWorkFileCount; ++k) {
                        work[k]->add(data + at * kInputRecordSize, count, mine[t][k]);
                    }
                }
            }
            for (int k = 0; k < kWorkFileCount; ++k) work[k]->hand_over(mine[t][k]);
        });
        // What the shared buffers hold, once every block is in.
        on_threads(threads, [&](unsigned t) {
            for (int k = 0; k < kWorkFileCount; ++k) {
                const std::size_t n = work[k]->buckets();
                work[k]->flush(t * n / threads, (t + 1) * n / threads);
            }
        });
        std::vector<std::uint8_t>().swap(head);
        if (run_failure().raised()) return false;
    }

    // The buckets of all work files side by side, each work file's in order
    // and all of them at the same pace, so that the output files grow
    // together.
    struct Task {
        double at;
        int file;
        std::size_t bucket;
    };
    std::vector<Task> tasks;
    for (int k = 0; k < kWorkFileCount; ++k) {
        const std::size_t n = work[k]->buckets();
        for (std::size_t b = 0; b < n; ++b) {
            tasks.push_back(Task{(static_cast<double>(b) + 0.5) / static_cast<double>(n), k, b});
        }
    }
    std::stable_sort(tasks.begin(), tasks.end(), [](const Task& a, const Task& b) { return a.at < b.at; });
    std::atomic<std::size_t> next_task{0};
    on_threads(plan.sort_threads, [&](unsigned) {
        SortArena arena(plan.sort_bytes);
        for (std::size_t i; (i = next_task.fetch_add(1)) < tasks.size() && !run_failure().raised();) {
            const Task& task = tasks[i];
            work[task.file]->sort_bucket(task.bucket, arena, *outputs[task.file], *outputs[kWorkFileCount + task.file]);
        }
        // Sorts waiting for a bucket that failed wait no more.
        if (run_failure().raised()) {
            for (auto& w : work) w->abort();
        }
    });
    if (report != nullptr) {
        report->sort_threads = plan.sort_threads;
        for (int k = 0; k < kWorkFileCount; ++k) report->files[k] = work[k]->stats();
    }
    return !run_failure().raised();
}

}  // namespace mx::sort
