// The input side of a work file: its buckets filled with the stored form of
// their records, through each thread's own buffers and the shared ones,
// into extents of the temporary files.
#include <fcntl.h>

#include <algorithm>
#include <cstring>

#include "work_file.h"

namespace mx::sort {

bool WorkFile::open(std::size_t files, std::uint8_t* buffers, std::size_t buffer_bytes, std::size_t private_bytes,
                    std::size_t extent_bytes) {
    buffer_bytes_ = buffer_bytes;
    // A full buffer is written in whole chunks, and the rest of it stays for
    // the next write: writes of whole, aligned power-of-two pieces of the
    // page cache cost the kernel far less than writes that start or end
    // within a page. Buffers too small for a chunk and a thread's buffer
    // besides are written whole.
    chunk_bytes_ = 0;
    for (std::size_t c = kMaxChunk; c >= kMinChunk && chunk_bytes_ == 0; c /= 2) {
        if (buffer_bytes >= c + private_bytes) chunk_bytes_ = c;
    }
    // Every write (a buffer at most) fits in two extents; extents are whole
    // chunks, so that chunks stay aligned in the file.
    const std::size_t unit = std::max<std::size_t>(chunk_bytes_, 1);
    extent_bytes_ = (std::max(extent_bytes, buffer_bytes) + unit - 1) / unit * unit;
    for (std::size_t b = 0; b < ranges_.buckets(); ++b) buckets_[b].buffer = buffers + b * buffer_bytes;
    files = std::clamp<std::size_t>(files, 1, ranges_.buckets());
    next_offset_.reset(new std::atomic<std::uint64_t>[files]);
    for (std::size_t i = 0; i < files; ++i) {
        next_offset_[i] = 0;
        stores_.push_back(std::make_unique<Writer>(0));
        if (!stores_.back()->create(work_name(file_), false, "a temporary file of " + work_name(file_))) {
            return false;
        }
    }
    return true;
}

void WorkFile::attach(ThreadBuckets& mine, std::uint8_t* buffers, std::size_t bytes, std::uint8_t* spare) const {
    mine.buffers = buffers;
    mine.bytes = bytes;
    mine.used.assign(ranges_.buckets(), 0);
    mine.records.assign(ranges_.buckets(), 0);
    mine.spare = spare;
}

void WorkFile::add(const std::uint8_t* input, std::size_t count, ThreadBuckets& mine) {
    std::uint8_t record[kMaxWorkRecordSize];
    for (std::size_t i = 0; i < count; ++i, input += kInputRecordSize) {
        make_work_record(file_, input, record);
        bool equal = false;
        const std::size_t b = ranges_.find(record, equal);
        if (equal) {
            if (!present_[b].load(std::memory_order_relaxed)) {
                present_[b].store(true, std::memory_order_relaxed);
            }
            continue;
        }
        std::uint8_t* buffer = mine.buffers + b * mine.bytes;
        if (mine.used[b] + kMaxStoredSize > mine.bytes) {
            append(b, buffer, mine.used[b], mine.records[b], mine.spare);
            mine.used[b] = 0;
            mine.records[b] = 0;
        }
        mine.used[b] = static_cast<std::uint16_t>(
            mine.used[b] + store_record(record, size_, ranges_.shared(b), buffer + mine.used[b]));
        ++mine.records[b];
    }
}

void WorkFile::hand_over(ThreadBuckets& mine) {
    for (std::size_t b = 0; b < ranges_.buckets(); ++b) {
        if (mine.used[b] == 0) continue;
        append(b, mine.buffers + b * mine.bytes, mine.used[b], mine.records[b], mine.spare);
        mine.used[b] = 0;
        mine.records[b] = 0;
    }
}

// A shared buffer that cannot take a thread's records any more is swapped
// for the thread's spare and written after the bucket's lock is released,
// so other threads go on filling the bucket meanwhile. Buffers hold whole records,
// and a bucket's data is one stream through its extents, in the order of
// their places.
void WorkFile::append(std::size_t b, const std::uint8_t* data, std::size_t bytes, std::size_t records,
                      std::uint8_t*& spare) {
    Bucket& bucket = buckets_[b];
    std::unique_lock<std::mutex> lock(bucket.mutex);
    bucket.records += records;
    if (bucket.used + bytes <= buffer_bytes_) {
        std::memcpy(bucket.buffer + bucket.used, data, bytes);
        bucket.used += bytes;
        return;
    }
    Piece full_pieces[2], own_pieces[2];
    std::size_t full_count = 0, own_count = 0;
    std::uint8_t* full = nullptr;
    if (bucket.used > 0) {
        full = bucket.buffer;
        const std::size_t whole = chunk_bytes_ > 0 ? bucket.used / chunk_bytes_ * chunk_bytes_ : 0;
        const std::size_t keep = whole > 0 && bucket.used - whole + bytes <= buffer_bytes_ ? bucket.used - whole : 0;
        full_count = place(b, bucket.used - keep, full_pieces);
        bucket.buffer = spare;
        std::memcpy(bucket.buffer, full + bucket.used - keep, keep);
        bucket.used = keep;
    }
    if (bucket.used + bytes <= buffer_bytes_) {
        std::memcpy(bucket.buffer + bucket.used, data, bytes);
        bucket.used += bytes;
    } else {
        own_count = place(b, bytes, own_pieces);  // more than a buffer: straight to the file
    }
    lock.unlock();
    if (full != nullptr) {
        write_pieces(b, full, full_pieces, full_count);
        spare = full;
    }
    write_pieces(b, data, own_pieces, own_count);
}

std::size_t WorkFile::place(std::size_t b, std::size_t bytes, Piece* pieces) {
    Bucket& bucket = buckets_[b];
    std::size_t count = 0;
    while (bytes > 0) {
        if (bucket.extents.empty() || bucket.extents.back().used == extent_bytes_) {
            bucket.extents.push_back(Extent{reserve(b, extent_bytes_), 0});
        }
        Extent& e = bucket.extents.back();
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, extent_bytes_ - e.used));
        pieces[count++] = Piece{e.offset + e.used, n};
        e.used += n;
        bytes -= n;
    }
    return count;
}

void WorkFile::write_pieces(std::size_t b, const std::uint8_t* data, const Piece* pieces, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!store(b).write_at(data, pieces[i].bytes, static_cast<off_t>(pieces[i].offset))) return;
        data += pieces[i].bytes;
    }
}

void WorkFile::flush(std::size_t first, std::size_t end) {
    for (std::size_t b = first; b < end && b < ranges_.buckets(); ++b) {
        Bucket& bucket = buckets_[b];
        std::lock_guard<std::mutex> lock(bucket.mutex);
        Piece pieces[2];
        const std::size_t count = place(b, bucket.used, pieces);
        write_pieces(b, bucket.buffer, pieces, count);
        bucket.used = 0;
    }
}

std::uint64_t WorkFile::records(std::size_t bucket) const { return buckets_[bucket].records; }

// The data of a bucket that has been read goes at once: its pages are
// dropped before they are ever written to the disk, and the temporary files
// have little left to free when they are closed.
void WorkFile::release(std::size_t bucket) {
    for (const Extent& e : buckets_[bucket].extents) {
        ::fallocate(store(bucket).fd(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(e.offset),
                    static_cast<off_t>(e.used));
    }
}

}  // namespace mx::sort
