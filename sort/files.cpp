/*
 * Buffered bytes reach the disk through pwrite at offsets each Writer tracks itself, so writers
 * attached to one descriptor don't disturb each other's position. An error sets the writer's own
 * flag, which stops its further writes, and goes to the shared run_failure(), which keeps the
 * first message. Call close() before destruction: the destructor discards bytes still buffered.
 */
#include "files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "workdir.h"

namespace mx::sort {

void Failure::raise(const std::string& action, const std::string& file, int error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Tested under the mutex, so of two threads failing together just one stores its message.
    if (raised_.load(std::memory_order_relaxed)) return;
    message_ = visible("sort: cannot " + action + " " + file + ": " + std::strerror(error));
    raised_.store(true, std::memory_order_release);
}

std::string Failure::message() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return message_;
}

void Failure::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    message_.clear();
    raised_.store(false, std::memory_order_release);
}

Failure& run_failure() {
    static Failure failure;
    return failure;
}

Writer::Writer(std::size_t buffer_size) : buffer_(new std::uint8_t[buffer_size]), capacity_(buffer_size) {}

Writer::~Writer() {
    if (owner_ && fd_ >= 0) ::close(fd_);
}

bool Writer::create(const std::string& base, bool keep_name, const std::string& shown) {
    name_ = shown;
    fd_ = create_new_file(base, keep_name, disk_name_);
    if (fd_ < 0) {
        failed_ = true;
        run_failure().raise("create", shown, errno);
        return false;
    }
    owner_ = true;
    return true;
}

// The descriptor is borrowed, so `other` must stay open until this writer has flushed.
void Writer::attach(const Writer& other, off_t position) {
    fd_ = other.fd_;
    owner_ = false;
    name_ = other.name_;
    position_ = position;
    used_ = 0;
}

bool Writer::write_at(const std::uint8_t* data, std::size_t size, off_t offset) {
    while (size > 0 && !failed_) {
        const ssize_t n = ::pwrite(fd_, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            // A write that stores nothing without an error means the disk is full.
            run_failure().raise("write", name_, n < 0 ? errno : ENOSPC);
            break;
        }
        // After a short write the rest follows: of 10 bytes at offset 100 with 6 stored, the next
        // call writes 4 at 106.
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return !failed_;
}

bool Writer::write_out(const std::uint8_t* data, std::size_t size) {
    const bool ok = write_at(data, size, position_);
    // Advances even after a failure, so position() goes on counting dropped bytes.
    position_ += static_cast<off_t>(size);
    return ok;
}

bool Writer::flush() {
    const std::size_t used = used_;
    used_ = 0;
    return write_out(buffer_.get(), used);
}

bool Writer::close() {
    bool ok = flush();
    if (owner_ && fd_ >= 0) {
        if (::close(fd_) != 0 && ok) {
            failed_ = true;
            run_failure().raise("write", name_, errno);
            ok = false;
        }
        // Keeps the destructor from closing the descriptor a second time.
        fd_ = -1;
    }
    return ok && !failed_;
}

}  // namespace mx::sort
