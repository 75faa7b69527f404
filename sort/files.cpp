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

void Writer::write_behind(int helpers) {
    if (!helpers_.empty() || helpers < 1) return;
    for (int i = 0; i < helpers; ++i) free_.emplace_back(new std::uint8_t[capacity_]);
    for (int i = 0; i < helpers; ++i) {
        helpers_.emplace_back([this] {
            std::unique_lock<std::mutex> lock(helper_mutex_);
            for (;;) {
                helper_changed_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
                if (jobs_.empty()) return;
                Job job = std::move(jobs_.front());
                jobs_.pop_front();
                ++writing_;
                lock.unlock();
                write_at(job.data.get(), job.size, job.offset);
                lock.lock();
                free_.push_back(std::move(job.data));
                --writing_;
                helper_changed_.notify_all();
            }
        });
    }
}

void Writer::wait_for_helper() {
    if (helpers_.empty()) return;
    std::unique_lock<std::mutex> lock(helper_mutex_);
    helper_changed_.wait(lock, [&] { return jobs_.empty() && writing_ == 0; });
}

void Writer::stop_helper() {
    if (helpers_.empty()) return;
    wait_for_helper();
    {
        std::lock_guard<std::mutex> lock(helper_mutex_);
        stopping_ = true;
    }
    helper_changed_.notify_all();
    for (std::thread& t : helpers_) t.join();
    helpers_.clear();
    free_.clear();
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
    if (used == 0 || helpers_.empty()) return write_out(buffer_.get(), used);
    // A helper writes this buffer at its place while put() fills another.
    {
        std::unique_lock<std::mutex> lock(helper_mutex_);
        jobs_.push_back(Job{std::move(buffer_), used, position_});
        helper_changed_.notify_all();
        helper_changed_.wait(lock, [&] { return !free_.empty(); });
        buffer_ = std::move(free_.back());
        free_.pop_back();
    }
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
    stop_helper();
    buffer_.reset();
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
