// The sort of "tolvar.in" into the ten files, with bounded memory.
//
// An input whose records all fit in memory is sorted there at once. A
// larger one goes through key ranges (work_file.h): splitters are chosen
// from a sample spread over the input; threads read the input in blocks
// and distribute every work record to the bucket of its range; then the
// buckets are sorted side by side, each written at its place.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstddef>

#include "files.h"
#include "records.h"
#include "work_file.h"

namespace mx::sort {

struct SortSettings {
    unsigned threads = 1;
    // An input whose records (with their sort entries) fit in this is
    // sorted in memory at once.
    std::size_t direct_memory = 16 << 20;
    // Buffers of all buckets while the input is read: a shared one per
    // bucket, and one of each thread's own per bucket.
    std::size_t bucket_memory = 32 << 20;
    std::size_t min_bucket_buffer = 4 << 10;
    // Room for 32 KiB written at once and a thread's buffer that did not fit.
    std::size_t max_bucket_buffer = (32 << 10) + 512;
    std::size_t private_buffer = 512;
    // Sort areas of all threads that sort buckets.
    std::size_t sort_memory = 40 << 20;
    // Buckets are planned at half of this at most, whatever the threads' share.
    std::size_t cache_bucket = 4 << 20;
    // Input records one thread reads and distributes at a time.
    std::size_t block_records = 2048;
    // The sample: this many places of the input, this many records each.
    std::size_t sample_groups = 4096;
    std::size_t group_records = 8;
};

// The settings of a run on `cores` cores.
SortSettings default_settings(unsigned cores);

struct SortReport {
    bool in_memory = false;
    std::array<SortStats, kWorkFileCount> files{};
    unsigned sort_threads = 0;
};

// Sorts the records of `input` (`st` its status) into `outputs`: work files
// 1 to 5, then result files 1 to 5, new empty files. False after a failure
// (in run_failure()).
bool sort_records(int input, const struct stat& st, const SortSettings& settings,
                  const std::array<Writer*, 2 * kWorkFileCount>& outputs, SortReport* report = nullptr);

}  // namespace mx::sort
