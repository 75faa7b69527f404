// The sort buffers of the input phase and the threads that sort them.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mx::sort {

// A fixed set of sort buffers shared by the work files, and the threads
// that sort and write full ones. Bounds the memory of the input phase.
class SortPool {
public:
    SortPool(std::size_t buffer_count, std::size_t buffer_bytes, int threads);
    ~SortPool();

    std::size_t buffer_bytes() const { return buffer_bytes_; }
    // Waits for a free buffer. Each work file holds at most one at a time.
    unsigned char* take();
    void give_back(unsigned char* buffer);
    // Threads that run tasks; at least 1 (a pool made without threads runs
    // each task on the thread that queues it, as thread 0).
    int threads() const { return std::max(1, static_cast<int>(threads_.size())); }
    // Queues a task; it is called with the number of the pool thread.
    void run(std::function<void(int)> task);
    // Waits until every queued task is done.
    void wait_idle();
    // Returns the memory of the buffers not in use; no more take() after it.
    void release_free_buffers();

private:
    void work(int thread);

    std::size_t buffer_bytes_;
    std::mutex mutex_;
    std::condition_variable buffer_freed_;
    std::condition_variable task_queued_;
    std::condition_variable idle_;
    std::vector<std::unique_ptr<unsigned char[]>> buffers_;
    std::vector<unsigned char*> free_;
    std::deque<std::function<void(int)>> tasks_;
    std::size_t busy_ = 0;  // tasks taken and not finished
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace mx::sort
