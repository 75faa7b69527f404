#include "files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "workdir.h"

namespace mx::sort {

void Failure::raise(const std::string& action, const std::string& file, int error) {
    std::lock_guard<std::mutex> lock(mutex_);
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

Writer::Writer(std::size_t buffer_size)
    : buffer_(new std::uint8_t[buffer_size]), capacity_(buffer_size) {}

Writer::~Writer() {
    stop_helper();
    if (owner_ && fd_ >= 0) ::close(fd_);
}

void Writer::write_behind() {
    if (helper_.joinable()) return;
    spare_.reset(new std::uint8_t[capacity_]);
    helper_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(helper_mutex_);
        for (;;) {
            helper_changed_.wait(lock, [&] { return pending_size_ > 0 || stopping_; });
            if (pending_size_ == 0) return;
            const std::uint8_t* data = spare_.get();
            const std::size_t size = pending_size_;
            const off_t offset = pending_offset_;
            lock.unlock();
            write_at(data, size, offset);
            lock.lock();
            pending_size_ = 0;
            helper_changed_.notify_all();
        }
    });
}

void Writer::wait_for_helper() {
    if (!helper_.joinable()) return;
    std::unique_lock<std::mutex> lock(helper_mutex_);
    helper_changed_.wait(lock, [&] { return pending_size_ == 0; });
}

void Writer::stop_helper() {
    if (!helper_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(helper_mutex_);
        stopping_ = true;
    }
    helper_changed_.notify_all();
    helper_.join();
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
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return !failed_;
}

bool Writer::write_out(const std::uint8_t* data, std::size_t size) {
    wait_for_helper();
    const bool ok = write_at(data, size, position_);
    position_ += static_cast<off_t>(size);
    return ok;
}

bool Writer::flush() {
    const std::size_t used = used_;
    used_ = 0;
    if (used == 0 || !helper_.joinable()) return write_out(buffer_.get(), used);
    // The helper writes this buffer while put() fills the other.
    wait_for_helper();
    {
        std::lock_guard<std::mutex> lock(helper_mutex_);
        std::swap(buffer_, spare_);
        pending_size_ = used;
        pending_offset_ = position_;
    }
    helper_changed_.notify_all();
    position_ += static_cast<off_t>(used);
    return !failed_;
}

bool Writer::close() {
    bool ok = flush();
    wait_for_helper();
    stop_helper();
    ok = ok && !failed_;
    if (owner_ && fd_ >= 0) {
        if (::close(fd_) != 0 && ok) {
            failed_ = true;
            run_failure().raise("write", name_, errno);
            ok = false;
        }
        fd_ = -1;
    }
    return ok && !failed_;
}

void Writer::release_buffer() {
    flush();
    wait_for_helper();
    buffer_.reset();
    spare_.reset();
    capacity_ = 0;
}

bool Writer::rewind() {
    wait_for_helper();
    used_ = 0;
    position_ = 0;
    if (failed_) return false;
    if (::ftruncate(fd_, 0) != 0) {
        failed_ = true;
        run_failure().raise("write", name_, errno);
        return false;
    }
    return true;
}

}  // namespace mx::sort
