/*
 * Stores records as a compact run in a Writer's file and reads them back one by one. Records of 8
 * bytes are kept as they are; longer ones omit the bytes shared with the record before and the
 * trailing spaces of the text. Each record is rebuilt on top of the previous one, so a run can
 * only be decoded from its start, in order.
 */
#include "runs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "bytes.h"

namespace mx::sort {

// An end of file before `size` bytes is raised as EIO, so true means that `out` is full.
bool read_exact(const Writer& file, std::uint8_t* out, std::size_t size, off_t offset) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(file.fd(), out + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            run_failure().raise("read", file.name(), n < 0 ? errno : EIO);
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

RunBuilder::RunBuilder(std::size_t size, Writer& file) : size_(size), file_(file) {
    run_.file = &file;
    run_.begin = file.position();
    run_.end = run_.begin;
}

// Only a repeat of the record just before is dropped, so equal records must arrive next to each
// other. A dropped one is not counted.
void RunBuilder::put(const std::uint8_t* record) {
    // Bytes equal to the previous record; all of them for a repeat.
    const std::size_t shared = run_.count > 0 ? common_prefix(last_, record, size_) : 0;
    if (shared == size_) return;
    if (size_ == 8) {
        file_.put(record, size_);
    } else {
        const std::size_t text_end = text_size(size_) - trailing_spaces(record, text_size(size_));
        std::uint8_t coded[kMaxWorkRecordSize + 2];
        std::size_t n = 0;
        coded[n++] = static_cast<std::uint8_t>(shared);
        coded[n++] = static_cast<std::uint8_t>(text_end);
        if (shared < text_end) {
            std::memcpy(coded + n, record + shared, text_end - shared);
            n += text_end - shared;
        }
        // A prefix that reaches into the reference shortens it as well. With 64-byte records, 62
        // shared bytes leave a tail of 2, so 4 bytes are written in all.
        const std::size_t tail = std::max(shared, text_size(size_));
        std::memcpy(coded + n, record + tail, size_ - tail);
        n += size_ - tail;
        file_.put(coded, n);
    }
    std::memcpy(last_, record, size_);
    ++run_.count;
    run_.end = file_.position();
}

RunReader::RunReader(const Run& run, std::size_t size, std::uint8_t* buffer, std::size_t capacity)
    : file_(run.file),
      size_(size),
      offset_(run.begin),
      end_(run.end),
      remaining_(run.count),
      buffer_(buffer),
      capacity_(capacity) {
    if (remaining_ > 0) decode();
}

// Makes `bytes` bytes available in one piece at begin_, moving what is left to the front first.
// The buffer must hold the longest coded record, 2 bytes more than the plain one: a full buffer
// would make the read ask for 0 bytes and end as an error.
bool RunReader::ensure(std::size_t bytes) {
    if (filled_ - begin_ >= bytes) return true;
    std::memmove(buffer_, buffer_ + begin_, filled_ - begin_);
    filled_ -= begin_;
    begin_ = 0;
    while (filled_ < bytes && offset_ < end_) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<off_t>(end_ - offset_, static_cast<off_t>(capacity_ - filled_)));
        const ssize_t n = ::pread(file_->fd(), buffer_ + filled_, want, offset_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            run_failure().raise("read", file_->name(), n < 0 ? errno : EIO);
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
        if (ok) std::memcpy(record_, buffer_ + begin_, 8);
        begin_ += ok ? 8 : 0;
    } else {
        ok = ensure(2);
        const std::size_t shared = ok ? buffer_[begin_] : 0;
        const std::size_t text_end = ok ? buffer_[begin_ + 1] : 0;
        // Checked before use: a larger `shared` would make size_ - tail wrap around and the copies
        // overrun record_.
        ok = ok && shared <= size_ && text_end <= text;
        const std::size_t literal = shared < text_end ? text_end - shared : 0;
        const std::size_t tail = std::max(shared, text);
        ok = ok && ensure(2 + literal + (size_ - tail));
        if (ok) {
            const std::uint8_t* p = buffer_ + begin_ + 2;
            std::memcpy(record_ + shared, p, literal);
            // The first `shared` bytes are still in record_ from the previous record. For 64-byte
            // records with shared 10 and text_end 25, bytes 10 to 24 come from the file, 25 to 59
            // become spaces and 60 to 63 are the reference.
            const std::size_t spaces_from = std::max(shared, text_end);
            if (spaces_from < text) std::memset(record_ + spaces_from, ' ', text - spaces_from);
            std::memcpy(record_ + tail, p + literal, size_ - tail);
            begin_ += 2 + literal + (size_ - tail);
            shared_ = shared;
        }
    }
    if (!ok) {
        // A run holds what was written to it: anything else is an error.
        run_failure().raise("read", file_->name(), EIO);
        remaining_ = 0;
    }
}

}  // namespace mx::sort
