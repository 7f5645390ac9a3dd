#include "Base/ThreadPool.h"

#include <cstdio>
#include <iostream>
#include <system_error>

#include "Base/ProcessWide.h"

namespace tsl {

ThreadPool::ThreadPool(unsigned workers) : size_(workers < 1 ? 1 : workers) {
    workers_.reserve(size_);
    StartWorkers();
}

size_t ThreadPool::StartWorkers() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_.load()) return 0;
    const size_t before = workers_.size();
    try {
        while (workers_.size() < size_) {
            workers_.emplace_back([this] { WorkerLoop(); });
            ++idle_;
        }
    } catch (const std::system_error& e) {
        if (workers_.size() > before || before == 0)
            std::fprintf(stderr, "ThreadPool: %zu of %zu workers running: %s\n", workers_.size(), size_,
                         e.what());
    }
    return workers_.size();
}

ThreadPool::~ThreadPool() {
    Stop();
}

void ThreadPool::Stop() {
    {
        // Under the mutex, so no worker between its test and its wait misses it.
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_.exchange(true) && workers_.empty()) return;
    }
    cond_.notify_all();
    for (std::thread& worker : workers_) {
        if (!worker.joinable()) continue;
        std::cout << "join thread " << worker.get_id() << std::endl;
        worker.join();
    }
    workers_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
}

void ThreadPool::WorkerLoop() {
    while (!stop_.load()) {
        std::packaged_task<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cond_.wait(lock, [this] { return stop_.load() || !queue_.empty(); });
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        --idle_;
        task();  // a throwing callable stores its exception in the future
        ++idle_;
    }
}

namespace {
ProcessWide<ThreadPool> g_instance;
}  // namespace

ThreadPool& ThreadPool::Instance() {
    return g_instance.Get([](bool stopped) {
        auto* pool = new ThreadPool(16);
        if (stopped) pool->Stop();
        return pool;
    });
}

void ThreadPool::ShutdownInstance() {
    g_instance.Shutdown([](ThreadPool& pool) { pool.Stop(); });
}

}  // namespace tsl
