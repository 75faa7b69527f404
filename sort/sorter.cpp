#include "sorter.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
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
#include "workdir.h"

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
constexpr std::size_t kWorkWriterBuffer = 256 << 10;
constexpr std::size_t kResultWriterBuffer = 64 << 10;
constexpr int kWorkWriters = 3;  // threads writing each work file behind its merge

// Blocks of input records, read by a few reader threads (block `seq` into
// slot seq % kRingSlots) and read by every work file thread; a slot is
// reused for the block kRingSlots further on once all of them are done.
class Ring {
public:
    Ring(int consumers, std::size_t block_records)
        : consumers_(consumers), block_records_(block_records) {
        for (std::size_t i = 0; i < kRingSlots; ++i) {
            slots_[i].data.reset(new std::uint8_t[block_records * kInputRecordSize]);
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
    std::size_t block_records() const { return block_records_; }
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
    const std::size_t block_records_;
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
    const std::size_t capacity = ring.block_records() * kInputRecordSize;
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
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

void say(const std::string& text) { std::fprintf(stderr, "%s\n", visible(text).c_str()); }

std::string reason(const std::string& what, int error) {
    return "sort: cannot " + what + ": " + std::strerror(error);
}

// The ten names a run writes: work files 1 to 5, then result files 1 to 5.
std::vector<std::string> output_names() {
    std::vector<std::string> names;
    for (int k = 0; k < kWorkFileCount; ++k) names.push_back(WorkFile::work_name(k));
    for (int k = 0; k < kWorkFileCount; ++k) names.push_back(WorkFile::result_name(k));
    return names;
}

// As many open files as the hard limit allows: a run needs a few per sort
// thread and work file.
void raise_open_file_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Opens "tolvar.in". Returns the descriptor, or -1: then `error` is 0 when
// there is no such name at all, else why a present input cannot be read.
int open_input(int& error) {
    error = 0;
    // Not blocking on a FIFO without a writer: it reads as empty.
    const int fd = ::open(kInputName, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        struct stat st {};
        // A dangling link is present, only not readable.
        if (error == ENOENT && ::lstat(kInputName, &st) != 0 && errno == ENOENT) error = 0;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Removes the old results and work files and what killed runs left, so
// that nothing of an earlier run can be taken for this run's. False, with
// a message, when one of them cannot be removed: then nothing is changed.
bool clear_old_files(const std::vector<std::string>& names, bool quiet) {
    std::string name;
    int error = 0;
    if (!check_removable(names, name, error)) {
        if (!quiet) say(reason("remove " + name, error));
        return false;
    }
    // Result files first, so that even a run killed here leaves no result
    // file without its work file; a signal waits until all are gone.
    TemporariesLock lock;
    for (auto n = names.rbegin(); n != names.rend(); ++n) {
        if (::unlink(n->c_str()) != 0 && errno != ENOENT) {
            if (!quiet) say(reason("remove " + *n, errno));
            return false;
        }
    }
    remove_leftovers(names);
    return true;
}

// Sort buffers for all work files together: sized to the input when its
// size is known, so that a small input does not take the whole budget.
std::size_t sort_buffer_bytes(const struct stat& st, std::size_t buffers) {
    const std::size_t most = kSortMemory / buffers;
    if (!S_ISREG(st.st_mode)) return most;
    const std::size_t records =
        (static_cast<std::size_t>(st.st_size) + kInputRecordSize - 1) / kInputRecordSize;
    // Enough for every record of the longest work record, with its entry.
    const std::size_t per_record = kMaxWorkRecordSize + sizeof(WorkFile::Entry);
    const std::size_t need = (records * per_record + 64 + 4095) / 4096 * 4096;
    return std::min(most, need);
}

// Moves the ten finished files to their names: each gets its temporary
// name, is closed (so that late write errors are seen), then all are
// renamed, work files first and result files last, so that a complete set
// of results always comes with its work files. Holds the list of
// temporaries meanwhile: a signal waits until the set is complete.
bool publish(std::vector<Writer*>& files, const std::vector<std::string>& names) {
    TemporariesLock lock;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i]->disk_name().empty() &&
            !link_temporary(files[i]->fd(), names[i], files[i]->disk_name())) {
            run_failure().raise("create", names[i], errno);
            return false;
        }
    }
    for (Writer* file : files) {
        if (!file->close()) return false;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (::rename(files[i]->disk_name().c_str(), names[i].c_str()) != 0) {
            run_failure().raise("rename to", names[i], errno);
            for (std::size_t j = 0; j < i; ++j) ::unlink(names[j].c_str());
            return false;
        }
        forget_temporary(files[i]->disk_name());
        files[i]->disk_name().clear();
    }
    return true;
}

// Reads the input and writes the ten files; false after a failure (in
// run_failure()).
bool sort_input(int input, const struct stat& st, const std::vector<std::string>& names,
                std::vector<std::unique_ptr<Writer>>& outputs) {
    // Sorting full buffers is the bulk of the work: it gets the cores.
    const unsigned cores = usable_cores();
    const unsigned sort_threads = std::min(cores, kMaxSortThreads);
    const std::size_t buffers = kWorkFileCount + sort_threads;  // one filling per work file
    const std::size_t buffer_bytes = sort_buffer_bytes(st, buffers);
    // An input that fits in the buffers is sorted by the work files'
    // threads themselves; no sort threads are started for it.
    const bool fits = buffer_bytes < kSortMemory / buffers;
    SortPool pool(buffers, buffer_bytes, fits ? 0 : static_cast<int>(sort_threads));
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
    // Only a regular file can be read at offsets; anything else in order.
    const bool positional = S_ISREG(st.st_mode);
    std::size_t block_records = kBlockRecords;
    std::size_t blocks = 2;  // at least; unknown for anything but a regular file
    if (positional) {
        const auto records =
            (static_cast<std::size_t>(st.st_size) + kInputRecordSize - 1) / kInputRecordSize;
        block_records = std::clamp<std::size_t>(records, 1, kBlockRecords);
        blocks = (records + block_records - 1) / block_records;
    }
    // An input of one block is not worth threads: it is read, sorted and
    // written on this thread.
    const bool small = blocks <= 1;
    if (small) {
        const std::size_t capacity = block_records * kInputRecordSize;
        const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[capacity]);
        std::uint8_t* const block = buffer.get();
        for (off_t at = 0;;) {
            const ssize_t got = read_full(input, block, capacity, at);
            if (got < 0) {
                run_failure().raise("read", kInputName, errno);
                break;
            }
            const auto bytes = static_cast<std::size_t>(got);
            const std::size_t records = (bytes + kInputRecordSize - 1) / kInputRecordSize;
            std::memset(block + bytes, ' ', records * kInputRecordSize - bytes);
            for (auto& w : work) w->add(block, records);
            if (bytes < capacity || run_failure().raised()) break;
            at += got;
        }
        for (auto& w : work) w->end_input();
    } else {
        Ring ring(kWorkFileCount, block_records);
        const unsigned readers =
            positional ? static_cast<unsigned>(std::clamp<std::size_t>(
                             std::min<std::size_t>(cores / 4, blocks), 1, kMaxReaders))
                       : 1;
        std::vector<std::thread> reader_threads;
        for (unsigned i = 0; i < readers; ++i) {
            reader_threads.emplace_back(read_input, input, positional, std::ref(ring));
        }
        for_each_work_file([&](int k) { fill_work_file(*work[k], ring); });
        for (std::thread& t : reader_threads) t.join();
    }
    // The merges need the memory of the sort buffers.
    pool.wait_idle();
    pool.release_free_buffers();
    if (run_failure().raised()) return false;
    const auto finish = [&](int k) {
        work[k]->finish(*outputs[k], *outputs[kWorkFileCount + k]);
    };
    if (small) {
        for (int k = 0; k < kWorkFileCount; ++k) finish(k);
    } else {
        // The final merges put records in order; their writes go on beside them.
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            // A single writer of a file is slower than its merge.
            outputs[i]->write_behind(i < kWorkFileCount ? kWorkWriters : 1);
        }
        for_each_work_file(finish);
    }
    if (run_failure().raised()) return false;
    std::vector<Writer*> files;
    for (auto& output : outputs) files.push_back(output.get());
    return publish(files, names);
}

}  // namespace

int run_sort(const RunSettings& settings) {
    run_failure().clear();
    raise_open_file_limit();
    // Past a file size limit, let writes fail with an error we can report.
    std::signal(SIGXFSZ, SIG_IGN);

    // One run at a time in a directory: the lock is held until the end.
    int directory = -1;
    int error = 0;
    const LockResult lock = lock_directory(directory, error, settings.lock_wait_seconds);
    struct DirectoryHold {
        int fd;
        ~DirectoryHold() {
            if (fd >= 0) ::close(fd);
        }
    } hold{directory};
    if (lock == LockResult::Failed) {
        say(reason("open this directory", error));
        return 1;
    }
    if (lock == LockResult::TimedOut) {
        say("sort: another sort is still working in this directory after " +
            std::to_string(settings.lock_wait_seconds) + " s; giving up");
        return 1;
    }

    int input_error = 0;
    const int input = open_input(input_error);
    if (input < 0 && input_error == 0) return 0;  // no input: nothing to do, nothing touched
    struct InputHold {
        int fd;
        ~InputHold() {
            if (fd >= 0) ::close(fd);
        }
    } input_hold{input};

    const std::vector<std::string> names = output_names();
    if (input < 0) {
        // Results of an earlier run must not pass for this one's.
        clear_old_files(names, true);
        say(reason(std::string("read ") + kInputName, input_error));
        return 1;
    }
    if (!clear_old_files(names, false)) return 1;

    struct stat st {};
    ::fstat(input, &st);
    if (S_ISREG(st.st_mode)) ::posix_fadvise(input, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Writer buffers no larger than the files can get.
    std::size_t records = SIZE_MAX / kMaxWorkRecordSize;
    if (S_ISREG(st.st_mode)) {
        records = (static_cast<std::size_t>(st.st_size) + kInputRecordSize - 1) / kInputRecordSize;
    }
    std::vector<std::unique_ptr<Writer>> outputs;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t most = i < kWorkFileCount ? kWorkWriterBuffer : kResultWriterBuffer;
        const std::size_t size = i < kWorkFileCount ? kWorkRecordSize[i] : kReferenceSize;
        outputs.push_back(std::make_unique<Writer>(std::clamp(records * size, size, most)));
        if (!outputs.back()->create(names[i], true, names[i])) break;
    }
    const bool done = !run_failure().raised() && sort_input(input, st, names, outputs);
    if (done) return 0;
    outputs.clear();
    remove_temporaries();
    say(run_failure().message());
    return 1;
}

}  // namespace mx::sort
