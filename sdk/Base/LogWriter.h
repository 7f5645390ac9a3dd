// The queue between the threads that log and the one that writes.
//
// Callers copy a finished record into the current 4,000,000-byte buffer under
// a short lock; one writer thread moves filled buffers to the log files.
// Nothing is taken before Start, nor after Stop.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Base/LogFiles.h"
#include "Base/LogFormat.h"

namespace tsl {

class LogWriter {
  public:
    static constexpr size_t kBufferSize = 4000000;
    // With more full buffers than this waiting, all but the two oldest are
    // dropped, by the push that makes them so (and by the writer's pass).
    static constexpr size_t kMaxQueuedBuffers = 25;

    // The clock and the archive limit are the files'; the clock also stamps
    // the note of dropped buffers.
    LogWriter(LogClock clock, int64_t archiveLimit);
    // Does what Stop does if it was not called.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // True from Start until Stop: pushed records reach the file.
    bool Running() const { return running_.load(std::memory_order_acquire); }

    // Starts the writer on the files at `location`. Only the first call
    // counts: later calls, and calls after Stop, are ignored, so the log never
    // moves while the writer has a file open.
    void Start(LogLocation location);
    // Appends one finished record (whole lines) to the current buffer.
    void Push(const char* text, size_t length) noexcept;
    // Writes everything pushed so far and stops the writer; later records are
    // dropped. Idempotent; concurrent callers return once the writer is gone.
    void Stop() noexcept;

  private:
    struct State;

    void WriterLoop();
    void StopWriter();

    std::unique_ptr<State> state_;
    std::atomic<bool> running_{false};
};

}  // namespace tsl
