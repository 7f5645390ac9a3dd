// The one instance of a process-wide service, held by pointer so that the
// library's unload sequence decides when it stops, rather than the order of
// static destructors. It is never deleted: a thread still reaching it late
// finds it stopped, not freed.
#pragma once

#include <atomic>
#include <mutex>

namespace tsl {

template <class T>
class ProcessWide {
  public:
    // Created on first use by make(stopped): `stopped` is true once Shutdown
    // has run, so one made that late starts stopped.
    template <class Make>
    T& Get(Make&& make) {
        if (T* instance = instance_.load(std::memory_order_acquire)) return *instance;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!instance_.load()) instance_.store(make(stopped_), std::memory_order_release);
        return *instance_.load();
    }

    // Marks the service stopped and, if it was ever created, stops it.
    template <class Stop>
    void Shutdown(Stop&& stop) {
        T* instance;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            instance = instance_.load();
            stopped_ = true;
        }
        if (instance) stop(*instance);
    }

  private:
    std::mutex mutex_;
    std::atomic<T*> instance_{nullptr};
    bool stopped_ = false;
};

}  // namespace tsl
