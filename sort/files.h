// Plain file I/O for the sorter: buffered sequential writers, buffered
// readers of sorted runs, and the first failure of the run.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mx::sort {

// The first file error of the run, shared by all threads. Later errors are
// consequences of the first one and are not kept.
class Failure {
public:
    void raise(const std::string& action, const std::string& file, int error);
    bool raised() const { return raised_.load(std::memory_order_acquire); }
    std::string message() const;
    // Forgets the failure, for the next run in the same process.
    void clear();

private:
    mutable std::mutex mutex_;
    std::atomic<bool> raised_{false};
    std::string message_;
};

Failure& run_failure();

// Buffered writer of consecutive bytes from a given file offset, so that
// several writers can fill disjoint parts of one file. Errors go to
// run_failure(); after one, further output is dropped.
class Writer {
public:
    explicit Writer(std::size_t buffer_size);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Creates a new file for `base` (see create_new_file), open for reading
    // and writing; the writer owns the descriptor. `shown` names it in
    // messages.
    bool create(const std::string& base, bool keep_name, const std::string& shown);
    // From now on `helpers` threads write the full buffers, each at its
    // place and side by side, while put() fills another one (helpers + 1
    // buffers).
    void write_behind(int helpers);
    void put(const std::uint8_t* data, std::size_t size) {
        if (used_ + size > capacity_) {
            flush();
            if (size > capacity_) {
                write_out(data, size);
                return;
            }
        }
        std::memcpy(buffer_.get() + used_, data, size);
        used_ += size;
    }
    // Hands the buffer to the file (with write_behind, to the helper thread:
    // errors show at the next flush or at close()).
    bool flush();
    // Flushes and closes; true when everything reached the file.
    bool close();
    // Drops everything written so far and starts again at offset 0.
    bool rewind();
    // Flushes and gives the buffer's memory back; no put() after it.
    void release_buffer();

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    // The name the file has on disk now ("" for an anonymous file).
    std::string& disk_name() { return disk_name_; }
    // Offset at which the next byte will land.
    off_t position() const { return position_ + static_cast<off_t>(used_); }

private:
    bool write_out(const std::uint8_t* data, std::size_t size);
    bool write_at(const std::uint8_t* data, std::size_t size, off_t offset);
    void wait_for_helper();
    void stop_helper();

    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    off_t position_ = 0;
    int fd_ = -1;
    bool owner_ = false;
    std::atomic<bool> failed_{false};
    std::string name_;
    std::string disk_name_;
    // write_behind: buffers to write at their places, and free ones.
    struct Job {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t size;
        off_t offset;
    };
    std::deque<Job> jobs_;
    std::vector<std::unique_ptr<std::uint8_t[]>> free_;
    int writing_ = 0;
    bool stopping_ = false;
    std::mutex helper_mutex_;
    std::condition_variable helper_changed_;
    std::vector<std::thread> helpers_;
};

}  // namespace mx::sort
