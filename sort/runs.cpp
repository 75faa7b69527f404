#include "runs.hpp"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace tolvar {
namespace {

std::size_t text_size(std::size_t size) { return size - kReferenceSize; }

constexpr std::uint64_t kSpaces = 0x2020202020202020;

// Number of trailing spaces of `text` (at most `size`), a word at a time.
std::size_t trailing_spaces(const std::uint8_t* text, std::size_t size) {
  std::size_t end = size;
  while (end >= 8) {
    const std::uint64_t x = load64(text + end - 8) ^ kSpaces;
    if (x != 0) return size - (end - 8 + static_cast<std::size_t>(last_byte(x)) + 1);
    end -= 8;
  }
  while (end > 0 && text[end - 1] == ' ') --end;
  return size - end;
}

}  // namespace

RunBuilder::RunBuilder(std::size_t size, Writer& file) : size_(size), file_(file) {
  run_.file = &file;
  run_.end = file.position();
}

void RunBuilder::put(const std::uint8_t* record) {
  const bool restart = run_.count % kRestartInterval == 0;
  // Bytes equal to the previous record; all of them for a repeat.
  const std::size_t common = run_.count > 0 ? common_prefix(last_, record, size_) : 0;
  if (common == size_) return;
  if (restart) {
    run_.restarts.push_back(
        RestartPoint{run_.count, file_.position(), std::string(reinterpret_cast<const char*>(record), size_)});
  }
  if (size_ == 8) {
    file_.put(record, size_);
  } else {
    const std::size_t shared = restart ? 0 : common;
    const std::size_t text_end = text_size(size_) - trailing_spaces(record, text_size(size_));
    std::uint8_t coded[kMaxWorkRecordSize + 2];
    std::size_t n = 0;
    coded[n++] = static_cast<std::uint8_t>(shared);
    coded[n++] = static_cast<std::uint8_t>(text_end);
    if (shared < text_end) {
      std::memcpy(coded + n, record + shared, text_end - shared);
      n += text_end - shared;
    }
    const std::size_t tail = std::max(shared, text_size(size_));
    std::memcpy(coded + n, record + tail, size_ - tail);
    n += size_ - tail;
    file_.put(coded, n);
  }
  std::memcpy(last_, record, size_);
  ++run_.count;
  run_.end = file_.position();
}

RunReader::RunReader(const Run& run, std::size_t size, std::uint64_t first, std::uint64_t count,
                     std::size_t buffer_size)
    : file_(*run.file),
      size_(size),
      end_(run.end),
      capacity_(std::max(buffer_size, 4 * (kMaxWorkRecordSize + 2))) {
  buffer_.reset(new std::uint8_t[capacity_]);
  if (count == 0 || first >= run.count) return;
  // Start at the last restart point at or before `first`.
  auto after = std::upper_bound(run.restarts.begin(), run.restarts.end(), first,
                                [](std::uint64_t i, const RestartPoint& r) { return i < r.index; });
  const RestartPoint& start = *(after - 1);
  offset_ = start.offset;
  remaining_ = first - start.index + 1;
  decode();
  while (remaining_ > 1) advance();
  remaining_ = std::min(count, run.count - first);
  if (run_failure().raised()) remaining_ = 0;
}

bool RunReader::ensure(std::size_t bytes) {
  if (filled_ - begin_ >= bytes) return true;
  std::memmove(buffer_.get(), buffer_.get() + begin_, filled_ - begin_);
  filled_ -= begin_;
  begin_ = 0;
  while (filled_ < bytes && offset_ < end_) {
    const std::size_t want = static_cast<std::size_t>(std::min<off_t>(end_ - offset_, static_cast<off_t>(capacity_ - filled_)));
    const ssize_t n = ::pread(file_.fd(), buffer_.get() + filled_, want, offset_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      run_failure().raise("read", file_.name(), n < 0 ? errno : EIO);
      return false;
    }
    filled_ += static_cast<std::size_t>(n);
    offset_ += n;
  }
  return filled_ - begin_ >= bytes;
}

void RunReader::decode() {
  const std::size_t text = text_size(size_);
  bool ok;
  if (size_ == 8) {
    ok = ensure(8);
    if (ok) std::memcpy(record_, buffer_.get() + begin_, 8);
    begin_ += ok ? 8 : 0;
  } else {
    ok = ensure(2);
    const std::size_t shared = ok ? buffer_[begin_] : 0;
    const std::size_t text_end = ok ? buffer_[begin_ + 1] : 0;
    ok = ok && shared <= size_ && text_end <= text;
    const std::size_t literal = shared < text_end ? text_end - shared : 0;
    const std::size_t tail = std::max(shared, text);
    ok = ok && ensure(2 + literal + (size_ - tail));
    if (ok) {
      // A stored `shared` of 0 may be a restart of the coding: then the
      // bytes shared with the previous record are counted here.
      const bool count_shared = shared == 0 && decoded_;
      if (count_shared) std::memcpy(previous_, record_, size_);
      const std::uint8_t* p = buffer_.get() + begin_ + 2;
      std::memcpy(record_ + shared, p, literal);
      const std::size_t spaces_from = std::max(shared, text_end);
      if (spaces_from < text) std::memset(record_ + spaces_from, ' ', text - spaces_from);
      std::memcpy(record_ + tail, p + literal, size_ - tail);
      begin_ += 2 + literal + (size_ - tail);
      shared_ = count_shared ? common_prefix(previous_, record_, size_) : shared;
    }
  }
  decoded_ = decoded_ || ok;
  if (!ok) {
    // A run holds what was written to it: anything else is an error.
    run_failure().raise("read", file_.name(), EIO);
    remaining_ = 0;
  }
}

std::uint64_t lower_bound(const Run& run, std::size_t size, const std::string& key) {
  if (run.count == 0) return 0;
  auto below = [&](const std::uint8_t* record) { return std::memcmp(record, key.data(), size) < 0; };
  // The last restart point below the key, then record by record.
  auto after = std::partition_point(run.restarts.begin(), run.restarts.end(), [&](const RestartPoint& r) {
    return below(reinterpret_cast<const std::uint8_t*>(r.record.data()));
  });
  if (after == run.restarts.begin()) return 0;
  std::uint64_t index = (after - 1)->index;
  RunReader reader(run, size, index, run.count - index, 4096);
  while (reader.current() != nullptr && below(reader.current())) {
    reader.advance();
    ++index;
  }
  return index;
}

}  // namespace tolvar
