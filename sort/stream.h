// Records handed from one merge thread to another, in order, through a
// small ring of blocks. Each record comes with the number of bytes it shares
// with the record before it in the stream, so that the merge reading the
// stream keeps its offset-value codes. The reading side has the interface
// of a RunReader: current(), advance(), shared().
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

namespace mx::sort {

// Aligned as a whole, so that no other object shares the reading side's line.
class alignas(64) RecordStream {
public:
    RecordStream(std::size_t size, std::size_t block_bytes);
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    // ---- writing side (one thread) ----
    void put(const std::uint8_t* record, std::size_t shared) {
        if (filled_ == capacity_ && !publish()) return;
        std::memcpy(write_block_ + filled_ * size_, record, size_);
        write_shared_[filled_] = static_cast<std::uint8_t>(shared);
        ++filled_;
    }
    // No more records (also after a failure).
    void close();

    // ---- reading side (one thread) ----
    // Waits for the first records; call once before reading.
    void start() { next_block(); }
    const std::uint8_t* current() const { return at_ < count_ ? read_block_ + at_ * size_ : nullptr; }
    std::size_t shared() const { return at_ < count_ ? read_shared_[at_] : 0; }
    void advance() {
        if (++at_ == count_) next_block();
    }
    // The reader stops early: the writer's further records are dropped.
    void abandon();

private:
    static constexpr int kBlocks = 3;
    struct Block {
        std::unique_ptr<std::uint8_t[]> records;
        std::unique_ptr<std::uint8_t[]> shared;
        std::size_t count = 0;
    };

    bool publish();
    void next_block();

    const std::size_t size_;
    const std::size_t capacity_;  // records per block
    Block blocks_[kBlocks];
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t published_ = 0;  // blocks handed to the reader
    std::uint64_t released_ = 0;   // blocks the reader is done with
    bool closed_ = false;
    bool abandoned_ = false;
    // Each side on cache lines of its own: put() and advance() touch only
    // their side's fields for most records.
    // writing side
    alignas(64) std::uint8_t* write_block_ = nullptr;
    std::uint8_t* write_shared_ = nullptr;
    std::size_t filled_ = 0;
    // reading side
    alignas(64) const std::uint8_t* read_block_ = nullptr;
    const std::uint8_t* read_shared_ = nullptr;
    std::size_t at_ = 0;
    std::size_t count_ = 0;
    bool reading_ = false;  // holds block released_ % kBlocks
};

// A merge source reading a stream (the streams themselves stay in place).
struct StreamSource {
    RecordStream* stream;
    const std::uint8_t* current() const { return stream->current(); }
    std::size_t shared() const { return stream->shared(); }
    void advance() { stream->advance(); }
};

}  // namespace mx::sort
