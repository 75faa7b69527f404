#include "runs.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace mx::sort {
namespace {

std::size_t text_size(std::size_t size) {
    return size - kReferenceSize;
}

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

void store_le64(std::uint8_t* out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) out[i] = static_cast<std::uint8_t>(v);
}

std::uint64_t fetch_le64(const std::uint8_t* in) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | in[i];
    return v;
}

// A run file has no name: the open descriptor keeps the data, and the file
// vanishes however the process ends.
bool open_unlinked(Writer& writer, const std::string& base) {
    if (writer.fd() >= 0) return writer.rewind();
    return writer.create(base, false, "a temporary file of " + base);
}

}  // namespace

bool read_exact(const Writer& file, std::uint8_t* out, std::size_t size, off_t offset) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n =
            ::pread(file.fd(), out + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            run_failure().raise("read", file.name(), n < 0 ? errno : EIO);
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool RunFile::open(const std::string& base) {
    return open_unlinked(records, base) && open_unlinked(index, base);
}

bool read_restart(const Run& run, std::size_t size, std::uint64_t i, RestartPoint& point) {
    std::uint8_t entry[kRestartOffsetField + kMaxWorkRecordSize];
    const std::size_t entry_size = restart_entry_size(size);
    if (i >= restart_count(run) || run.index == nullptr ||
        !read_exact(*run.index, entry, entry_size,
                    run.index_begin + static_cast<off_t>(i * entry_size))) {
        if (!run_failure().raised())
            run_failure().raise("read", run.file != nullptr ? run.file->name() : "run", EIO);
        return false;
    }
    const std::uint64_t offset = fetch_le64(entry);
    if (offset < static_cast<std::uint64_t>(run.begin) ||
        offset >= static_cast<std::uint64_t>(run.end)) {
        run_failure().raise("read", run.index->name(), EIO);
        return false;
    }
    point.index = i * kRestartInterval;
    point.offset = static_cast<off_t>(offset);
    std::memcpy(point.record, entry + kRestartOffsetField, size);
    return true;
}

RunBuilder::RunBuilder(std::size_t size, RunFile& file)
    : size_(size), file_(file.records), index_(file.index) {
    run_.file = &file.records;
    run_.index = &file.index;
    run_.begin = file.records.position();
    run_.end = run_.begin;
    run_.index_begin = file.index.position();
}

void RunBuilder::put(const std::uint8_t* record) {
    const bool restart = run_.count % kRestartInterval == 0;
    // Bytes equal to the previous record; all of them for a repeat.
    const std::size_t common = run_.count > 0 ? common_prefix(last_, record, size_) : 0;
    if (common == size_) return;
    if (restart) {
        std::uint8_t offset[kRestartOffsetField];
        store_le64(offset, static_cast<std::uint64_t>(file_.position()));
        index_.put(offset, sizeof offset);
        index_.put(record, size_);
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
    RestartPoint start;
    if (!read_restart(run, size, first / kRestartInterval, start)) return;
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
        const std::size_t want = static_cast<std::size_t>(
            std::min<off_t>(end_ - offset_, static_cast<off_t>(capacity_ - filled_)));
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

std::uint64_t lower_bound(const Run& run, std::size_t size, const std::uint8_t* key) {
    if (run.count == 0) return 0;
    auto below = [&](const std::uint8_t* record) { return std::memcmp(record, key, size) < 0; };
    // The last restart point below the key, by halving over the index, then
    // record by record.
    RestartPoint point;
    std::uint64_t low = 0, high = restart_count(run);  // points [0, low) are below the key
    while (low < high) {
        const std::uint64_t mid = low + (high - low) / 2;
        if (!read_restart(run, size, mid, point)) return 0;
        if (below(point.record)) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    if (low == 0) return 0;
    std::uint64_t index = (low - 1) * kRestartInterval;
    RunReader reader(run, size, index, run.count - index, 4096);
    while (reader.current() != nullptr && below(reader.current())) {
        reader.advance();
        ++index;
    }
    return index;
}

}  // namespace mx::sort
