#include "work_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "records.hpp"

namespace tolvar {
namespace {

constexpr std::size_t kRunWriterBuffer = 1 << 20;
constexpr std::size_t kWorkWriterBuffer = 1 << 20;
constexpr std::size_t kResultWriterBuffer = 256 << 10;
// Smallest read buffer per run in a merge; sets the largest merge fan-in.
constexpr std::size_t kMinRunBuffer = 64 << 10;

// Up to 8 bytes of `record` from `offset`, big-endian, zero-filled on the
// right, so that integer order equals byte order.
std::uint64_t load_key(const std::uint8_t* record, std::size_t offset, std::size_t size) {
  const std::size_t n = std::min<std::size_t>(8, size - offset);
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) key = (key << 8) | (i < n ? record[offset + i] : 0u);
  return key;
}

void store_be64(std::uint8_t* out, std::uint64_t v) {
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<std::uint8_t>(v);
    v >>= 8;
  }
}

// Takes records in ascending order and writes each distinct one, and its
// reference when a result file is given.
class Output {
 public:
  Output(std::size_t size, Writer* records, Writer* references)
      : size_(size), records_(records), references_(references) {}

  void put(const std::uint8_t* record) {
    if (count_ > 0 && std::memcmp(last_, record, size_) == 0) return;
    std::memcpy(last_, record, size_);
    records_->put(record, size_);
    if (references_ != nullptr) references_->put(record + size_ - kReferenceSize, kReferenceSize);
    ++count_;
  }
  std::uint64_t count() const { return count_; }

 private:
  std::size_t size_;
  Writer* records_;
  Writer* references_;
  std::uint8_t last_[kMaxWorkRecordSize] = {};
  std::uint64_t count_ = 0;
};

// k-way merge with a tree of losers: one comparison per level per record.
void merge(std::vector<RunReader>& sources, std::size_t size, Output& out) {
  const std::size_t k = sources.size();
  std::vector<std::uint32_t> tree(k);  // [0] winner, [1..k) losers
  auto beats = [&](std::uint32_t a, std::uint32_t b) {
    const std::uint8_t* x = sources[a].current();
    const std::uint8_t* y = sources[b].current();
    if (x == nullptr) return false;
    if (y == nullptr) return true;
    return std::memcmp(x, y, size) < 0;
  };
  auto build = [&](auto& self, std::size_t node) -> std::uint32_t {
    if (node >= k) return static_cast<std::uint32_t>(node - k);
    std::uint32_t a = self(self, 2 * node);
    std::uint32_t b = self(self, 2 * node + 1);
    if (beats(b, a)) std::swap(a, b);
    tree[node] = b;
    return a;
  };
  tree[0] = build(build, 1);
  for (;;) {
    std::uint32_t winner = tree[0];
    const std::uint8_t* record = sources[winner].current();
    if (record == nullptr) break;  // every source is exhausted
    out.put(record);
    sources[winner].advance();
    for (std::size_t node = (winner + k) / 2; node >= 1; node /= 2) {
      if (beats(tree[node], winner)) std::swap(tree[node], winner);
    }
    tree[0] = winner;
  }
}

}  // namespace

void sort_entries(WorkFile::Entry* begin, WorkFile::Entry* end, const std::uint8_t* records,
                  std::size_t size, std::size_t offset) {
  std::sort(begin, end, [](const WorkFile::Entry& a, const WorkFile::Entry& b) { return a.key < b.key; });
  const std::size_t next = offset + 8;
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

std::string WorkFile::work_name(int file) {
  return "tolvar." + std::to_string(file + 1) + "$$";
}

std::string WorkFile::result_name(int file) {
  return "tolvar.$$" + std::to_string(file + 1);
}

WorkFile::WorkFile(int file, std::size_t sort_memory, std::size_t merge_memory)
    : file_(file), size_(kWorkRecordSize[file]), merge_memory_(merge_memory) {
  if (size_ == 8) {
    capacity_ = sort_memory / sizeof(std::uint64_t);
    keys_.resize(capacity_);
  } else {
    capacity_ = sort_memory / (size_ + sizeof(Entry));
    records_.resize(capacity_ * size_);
    entries_.resize(capacity_);
  }
}

void WorkFile::add(const std::uint8_t* input, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, input += kInputRecordSize) {
    if (fill_ == capacity_) {
      spill();
      if (run_failure().raised()) return;
    }
    if (size_ == 8) {
      std::uint8_t record[8];
      make_work_record(file_, input, record);
      keys_[fill_] = load_key(record, 0, 8);
    } else {
      std::uint8_t* record = records_.data() + fill_ * size_;
      make_work_record(file_, input, record);
      entries_[fill_] = Entry{load_key(record, 0, size_), static_cast<std::uint32_t>(fill_)};
    }
    ++fill_;
  }
}

void WorkFile::sort_buffer() {
  if (size_ == 8) {
    std::sort(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(fill_));
  } else {
    sort_entries(entries_.data(), entries_.data() + fill_, records_.data(), size_, 0);
  }
}

template <class Out>
void WorkFile::emit_buffer(Out& out) {
  if (size_ == 8) {
    std::uint8_t record[8];
    for (std::size_t i = 0; i < fill_; ++i) {
      store_be64(record, keys_[i]);
      out.put(record);
    }
  } else {
    for (std::size_t i = 0; i < fill_; ++i) out.put(records_.data() + std::size_t{entries_[i].index} * size_);
  }
}

bool WorkFile::open_run_file(std::unique_ptr<Writer>& writer, const std::string& name) {
  if (writer) return writer->rewind();
  writer = std::make_unique<Writer>(kRunWriterBuffer);
  if (!writer->create(name)) return false;
  // The open descriptor keeps the data; the name goes at once, so the run
  // file vanishes however the process ends.
  ::unlink(name.c_str());
  return true;
}

void WorkFile::spill() {
  if (!runs_ && !open_run_file(runs_, work_name(file_) + ".run")) return;
  sort_buffer();
  Output out(size_, runs_.get(), nullptr);
  const off_t offset = runs_->position();
  emit_buffer(out);
  runs_->flush();
  run_list_.push_back(Run{offset, out.count()});
  fill_ = 0;
}

void WorkFile::release_buffer() {
  std::vector<std::uint64_t>().swap(keys_);
  std::vector<std::uint8_t>().swap(records_);
  std::vector<Entry>().swap(entries_);
}

void WorkFile::finish() {
  if (run_failure().raised()) return;
  Writer work(kWorkWriterBuffer);
  Writer result(kResultWriterBuffer);
  auto open_outputs = [&] {
    return work.create(temporary_name(work_name(file_))) &&
           result.create(temporary_name(result_name(file_)));
  };

  if (run_list_.empty()) {
    if (!open_outputs()) return;
    sort_buffer();
    Output out(size_, &work, &result);
    emit_buffer(out);
    release_buffer();
  } else {
    if (fill_ > 0) spill();
    release_buffer();
    const std::size_t max_fan_in = std::max<std::size_t>(2, merge_memory_ / kMinRunBuffer);
    auto readers_for = [&](std::size_t first, std::size_t count, Writer& from) {
      const std::size_t buffer = std::max(merge_memory_ / count, kMinRunBuffer);
      std::vector<RunReader> readers;
      readers.reserve(count);
      for (std::size_t i = first; i < first + count; ++i) {
        readers.emplace_back(from.fd(), &from.name(), run_list_[i].offset, run_list_[i].count, size_, buffer);
      }
      return readers;
    };
    // Too many runs for one merge: merge groups of them into fewer, longer
    // runs, alternating between two run files.
    while (run_list_.size() > max_fan_in && !run_failure().raised()) {
      if (!open_run_file(spare_runs_, work_name(file_) + ".run2")) return;
      std::vector<Run> merged;
      for (std::size_t first = 0; first < run_list_.size(); first += max_fan_in) {
        const std::size_t count = std::min(max_fan_in, run_list_.size() - first);
        std::vector<RunReader> readers = readers_for(first, count, *runs_);
        Output out(size_, spare_runs_.get(), nullptr);
        const off_t offset = spare_runs_->position();
        merge(readers, size_, out);
        spare_runs_->flush();
        merged.push_back(Run{offset, out.count()});
      }
      run_list_.swap(merged);
      runs_.swap(spare_runs_);
    }
    if (run_failure().raised() || !open_outputs()) return;
    std::vector<RunReader> readers = readers_for(0, run_list_.size(), *runs_);
    Output out(size_, &work, &result);
    merge(readers, size_, out);
  }
  work.close();
  result.close();
  runs_.reset();
  spare_runs_.reset();
}

}  // namespace tolvar
