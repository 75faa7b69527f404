/*
 * Lends a fixed set of buffers and runs queued tasks on worker threads, with the shared state
 * under one mutex and a condition variable for each kind of wait. A caller gets a buffer from
 * take(), blocking while none is free, and passes work to run(). A worker calls the task with the
 * mutex released, so a task may itself use the pool's buffers.
 */
#include "sort_pool.h"

namespace mx::sort {

SortPool::SortPool(std::size_t buffer_count, std::size_t buffer_bytes, int threads)
    : buffer_bytes_(buffer_bytes) {
    for (std::size_t i = 0; i < buffer_count; ++i) {
        buffers_.emplace_back(new unsigned char[buffer_bytes]);
        free_.push_back(buffers_.back().get());
    }
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this, i] { work(i); });
}

SortPool::~SortPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    task_queued_.notify_all();
    for (std::thread& t : threads_) t.join();
}

unsigned char* SortPool::take() {
    std::unique_lock<std::mutex> lock(mutex_);
    buffer_freed_.wait(lock, [&] { return !free_.empty(); });
    unsigned char* buffer = free_.back();
    free_.pop_back();
    return buffer;
}

void SortPool::give_back(unsigned char* buffer) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(buffer);
    }
    buffer_freed_.notify_one();
}

void SortPool::run(std::function<void(int)> task) {
    if (threads_.empty()) {
        // Without threads of its own the pool works on the caller's thread.
        task(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    task_queued_.notify_one();
}

void SortPool::wait_idle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [&] { return tasks_.empty() && busy_ == 0; });
}

void SortPool::release_free_buffers() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (unsigned char* buffer : free_) {
        // Owners are matched by address. Their emptied entries stay in buffers_, and a buffer
        // still lent out keeps its memory.
        for (auto& owned : buffers_) {
            if (owned.get() == buffer) owned.reset();
        }
    }
    free_.clear();
}

void SortPool::work(int thread) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        task_queued_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
        // Stopping alone does not end a worker: tasks still queued at destruction are run first.
        if (tasks_.empty()) return;
        std::function<void(int)> task = std::move(tasks_.front());
        tasks_.pop_front();
        // Raised under the lock that took the task off the queue, so wait_idle() cannot find both
        // empty while the task is pending.
        ++busy_;
        lock.unlock();
        task(thread);
        lock.lock();
        --busy_;
        if (busy_ == 0 && tasks_.empty()) idle_.notify_all();
    }
}

}  // namespace mx::sort
