// One keyed work file and its result file, built by an external merge sort.
//
// Work file layout: the distinct work records in ascending key order (plain
// unsigned byte order over the whole record), one after the other, without
// header or separators. A record that is already present is stored once.
// The result file holds the last four bytes (the reference) of each of them,
// in the same order.
//
// Records are collected in fixed-size buffers from a shared SortPool; a full
// buffer is sorted by a pool thread and appended as a sorted run (see
// runs.h) to that thread's temporary run file of this work file (threads
// appending to one file would wait for each other). Run files have no name,
// so they disappear with the process. When the input ends, the runs are
// merged by a tree of threads: leaf threads merge groups of runs into
// streams, one thread merges the streams into the work file and the result
// file in the same pass, dropping duplicates, so each record is written
// once at its place. (More runs than one merge can read are first merged
// into fewer.) Input that fits in one buffer goes straight from memory to
// the two files.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "runs.h"
#include "sort_pool.h"

namespace mx::sort {

struct MergeSettings {
    std::size_t memory = 8 << 20;                   // read buffers of all runs together
    int partitions = 1;                             // leaf merge threads at most
    std::uint64_t min_partition_records = 1 << 16;  // fewer per leaf: not worth a thread
};

class WorkFile {
public:
    // `file` is 0-based.
    WorkFile(int file, SortPool& pool, const MergeSettings& merge);
    ~WorkFile();
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;

    // Adds the work records of `count` consecutive input records.
    void add(const std::uint8_t* input, std::size_t count);
    // No more input: a partly filled buffer goes to the pool too, unless it
    // holds everything.
    void end_input();
    // Writes the work file and the result file into `work` and `result`
    // (new empty files). Call when the pool is idle.
    void finish(Writer& work, Writer& result);

    // "tolvar.1$$" ... "tolvar.5$$" and "tolvar.$$1" ... "tolvar.$$5".
    static std::string work_name(int file);
    static std::string result_name(int file);

    // What the merge held at most, for checks that it stays bounded.
    struct MergeStats {
        std::size_t widest_merge = 0;  // runs read at once by one merge
        std::size_t run_files = 0;     // run files created (each with its index file)
    };
    const MergeStats& stats() const { return stats_; }
    // Largest number of runs one merge reads at once: fixed by the settings,
    // whatever the number of runs. Partitions of the final merge each read
    // up to this many.
    static std::size_t max_fan_in(const MergeSettings& merge);

    struct Entry {
        std::uint64_t key;    // 8 record bytes from the current offset, big-endian
        std::uint32_t index;  // record number in the buffer
    };

private:
    void hand_over_buffer();
    void write_run(int thread, unsigned char* buffer, std::size_t fill);
    void wait_for_runs();
    bool open_run_file(std::unique_ptr<RunFile>& file);
    void merge_runs_into_fewer(std::size_t max_fan_in);
    void merge_final(Writer& work, Writer& result);

    int file_;
    std::size_t size_;  // record length
    SortPool& pool_;
    MergeSettings merge_;
    std::size_t capacity_;  // records per buffer
    unsigned char* buffer_ = nullptr;
    std::size_t fill_ = 0;

    std::vector<std::unique_ptr<RunFile>> run_files_;  // one per pool thread
    std::unique_ptr<RunFile> merged_runs_[2];          // for merges in passes
    std::mutex runs_mutex_;
    std::condition_variable runs_changed_;
    std::vector<Run> run_list_;
    MergeStats stats_;
    std::size_t handed_over_ = 0;   // buffers given to the pool
    std::size_t pending_runs_ = 0;  // of them, not yet written
};

// Sorts entries of fixed-length records by the whole record, bytes compared
// unsigned. The entries' keys must hold the record bytes at `offset`.
void sort_entries(WorkFile::Entry* begin, WorkFile::Entry* end, const std::uint8_t* records,
                  std::size_t size, std::size_t offset);

}  // namespace mx::sort
