// The requests of one connection that wait for their reply, and the
// requests finished lately, whose late replies must reach nobody.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tsl {

class PendingReplies {
  public:
    struct Waiter;

    enum class Outcome {
        Reply,        // the reply came and was handed over
        Ended,        // the connection ended first: no reply can come any more
        Undelivered,  // a write failed and the request never went out
        TimedOut,
    };

    PendingReplies() = default;
    PendingReplies(const PendingReplies&) = delete;
    PendingReplies& operator=(const PendingReplies&) = delete;

    // Taken before the request is sent, so that no reply can come before
    // its waiter. Null once the connection has ended: the request would wait
    // in vain.
    std::shared_ptr<Waiter> Await(uint32_t identity, uint32_t cmd);
    // The request did not go out after all.
    void Cancel(const std::shared_ptr<Waiter>& waiter);
    // Waits for the reply, the end of the connection or the time-out. After
    // a failed write `undelivered` tells whether this request was lost with
    // it (see Dropped); it is asked with no lock of the table held.
    Outcome Wait(const std::shared_ptr<Waiter>& waiter, std::chrono::milliseconds timeout,
                 const std::function<bool()>& undelivered, std::vector<uint8_t>* reply);

    // The receive thread's side. A whole message, head first, goes to the
    // request of its identity and command (a login reply to the login,
    // whatever its identity); false when nobody waits for it.
    bool File(const std::vector<uint8_t>& message);
    // The connection ended: every waiting request fails at once.
    void Close();
    // A write failed: every waiting request checks whether its own went out.
    void Dropped();

  private:
    void NoteFinished(uint32_t identity, uint32_t cmd);
    bool RecentlyFinished(uint32_t identity, uint32_t cmd) const;
    // True when the waiter was still in the table, so nobody is filing its reply.
    bool Remove(const std::shared_ptr<Waiter>& waiter);

    std::mutex mutex_;
    std::vector<std::shared_ptr<Waiter>> waiters_;
    bool ended_ = false;
    // Identity and command of the requests answered or given up lately: a
    // late or repeated reply to one of them is dropped, not taken for a reply
    // to another command by a request of another module with the same
    // identity.
    std::vector<uint64_t> finished_;
    size_t finishedNext_ = 0;
};

}  // namespace tsl
