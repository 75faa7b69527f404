#include "sorter.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "files.h"
#include "records.h"
#include "work_file.h"

namespace mx::sort {
namespace {

constexpr char kInputName[] = "tolvar.in";
// Input is read in blocks of this many records into a small ring that the
// five work-file threads consume at their own pace.
constexpr std::size_t kBlockRecords = 4096;
constexpr std::size_t kRingSlots = 8;
constexpr unsigned kMaxReaders = 3;
constexpr std::size_t kSortMemory = 32 << 20;  // all sort buffers together
constexpr std::size_t kMergeMemory = 6 << 20;  // run buffers of one work file's merge
constexpr unsigned kMaxSortThreads = 8;
constexpr unsigned kMergeWeights = 1 + 2 + 2 + 1 + 2;

// Blocks of input records, read by a few reader threads (block `seq` into
// slot seq % kRingSlots) and read by every work file thread; a slot is
// reused for the block kRingSlots further on once all of them are done.
class Ring {
public:
    explicit Ring(int consumers) : consumers_(consumers) {
        for (std::size_t i = 0; i < kRingSlots; ++i) {
            slots_[i].data.reset(new std::uint8_t[kBlockRecords * kInputRecordSize]);
            slots_[i].free_for = i;
        }
    }

    // Reader: claims the next block and waits until its slot is free; nullptr
    // once the input has ended before it, or on abort.
    std::uint8_t* claim(std::uint64_t& seq) {
        std::unique_lock<std::mutex> lock(mutex_);
        seq = next_++;
        Slot& s = slots_[seq % kRingSlots];
        changed_.wait(lock, [&] { return aborted_ || seq >= blocks_ || s.free_for == seq; });
        return aborted_ || seq >= blocks_ ? nullptr : s.data.get();
    }
    void publish(std::uint64_t seq, std::size_t records) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Slot& s = slots_[seq % kRingSlots];
            s.holds = seq;
            s.records = records;
            s.pending = consumers_;
        }
        changed_.notify_all();
    }
    // Reader: the input ends before block `blocks`.
    void close(std::uint64_t blocks) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            blocks_ = std::min(blocks_, blocks);
        }
        changed_.notify_all();
    }
    void abort() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            aborted_ = true;
        }
        changed_.notify_all();
    }

    // Consumer: waits for block `seq`; nullptr at the end of input or on abort.
    const std::uint8_t* acquire(std::uint64_t seq, std::size_t& records) {
        std::unique_lock<std::mutex> lock(mutex_);
        Slot& s = slots_[seq % kRingSlots];
        changed_.wait(
            lock, [&] { return aborted_ || seq >= blocks_ || (s.pending > 0 && s.holds == seq); });
        if (aborted_ || seq >= blocks_) return nullptr;
        records = s.records;
        return s.data.get();
    }
    void release(std::uint64_t seq) {
        bool freed;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Slot& s = slots_[seq % kRingSlots];
            freed = --s.pending == 0;
            if (freed) s.free_for = seq + kRingSlots;
        }
        if (freed) changed_.notify_all();
    }

private:
    struct Slot {
        std::unique_ptr<std::uint8_t[]> data;
        std::uint64_t free_for = 0;  // the block that may be read into it next
        std::uint64_t holds = 0;     // the block in it while pending > 0
        std::size_t records = 0;
        int pending = 0;  // consumers that have not released it yet
    };

    const int consumers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Slot slots_[kRingSlots];
    std::uint64_t next_ = 0;  // next block to claim
    bool aborted_ = false;
    std::uint64_t blocks_ = UINT64_MAX;
};

// Fills `buffer` with up to `size` bytes from `offset` (or, when `offset` is
// negative, from the current position); returns the count, or -1 on error.
ssize_t read_full(int fd, std::uint8_t* buffer, std::size_t size, off_t offset) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n =
            offset < 0 ? ::read(fd, buffer + got, size - got)
                       : ::pread(fd, buffer + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// One of the reader threads: reads the blocks it claims into the ring.
// Copying out of the page cache is a large share of the input phase, so a
// regular file is read by several of them at once at the blocks' offsets.
// A short last record is completed with spaces.
void read_input(int fd, bool positional, Ring& ring) {
    const std::size_t capacity = kBlockRecords * kInputRecordSize;
    for (;;) {
        std::uint64_t seq = 0;
        std::uint8_t* block = ring.claim(seq);
        if (block == nullptr) return;
        const off_t offset = positional ? static_cast<off_t>(seq * capacity) : -1;
        const ssize_t got = read_full(fd, block, capacity, offset);
        if (got < 0) {
            run_failure().raise("read", kInputName, errno);
            ring.abort();
            return;
        }
        const std::size_t bytes = static_cast<std::size_t>(got);
        const std::size_t records = (bytes + kInputRecordSize - 1) / kInputRecordSize;
        std::memset(block + bytes, ' ', records * kInputRecordSize - bytes);
        if (records > 0) ring.publish(seq, records);
        if (bytes < capacity) {
            ring.close(records > 0 ? seq + 1 : seq);
            return;
        }
    }
}

// Feeds one work file from the ring until the input ends.
void fill_work_file(WorkFile& work, Ring& ring) {
    std::size_t records = 0;
    for (std::uint64_t seq = 0;; ++seq) {
        const std::uint8_t* block = ring.acquire(seq, records);
        if (block == nullptr) break;
        work.add(block, records);
        ring.release(seq);
        if (run_failure().raised()) {
            ring.abort();
            return;
        }
    }
    work.end_input();
}

// Runs `task(k)` for every work file, each on its own thread.
template <class Task>
void for_each_work_file(Task task) {
    std::vector<std::thread> threads;
    for (int k = 0; k < kWorkFileCount; ++k) threads.emplace_back(task, k);
    for (std::thread& t : threads) t.join();
}

// Cores this process may run on (fewer than the machine's under taskset or
// a container's CPU set).
unsigned usable_cores() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

void remove_file(const std::string& name) {
    ::unlink(name.c_str());
}

// Moves the ten finished files to their names. Result files go last, so
// that a complete set of results always comes with its work files.
bool publish_files() {
    for (int k = 0; k < kWorkFileCount; ++k) {
        const std::string name = WorkFile::work_name(k);
        if (::rename(WorkFile::temporary_name(name).c_str(), name.c_str()) != 0) {
            run_failure().raise("rename to", name, errno);
            return false;
        }
    }
    for (int k = 0; k < kWorkFileCount; ++k) {
        const std::string name = WorkFile::result_name(k);
        if (::rename(WorkFile::temporary_name(name).c_str(), name.c_str()) != 0) {
            run_failure().raise("rename to", name, errno);
            for (int j = 0; j < k; ++j) remove_file(WorkFile::result_name(j));
            return false;
        }
    }
    return true;
}

}  // namespace

int run_sort() {
    const int input = ::open(kInputName, O_RDONLY | O_CLOEXEC);
    if (input < 0) return 0;
    struct stat st {};
    if (::fstat(input, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(input);
        return 0;
    }
    ::posix_fadvise(input, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Past a file size limit, let writes fail with an error we can report.
    std::signal(SIGXFSZ, SIG_IGN);

    // Files of an earlier run must not be taken for this run's.
    for (int k = 0; k < kWorkFileCount; ++k) {
        remove_file(WorkFile::result_name(k));
        remove_file(WorkFile::work_name(k));
    }

    {
        // Sorting full buffers is the bulk of the work: it gets the cores.
        const unsigned cores = usable_cores();
        const unsigned sort_threads = std::min(cores, kMaxSortThreads);
        const std::size_t buffers = kWorkFileCount + sort_threads;  // one filling per work file
        SortPool pool(buffers, kSortMemory / buffers, static_cast<int>(sort_threads));
        std::vector<std::unique_ptr<WorkFile>> work;
        for (int k = 0; k < kWorkFileCount; ++k) {
            // The merges run side by side: cores go by the work of each, about
            // twice as much per record for the long records as for the short.
            MergeSettings merge;
            merge.memory = kMergeMemory;
            const unsigned weight = kWorkRecordSize[k] > 8 ? 2 : 1;
            merge.partitions = static_cast<int>(
                std::max(1u, (cores * weight + kMergeWeights / 2) / kMergeWeights));
            work.push_back(std::make_unique<WorkFile>(k, pool, merge));
        }
        {
            Ring ring(kWorkFileCount);
            // Only a regular file can be read at offsets; anything else in order.
            const bool positional = S_ISREG(st.st_mode);
            const unsigned readers = positional ? std::clamp(cores / 4, 1u, kMaxReaders) : 1;
            std::vector<std::thread> reader_threads;
            for (unsigned i = 0; i < readers; ++i)
                reader_threads.emplace_back(read_input, input, positional, std::ref(ring));
            for_each_work_file([&](int k) { fill_work_file(*work[k], ring); });
            for (std::thread& t : reader_threads) t.join();
        }
        ::close(input);
        // The merges need the memory of the sort buffers.
        pool.wait_idle();
        pool.release_free_buffers();
        if (!run_failure().raised()) for_each_work_file([&](int k) { work[k]->finish(); });
    }

    if (!run_failure().raised() && publish_files()) return 0;
    for (int k = 0; k < kWorkFileCount; ++k) {
        remove_file(WorkFile::temporary_name(WorkFile::work_name(k)));
        remove_file(WorkFile::temporary_name(WorkFile::result_name(k)));
    }
    std::fprintf(stderr, "%s\n", run_failure().message().c_str());
    return 1;
}

}  // namespace mx::sort
