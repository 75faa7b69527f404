// One keyed work file and its result file, built by an external merge sort.
//
// Work file layout: the distinct work records in ascending key order (plain
// unsigned byte order over the whole record), one after the other, without
// header or separators. A record that is already present is stored once.
// The result file holds the last four bytes (the reference) of each of them,
// in the same order.
//
// Records are collected in a fixed-size buffer; a full buffer is sorted and
// written as a sorted run to one temporary run file, which is unlinked at
// once so that it disappears with the process. When the input ends, the runs
// are merged (in more than one pass only when there are very many of them),
// and the last pass writes the work file and the result file together,
// dropping duplicates. Input that fits in the buffer goes straight from
// memory to the two files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files.hpp"

namespace tolvar {

class WorkFile {
 public:
  // `file` is 0-based. `sort_memory` bounds the record buffer, `merge_memory`
  // the read buffers of the merge.
  WorkFile(int file, std::size_t sort_memory, std::size_t merge_memory);

  // Adds the work records of `count` consecutive input records.
  void add(const std::uint8_t* input, std::size_t count);
  // Writes the work file and the result file under their temporary names.
  void finish();

  // "tolvar.1$$" ... "tolvar.5$$" and "tolvar.$$1" ... "tolvar.$$5".
  static std::string work_name(int file);
  static std::string result_name(int file);
  static std::string temporary_name(const std::string& name) { return name + ".part"; }

  struct Entry {
    std::uint64_t key;    // 8 record bytes from the current offset, big-endian
    std::uint32_t index;  // record number in the buffer
  };

 private:
  struct Run {
    off_t offset;
    std::uint64_t count;
  };

  void sort_buffer();
  template <class Out> void emit_buffer(Out& out);
  void spill();
  bool open_run_file(std::unique_ptr<Writer>& writer, const std::string& name);
  void release_buffer();

  int file_;
  std::size_t size_;  // record length
  std::size_t merge_memory_;
  std::size_t capacity_;  // records in the buffer
  std::size_t fill_ = 0;
  // 8-byte records are kept as big-endian integers and sorted as such;
  // longer ones as bytes plus an entry per record holding a key prefix.
  std::vector<std::uint64_t> keys_;
  std::vector<std::uint8_t> records_;
  std::vector<Entry> entries_;

  std::unique_ptr<Writer> runs_;
  std::unique_ptr<Writer> spare_runs_;
  std::vector<Run> run_list_;
};

// Sorts entries of fixed-length records by the whole record, bytes compared
// unsigned. The entries' keys must hold the record bytes at `offset`.
void sort_entries(WorkFile::Entry* begin, WorkFile::Entry* end, const std::uint8_t* records,
                  std::size_t size, std::size_t offset);

}  // namespace tolvar
