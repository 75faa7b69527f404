#include "files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tolvar {

void Failure::raise(const std::string& action, const std::string& file, int error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (raised_.load(std::memory_order_relaxed)) return;
  message_ = "sort: cannot " + action + " " + file + ": " + std::strerror(error);
  raised_.store(true, std::memory_order_release);
}

std::string Failure::message() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return message_;
}

Failure& run_failure() {
  static Failure failure;
  return failure;
}

Writer::Writer(std::size_t buffer_size)
    : buffer_(new std::uint8_t[buffer_size]), capacity_(buffer_size) {}

Writer::~Writer() {
  if (fd_ >= 0) ::close(fd_);
}

bool Writer::create(const std::string& name) {
  name_ = name;
  fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    failed_ = true;
    run_failure().raise("create", name, errno);
    return false;
  }
  return true;
}

bool Writer::write_out(const std::uint8_t* data, std::size_t size) {
  while (size > 0 && !failed_) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      // A write that stores nothing without an error means the disk is full.
      run_failure().raise("write", name_, n < 0 ? errno : ENOSPC);
      break;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    position_ += n;
  }
  return !failed_;
}

bool Writer::flush() {
  const std::size_t used = used_;
  used_ = 0;
  return write_out(buffer_.get(), used);
}

bool Writer::close() {
  bool ok = flush();
  if (fd_ >= 0) {
    if (::close(fd_) != 0 && ok) {
      failed_ = true;
      run_failure().raise("write", name_, errno);
      ok = false;
    }
    fd_ = -1;
  }
  return ok && !failed_;
}

bool Writer::rewind() {
  used_ = 0;
  position_ = 0;
  if (failed_) return false;
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
    failed_ = true;
    run_failure().raise("write", name_, errno);
    return false;
  }
  return true;
}

RunReader::RunReader(int fd, const std::string* name, off_t offset, std::uint64_t count,
                     std::size_t record_size, std::size_t buffer_size)
    : fd_(fd),
      name_(name),
      offset_(offset),
      remaining_(count),
      record_size_(record_size),
      buffer_records_(buffer_size / record_size > 0 ? buffer_size / record_size : 1),
      buffer_(new std::uint8_t[buffer_records_ * record_size]) {
  refill();
}

void RunReader::refill() {
  current_ = end_ = nullptr;
  if (remaining_ == 0 || run_failure().raised()) return;
  const std::uint64_t records = remaining_ < buffer_records_ ? remaining_ : buffer_records_;
  const std::size_t size = static_cast<std::size_t>(records) * record_size_;
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd_, buffer_.get() + got, size - got, offset_ + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A run always holds what was written to it; a short read is an error.
      run_failure().raise("read", *name_, n < 0 ? errno : EIO);
      return;
    }
    got += static_cast<std::size_t>(n);
  }
  offset_ += static_cast<off_t>(size);
  remaining_ -= records;
  current_ = buffer_.get();
  end_ = current_ + size;
}

}  // namespace tolvar
