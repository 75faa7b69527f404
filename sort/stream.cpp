/*
 * Moves records between two threads a block at a time, so that the mutex is needed at block
 * changes and not for every record. published_ and released_ only grow; modulo kBlocks they pick
 * the block to fill and the block to read. The reader calls start() before anything else, and the
 * writer ends with close(), which hands over a partly filled block.
 */
#include "stream.h"

#include <algorithm>

namespace mx::sort {

// A record costs size + 1 bytes, one being its shared count: 6900 bytes at size 68 hold 100
// records.
RecordStream::RecordStream(std::size_t size, std::size_t block_bytes)
    : size_(size), capacity_(std::max<std::size_t>(1, block_bytes / (size + 1))) {
    for (Block& b : blocks_) {
        b.records.reset(new std::uint8_t[capacity_ * size_]);
        b.shared.reset(new std::uint8_t[capacity_]);
    }
    write_block_ = blocks_[0].records.get();
    write_shared_ = blocks_[0].shared.get();
}

// Hands the filled block to the reader and waits for a free one; false when
// the reader has abandoned the stream.
bool RecordStream::publish() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (abandoned_) {
        // Emptied so that put() can go on filling and discarding this block.
        filled_ = 0;
        return false;
    }
    blocks_[published_ % kBlocks].count = filled_;
    ++published_;
    changed_.notify_all();
    // With published_ 3 and released_ 0 the ring is full; at released_ 1 the writer refills block
    // 3 % 3 = 0.
    changed_.wait(lock, [&] { return abandoned_ || published_ - released_ < kBlocks; });
    filled_ = 0;
    Block& next = blocks_[published_ % kBlocks];
    write_block_ = next.records.get();
    write_shared_ = next.shared.get();
    return !abandoned_;
}

void RecordStream::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!abandoned_ && filled_ > 0) {
        blocks_[published_ % kBlocks].count = filled_;
        ++published_;
    }
    filled_ = 0;
    closed_ = true;
    changed_.notify_all();
}

void RecordStream::next_block() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (reading_) {
        ++released_;
        reading_ = false;
        changed_.notify_all();
    }
    changed_.wait(lock, [&] { return published_ > released_ || closed_; });
    at_ = 0;
    count_ = 0;
    if (published_ > released_) {
        const Block& b = blocks_[released_ % kBlocks];
        read_block_ = b.records.get();
        read_shared_ = b.shared.get();
        count_ = b.count;
        reading_ = true;
    }
}

void RecordStream::abandon() {
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
    count_ = 0;
    at_ = 0;
    changed_.notify_all();
}

}  // namespace mx::sort
