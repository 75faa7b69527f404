#include "sorter.hpp"

#include <fcntl.h>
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

#include "files.hpp"
#include "records.hpp"
#include "work_file.hpp"

namespace tolvar {
namespace {

constexpr char kInputName[] = "tolvar.in";
// Input is read in blocks of this many records into a small ring that the
// five work-file threads consume at their own pace.
constexpr std::size_t kBlockRecords = 4096;
constexpr std::size_t kRingSlots = 4;
constexpr std::size_t kSortMemory = 32 << 20;  // all sort buffers together
constexpr std::size_t kMergeMemory = 6 << 20;  // run buffers of one work file's merge
constexpr unsigned kMaxSortThreads = 8;
constexpr std::size_t kAllWorkRecordsSize = 8 + 64 + 66 + 8 + 64;

// Blocks of input records, written by one reader and read by every work
// file thread; a slot is reused once all of them are done with it.
class Ring {
 public:
  explicit Ring(int consumers) : consumers_(consumers) {
    for (Slot& s : slots_) s.data.reset(new std::uint8_t[kBlockRecords * kInputRecordSize]);
  }

  // Reader: waits until the slot of block `seq` is free; nullptr on abort.
  std::uint8_t* slot_for(std::uint64_t seq) {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& s = slots_[seq % kRingSlots];
    changed_.wait(lock, [&] { return aborted_ || s.pending == 0; });
    return aborted_ ? nullptr : s.data.get();
  }
  void publish(std::uint64_t seq, std::size_t records) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Slot& s = slots_[seq % kRingSlots];
      s.seq = seq;
      s.records = records;
      s.pending = consumers_;
    }
    changed_.notify_all();
  }
  // Reader: there are `blocks` blocks in all.
  void close(std::uint64_t blocks) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      blocks_ = blocks;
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
    changed_.wait(lock, [&] {
      return aborted_ || (s.pending > 0 && s.seq == seq) || (closed_ && seq >= blocks_);
    });
    if (aborted_ || s.pending == 0 || s.seq != seq) return nullptr;
    records = s.records;
    return s.data.get();
  }
  void release(std::uint64_t seq) {
    bool freed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      freed = --slots_[seq % kRingSlots].pending == 0;
    }
    if (freed) changed_.notify_all();
  }

 private:
  struct Slot {
    std::unique_ptr<std::uint8_t[]> data;
    std::uint64_t seq = 0;
    std::size_t records = 0;
    int pending = 0;  // consumers that have not released it yet
  };

  const int consumers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Slot slots_[kRingSlots];
  bool closed_ = false;
  bool aborted_ = false;
  std::uint64_t blocks_ = 0;
};

// Fills `buffer` with up to `size` bytes; returns the count, or -1 on error.
ssize_t read_full(int fd, std::uint8_t* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// Reads the input once, block by block, into the ring. A short last record
// is completed with spaces.
void read_input(int fd, Ring& ring) {
  for (std::uint64_t seq = 0;; ++seq) {
    std::uint8_t* block = ring.slot_for(seq);
    if (block == nullptr) return;
    const std::size_t capacity = kBlockRecords * kInputRecordSize;
    const ssize_t got = read_full(fd, block, capacity);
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

void remove_file(const std::string& name) { ::unlink(name.c_str()); }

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
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned sort_threads = std::min(cores, kMaxSortThreads);
    const std::size_t buffers = kWorkFileCount + sort_threads;  // one filling per work file
    SortPool pool(buffers, kSortMemory / buffers, static_cast<int>(sort_threads));
    std::vector<std::unique_ptr<WorkFile>> work;
    for (int k = 0; k < kWorkFileCount; ++k) {
      // The merges run side by side: cores go by the bytes each one moves.
      MergeSettings merge;
      merge.memory = kMergeMemory;
      merge.partitions = static_cast<int>(std::max<std::size_t>(1, cores * kWorkRecordSize[k] / kAllWorkRecordsSize));
      work.push_back(std::make_unique<WorkFile>(k, pool, merge));
    }
    {
      Ring ring(kWorkFileCount);
      std::thread reader(read_input, input, std::ref(ring));
      for_each_work_file([&](int k) { fill_work_file(*work[k], ring); });
      reader.join();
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

}  // namespace tolvar
