// Plain file I/O for the sorter: the files of a run, buffered writers, and
// the first failure of the run.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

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

// A file of the run and buffered writing of consecutive bytes from a
// given offset, so that several writers can fill disjoint parts of one
// file. Errors go to run_failure(); after one, further output is dropped.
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
    // Writes, from `position` on, into the file of `other`, which keeps it.
    void attach(const Writer& other, off_t position);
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
    // Hands the buffer to the file.
    bool flush();
    // Writes `size` bytes at `offset`, past the buffer; safe from several
    // threads at once.
    bool write_at(const std::uint8_t* data, std::size_t size, off_t offset);
    // Flushes and closes; true when everything reached the file.
    bool close();

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    // The name the file has on disk now ("" for an anonymous file).
    std::string& disk_name() { return disk_name_; }
    // Offset at which the next byte will land.
    off_t position() const { return position_ + static_cast<off_t>(used_); }

private:
    bool write_out(const std::uint8_t* data, std::size_t size);

    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    off_t position_ = 0;
    int fd_ = -1;
    bool owner_ = false;
    std::atomic<bool> failed_{false};
    std::string name_;
    std::string disk_name_;
};

}  // namespace mx::sort
