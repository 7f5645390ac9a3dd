#include "Base/LogWriter.h"

#include <sys/mman.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tsl {

namespace {

// Text memory comes straight from the kernel, already zero. Buffers made
// ahead of need have their pages populated at once, so that records are not
// copied into untouched pages under the lock.
struct LogBuffer {
    char* data = nullptr;
    size_t used = 0;
    explicit LogBuffer(char* memory) : data(memory) {}
    ~LogBuffer() { ::munmap(data, LogWriter::kBufferSize); }
    LogBuffer(const LogBuffer&) = delete;
    LogBuffer& operator=(const LogBuffer&) = delete;
    size_t Free() const { return LogWriter::kBufferSize - used; }
};
using BufferPtr = std::unique_ptr<LogBuffer>;

BufferPtr NewBuffer(bool populate) noexcept {
    void* memory = ::mmap(nullptr, LogWriter::kBufferSize, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0), -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    auto* buffer = new (std::nothrow) LogBuffer(static_cast<char*>(memory));
    if (!buffer) ::munmap(memory, LogWriter::kBufferSize);
    return BufferPtr(buffer);
}

}  // namespace

struct LogWriter::State {
    LogClock clock;
    int64_t archiveLimit = LogFiles::kArchiveLimit;

    std::mutex mutex;
    std::condition_variable wake;
    std::thread writer;
    bool started = false;
    bool stopping = false;   // Stop asked: the writer makes its final pass
    bool accepting = false;  // Push copies text only while this holds
    BufferPtr current;
    BufferPtr spare;
    std::vector<BufferPtr> full;
    size_t dropped = 0;  // full buffers dropped by Push since the writer's last pass

    std::once_flag stopOnce;

    // Set by Start; the writer thread alone uses them.
    std::unique_ptr<LogFiles> files;

    int64_t Now() const { return ClockNow(clock); }
};

LogWriter::LogWriter(LogClock clock, int64_t archiveLimit) : state_(new State) {
    state_->clock = std::move(clock);
    state_->archiveLimit = archiveLimit;
}

LogWriter::~LogWriter() {
    Stop();
}

void LogWriter::Start(LogLocation location) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.started || s.stopping) return;
    s.files = std::make_unique<LogFiles>(std::move(location), s.clock, s.archiveLimit);
    s.current = NewBuffer(true);
    s.spare = NewBuffer(true);
    if (!s.current) return;
    s.writer = std::thread([this] { WriterLoop(); });
    s.started = true;
    s.accepting = true;
    running_.store(true, std::memory_order_release);
}

void LogWriter::Push(const char* text, size_t length) noexcept {
    if (!text || !length || length >= kBufferSize) return;
    State& s = *state_;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.accepting) return;
        if (s.current && s.current->Free() > length) {
            memcpy(s.current->data + s.current->used, text, length);
            s.current->used += length;
            return;
        }
        try {
            if (s.current) s.full.push_back(std::move(s.current));
        } catch (const std::bad_alloc&) {
            return;  // the full list could not grow: the current buffer stays
        }
        // A stalled writer (a slow or hung disk) must not let the buffers
        // grow without bound: past the limit all but the two oldest go here,
        // not only at the writer's next pass, which says how many.
        if (s.full.size() > kMaxQueuedBuffers) {
            s.dropped += s.full.size() - 2;
            s.current = std::move(s.full.back());
            s.current->used = 0;
            s.full.erase(s.full.begin() + 2, s.full.end());
        }
        if (!s.current) s.current = s.spare ? std::move(s.spare) : NewBuffer(false);
        if (s.current) {
            memcpy(s.current->data, text, length);
            s.current->used = length;
        }
    }
    s.wake.notify_one();
}

void LogWriter::Stop() noexcept {
    try {
        std::call_once(state_->stopOnce, [this] { StopWriter(); });
    } catch (const std::exception& e) {
        ReportLogException(e);
    }
}

void LogWriter::StopWriter() {
    State& s = *state_;
    running_.store(false, std::memory_order_release);
    std::thread writer;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stopping = true;
        if (!s.started) s.accepting = false;
        writer = std::move(s.writer);
    }
    s.wake.notify_all();
    if (writer.joinable()) writer.join();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.current.reset();
    s.spare.reset();
    s.full.clear();
}

void LogWriter::WriterLoop() {
    State& s = *state_;
    LogFiles& files = *s.files;
    BufferPtr reserve1 = NewBuffer(true);
    BufferPtr reserve2 = NewBuffer(true);
    std::vector<BufferPtr> pending;
    pending.reserve(kMaxQueuedBuffers + 8);
    try {
        files.Open();
    } catch (const std::exception& e) {
        ReportLogException(e);
    }
    bool last = false;
    size_t dropped = 0;
    while (!last) {
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            if (s.full.empty() && !s.stopping) s.wake.wait_for(lock, std::chrono::milliseconds(100));
            // Decided under the same lock Push takes: whatever was pushed
            // before Stop is in the buffers taken now.
            last = s.stopping;
            if (last) s.accepting = false;
            try {
                if (s.current) s.full.push_back(std::move(s.current));
            } catch (const std::bad_alloc&) {
            }
            if (!s.current) s.current = std::move(reserve1);
            pending.swap(s.full);
            dropped = s.dropped;
            s.dropped = 0;
            if (!s.spare) s.spare = std::move(reserve2);
        }
        try {
            if (pending.size() > kMaxQueuedBuffers) {
                dropped += pending.size() - 2;
                pending.erase(pending.begin() + 2, pending.end());
            }
            if (dropped > 0) {
                std::string text = "Dropped log messages at " + FormatLocal(s.Now(), "%Y%m%d %H:%M:%S") +
                                   ", " + std::to_string(dropped) + " larger buffers\n";
                fputs(text.c_str(), stderr);
                files.Write(text.data(), text.size());
            }
            for (BufferPtr& buffer : pending) {
                files.RollIfDue();
                files.Write(buffer->data, buffer->used);
            }
        } catch (const std::exception& e) {
            ReportLogException(e);
        }
        if (pending.size() > 2) pending.erase(pending.begin() + 2, pending.end());
        if (!reserve1 && !pending.empty()) {
            reserve1 = std::move(pending.back());
            pending.pop_back();
            reserve1->used = 0;
        }
        if (!reserve2 && !pending.empty()) {
            reserve2 = std::move(pending.back());
            pending.pop_back();
            reserve2->used = 0;
        }
        pending.clear();
    }
    files.Close();
}

}  // namespace tsl
