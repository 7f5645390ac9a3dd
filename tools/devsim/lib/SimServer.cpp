/*
 * Serves one SimDevice over TCP on the loopback address. An acceptor thread polls the listening
 * socket and an eventfd, and starts one reader thread per connection. Each reader splits the
 * stream into messages by their head length, deciphers and logs each one, and asks the device to
 * respond. It writes the answer at once, or hands it to a delayer thread that sends it when due. A
 * pusher thread sends the device's live events to each subscribed connection at a jittered
 * interval. Conn objects are shared between the reader, pusher and delayer threads and test calls.
 * Their write, fd and push mutexes keep messages from interleaving, keep a descriptor from being
 * closed during a send, and stop pushes after an unsubscription has been answered. Tests read the
 * request log or block on its condition variable; Stop shuts the threads down in a fixed order.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <thread>

#include "DevSim.h"

namespace devsim {

namespace {

// Largest message a connection takes, head included; the same bound as the
// SDK's receive buffer.
constexpr uint64_t kMaxMessage = 1 << 20;
// Each recv reads into up to this much free space, and the buffer grows in steps of this size.
constexpr size_t kReadChunk = 64 * 1024;
// Each piece of a fragmented message is sent with its own send, this long after the previous one.
constexpr auto kPiecePause = std::chrono::milliseconds(1);
// How long the pusher sleeps at most, so that a changed interval or a device
// made silent takes effect without a wake-up of its own.
constexpr auto kPushRecheck = std::chrono::milliseconds(200);

// Loops over partial sends and retries on EINTR; MSG_NOSIGNAL turns a closed peer into an error
// instead of SIGPIPE. Bytes sent before a failure stay sent.
bool SendAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// The first cuts fall inside the head and inside its length field, where a
// receiver that assumes whole reads breaks; the rest goes in at most 8 pieces.
std::vector<size_t> PieceSizes(size_t n) {
    // For n = 10 the pieces are {1, 4, 5}. For n = 100 the head pieces take 22 bytes and the
    // remaining 78 go in seven pieces of 10 and one of 8.
    static const size_t kHeadPieces[] = {1, 4, 8, 6, 3};
    std::vector<size_t> out;
    size_t left = n;
    for (size_t s : kHeadPieces) {
        if (left == 0) break;
        size_t k = std::min(s, left);
        out.push_back(k);
        left -= k;
    }
    if (left > 0) {
        // Ceiling division, so at most 8 pieces cover the rest.
        size_t each = (left + 7) / 8;
        while (left > 0) {
            size_t k = std::min(each, left);
            out.push_back(k);
            left -= k;
        }
    }
    return out;
}

[[noreturn]] void Fail(const std::string& what) {
    // errno must still be the failing call's value here, which is why the constructor saves and
    // restores it around close.
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;

struct Conn {
    int fd = -1;
    int index = 0;
    std::string peer;
    // Held while the subscription changes and while an event goes out, so
    // that nothing is pushed after the answer to an unsubscription.
    std::mutex pushMutex;
    // Read and written only under pushMutex.
    int subscription = 0;  // 0 none, 1 basic, 2 full
    // When the pusher next sends to this connection; reset whenever the subscription changes.
    Clock::time_point due;
    std::mutex writeMutex;  // serialises writes; held while closing
    std::mutex fdMutex;     // guards the two flags; never held across a send
    bool shut = false;
    bool closed = false;
    // Set as the reader's last step; Reap joins only connections that have it set.
    std::atomic<bool> done{false};
    std::thread thread;

    // Every writer (reply, delayed answer, push, test) goes through here, so their messages never
    // interleave. Send errors are ignored, and a fragmented write stops at the first failing
    // piece.
    void Write(const Bytes& bytes, bool fragmented) {
        std::lock_guard<std::mutex> lock(writeMutex);
        if (closed || bytes.empty()) return;  // `closed` changes only under writeMutex too
        if (!fragmented) {
            SendAll(fd, bytes.data(), bytes.size());
            return;
        }
        size_t at = 0;
        for (size_t piece : PieceSizes(bytes.size())) {
            if (at > 0) std::this_thread::sleep_for(kPiecePause);
            if (!SendAll(fd, bytes.data() + at, piece)) return;
            at += piece;
        }
    }

    // Wakes the reader, which then closes the descriptor, and any blocked writer.
    void Shutdown() {
        std::lock_guard<std::mutex> lock(fdMutex);
        // Once the descriptor is closed its number may belong to another socket, so it is not shut
        // down.
        if (closed || shut) return;
        ::shutdown(fd, SHUT_RDWR);
        shut = true;
    }

    void Close() {
        // writeMutex is taken first, as Write does, so that no send is in progress on the
        // descriptor being closed.
        std::lock_guard<std::mutex> write(writeMutex);
        std::lock_guard<std::mutex> lock(fdMutex);
        if (closed) return;
        ::close(fd);
        closed = true;
    }
};

}  // namespace

struct SimServer::Impl {
    std::shared_ptr<SimDevice> device;
    int listenFd = -1;
    // An eventfd that Stop writes to, ending the acceptor's poll.
    int wakeFd = -1;
    uint16_t port = 0;
    std::thread acceptor;
    std::atomic<bool> stopped{false};

    mutable std::mutex connsMutex;
    std::vector<std::shared_ptr<Conn>> conns;
    // Counts every connection ever accepted and gives each one its index; closed connections keep
    // counting.
    std::atomic<size_t> accepted{0};

    mutable std::mutex logMutex;
    std::condition_variable logCv;
    std::vector<Request> log;
    std::atomic<bool> recording{true};

    std::mutex pushWakeMutex;
    std::condition_variable pushCv;
    bool pushStop = false;
    // NextDue draws from it under pushWakeMutex.
    std::minstd_rand jitter{std::random_device{}()};  // pusher thread only, after the start
    std::thread pusher;

    std::mutex delayMutex;
    std::condition_variable delayCv;
    // Ordered by due time; the weak pointer lets a closed connection be freed, and its queued
    // answer is then dropped.
    std::multimap<Clock::time_point, std::pair<std::weak_ptr<Conn>, Answer>> delayed;
    bool delayStop = false;
    std::thread delayer;

    void AcceptLoop();
    void ReadLoop(std::shared_ptr<Conn> conn);
    bool Process(const std::shared_ptr<Conn>& conn, const Head& head, const uint8_t* text);
    void DelayLoop();
    void PushLoop();
    Clock::time_point NextDue(Clock::time_point from);
    void Record(Request request);
    void Reap();  // with connsMutex held
    std::vector<std::shared_ptr<Conn>> Open() const;
    void CloseAll();
};

// The joins are short because done is set only when a reader has finished.
void SimServer::Impl::Reap() {
    for (auto it = conns.begin(); it != conns.end();) {
        if ((*it)->done.load()) {
            (*it)->thread.join();
            it = conns.erase(it);
        } else {
            ++it;
        }
    }
}

// Only connections whose reader is still running are returned.
std::vector<std::shared_ptr<Conn>> SimServer::Impl::Open() const {
    std::lock_guard<std::mutex> lock(connsMutex);
    std::vector<std::shared_ptr<Conn>> out;
    for (const auto& c : conns)
        if (!c->done.load()) out.push_back(c);
    return out;
}

void SimServer::Impl::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Any event on the eventfd ends the loop, even if a connection is also waiting.
        if (fds[1].revents != 0) return;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&from), &fromLen, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));  // out of descriptors
            continue;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto conn = std::make_shared<Conn>();
        conn->fd = fd;
        conn->index = static_cast<int>(accepted.fetch_add(1));
        char address[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
        conn->peer = address;
        std::lock_guard<std::mutex> lock(connsMutex);
        // Reaping on each accept keeps finished connections from piling up.
        Reap();
        // The thread is started under connsMutex, so CloseAll never finds a listed connection
        // without its thread.
        conn->thread = std::thread(&Impl::ReadLoop, this, conn);
        conns.push_back(std::move(conn));
    }
}

// The bytes not yet handled lie in buf[start, end). Every complete message is processed, then the
// rest is moved to the front and more is read. With a head claiming 100 body bytes and only 40
// present, need becomes kHeadSize + 100 and the buffer grows to fit it.
void SimServer::Impl::ReadLoop(std::shared_ptr<Conn> conn) {
    Bytes buf(kReadChunk);
    size_t start = 0, end = 0;
    for (;;) {
        size_t need = kHeadSize;
        bool keep = true;
        while (end - start >= kHeadSize) {
            Head head = GetHead(buf.data() + start);
            uint64_t total = kHeadSize + uint64_t(head.length);
            // A claimed size over the limit ends the connection without an answer.
            if (total > kMaxMessage) {
                keep = false;
                break;
            }
            if (end - start < total) {
                need = static_cast<size_t>(total);
                break;
            }
            keep = Process(conn, head, buf.data() + start + kHeadSize);
            start += static_cast<size_t>(total);
            if (!keep) break;
        }
        if (!keep) break;
        // The remaining partial message is moved to the front, so the buffer only grows as far as
        // one message needs.
        if (start == end) {
            start = end = 0;
        } else if (start > 0) {
            std::memmove(buf.data(), buf.data() + start, end - start);
            end -= start;
            start = 0;
        }
        if (buf.size() < need) buf.resize(need);
        // A full buffer grows by a chunk so that recv always has room.
        if (end == buf.size()) buf.resize(buf.size() + kReadChunk);
        ssize_t n = ::recv(conn->fd, buf.data() + end, buf.size() - end, 0);
        if (n < 0 && errno == EINTR) continue;
        // 0 means the peer closed; any error other than EINTR also ends the connection.
        if (n <= 0) break;
        end += static_cast<size_t>(n);
    }
    // The descriptor is closed before done is set, so Reap never joins a reader that still holds
    // it.
    conn->Close();
    conn->done.store(true);
}

// Returns false when the connection should end after this answer. A payload that cannot be
// deciphered is logged with decoded false and gets no answer, but the connection stays open.
bool SimServer::Impl::Process(const std::shared_ptr<Conn>& conn, const Head& head, const uint8_t* text) {
    Request request;
    request.head = head;
    request.connection = conn->index;
    request.peer = conn->peer;
    if (auto plain = Decipher(text, head.length))
        request.plain = std::move(*plain);
    else
        request.decoded = false;
    if (!request.decoded) {
        Record(std::move(request));
        return true;
    }
    Record(request);

    Answer answer = device->Respond(request);
    // A nonnegative value is a subscription change; the first push then comes one jittered
    // interval from now, and the pusher is woken to take the new due time.
    if (answer.subscription >= 0) {
        {
            std::lock_guard<std::mutex> lock(conn->pushMutex);
            conn->subscription = answer.subscription;
            conn->due = NextDue(Clock::now());
        }
        pushCv.notify_all();
    }
    // A delayed answer returns true even when it closes, so the reader goes on serving and later
    // requests may be answered first; the delayer closes it through Shutdown.
    if (answer.delay.count() > 0) {
        {
            std::lock_guard<std::mutex> lock(delayMutex);
            delayed.emplace(Clock::now() + answer.delay, std::make_pair(conn, std::move(answer)));
        }
        delayCv.notify_all();
        return true;
    }
    conn->Write(answer.bytes, answer.fragmented);
    // A closing answer makes the reader stop, and the reader then closes the descriptor.
    return !answer.close;
}

// Waits for the earliest due answer and sends it with the lock released, so that readers can keep
// queuing. Answers due at the same time leave in the order they were queued.
void SimServer::Impl::DelayLoop() {
    std::unique_lock<std::mutex> lock(delayMutex);
    while (!delayStop) {
        if (delayed.empty()) {
            delayCv.wait(lock);
            continue;
        }
        auto due = delayed.begin()->first;
        if (Clock::now() < due) {
            delayCv.wait_until(lock, due);
            continue;
        }
        auto item = std::move(delayed.begin()->second);
        delayed.erase(delayed.begin());
        lock.unlock();
        if (auto conn = item.first.lock()) {
            conn->Write(item.second.bytes, item.second.fragmented);
            // Shutdown wakes the reader, which then closes the descriptor itself.
            if (item.second.close) conn->Shutdown();
        }
        lock.lock();
    }
}

// Scales the device's interval by a random factor between 0.8 and 1.2: a 1 s interval gives a due
// time 0.8 to 1.2 s after `from`.
Clock::time_point SimServer::Impl::NextDue(Clock::time_point from) {
    const auto interval = std::chrono::duration_cast<std::chrono::microseconds>(device->Live().interval);
    std::lock_guard<std::mutex> lock(pushWakeMutex);
    std::uniform_real_distribution<double> spread(0.8, 1.2);
    return from + std::chrono::microseconds(static_cast<int64_t>(interval.count() * spread(jitter)));
}

// For each open connection whose due time has passed, reads its mode and sets its next due time
// under pushMutex. The events are produced without that lock, then written under it only if the
// connection is still subscribed. The loop then sleeps until the earliest due time or
// kPushRecheck, whichever comes first.
void SimServer::Impl::PushLoop() {
    for (;;) {
        const auto now = Clock::now();
        auto wake = now + kPushRecheck;
        for (const auto& conn : Open()) {
            int mode = 0;
            {
                std::lock_guard<std::mutex> lock(conn->pushMutex);
                if (conn->subscription == 0) continue;
                if (conn->due > now) {
                    wake = std::min(wake, conn->due);
                    continue;
                }
                mode = conn->subscription;
                conn->due = NextDue(now);
                wake = std::min(wake, conn->due);
            }
            // Called without pushMutex, since the event source reads the device's store and may
            // take its lock.
            const std::vector<Pushed> pushes = device->NextPushes(mode);
            Bytes bytes;
            for (const Pushed& p : pushes) {
                Head head;
                head.type = device->Type();
                head.cmd = p.cmd;
                const Bytes message = BuildMessage(head, p.plain);
                bytes.insert(bytes.end(), message.begin(), message.end());
            }
            std::lock_guard<std::mutex> lock(conn->pushMutex);
            // Rechecked because an unsubscription may have been answered while the events were
            // built; an empty batch writes nothing.
            if (conn->subscription != 0) conn->Write(bytes, false);
        }
        std::unique_lock<std::mutex> lock(pushWakeMutex);
        // Stop is checked both before and after the wait, so a stop that arrives during a pass is
        // seen without waiting out a full interval.
        if (pushStop) return;
        pushCv.wait_until(lock, wake);
        if (pushStop) return;
    }
}

void SimServer::Impl::Record(Request request) {
    // While recording is off, requests are dropped and waiters are not woken.
    if (!recording.load()) return;
    {
        std::lock_guard<std::mutex> lock(logMutex);
        log.push_back(std::move(request));
    }
    logCv.notify_all();
}

// Takes the whole list out and shuts every connection down, then joins the readers. A reader
// thread that calls this cannot join itself, so its connection is put back for Reap or a later
// CloseAll.
void SimServer::Impl::CloseAll() {
    std::vector<std::shared_ptr<Conn>> mine;
    {
        std::lock_guard<std::mutex> lock(connsMutex);
        mine.swap(conns);
    }
    for (auto& c : mine) c->Shutdown();
    std::vector<std::shared_ptr<Conn>> self;  // called from a handler: joined later
    for (auto& c : mine) {
        if (c->thread.get_id() == std::this_thread::get_id())
            self.push_back(c);
        else
            c->thread.join();
    }
    if (!self.empty()) {
        std::lock_guard<std::mutex> lock(connsMutex);
        conns.insert(conns.end(), self.begin(), self.end());
    }
}

// Port 0 lets the system choose, and getsockname reads back the actual port. Every failure throws
// runtime_error with the errno text. The threads start only after both descriptors are set, with
// the acceptor last.
SimServer::SimServer(std::shared_ptr<SimDevice> device, uint16_t port) : impl_(std::make_unique<Impl>()) {
    impl_->device = std::move(device);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) Fail("socket");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 || ::listen(fd, SOMAXCONN) < 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) < 0) {
        int e = errno;
        ::close(fd);
        // errno is restored after close so that Fail reports the error of the call that failed.
        errno = e;
        Fail("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        ::close(fd);
        Fail("eventfd");
    }
    impl_->listenFd = fd;
    impl_->wakeFd = wake;
    impl_->port = ntohs(addr.sin_port);
    impl_->delayer = std::thread(&Impl::DelayLoop, impl_.get());
    impl_->pusher = std::thread(&Impl::PushLoop, impl_.get());
    impl_->acceptor = std::thread(&Impl::AcceptLoop, impl_.get());
}

SimServer::~SimServer() {
    Stop();
}

uint16_t SimServer::Port() const {
    return impl_->port;
}

std::shared_ptr<SimDevice> SimServer::Device() const {
    return impl_->device;
}

void SimServer::Stop() {
    // Only the first call does anything, so the destructor after an explicit Stop is harmless.
    if (impl_->stopped.exchange(true)) return;
    uint64_t one = 1;
    // A write interrupted by a signal is retried; other errors are ignored.
    while (::write(impl_->wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    // The acceptor is joined before the listener is closed and before CloseAll runs, so no
    // connection can be accepted after the list has been emptied.
    impl_->acceptor.join();
    ::close(impl_->listenFd);
    impl_->CloseAll();
    {
        std::lock_guard<std::mutex> lock(impl_->delayMutex);
        impl_->delayStop = true;
    }
    impl_->delayCv.notify_all();
    // Answers still queued when the delayer stops are never sent.
    impl_->delayer.join();
    {
        std::lock_guard<std::mutex> lock(impl_->pushWakeMutex);
        impl_->pushStop = true;
    }
    impl_->pushCv.notify_all();
    impl_->pusher.join();
    ::close(impl_->wakeFd);
}

size_t SimServer::ConnectionCount() const {
    return impl_->Open().size();
}

size_t SimServer::SubscribedCount() const {
    size_t n = 0;
    for (const auto& conn : impl_->Open()) {
        std::lock_guard<std::mutex> lock(conn->pushMutex);
        if (conn->subscription != 0) ++n;
    }
    return n;
}

// Includes connections that are already closed.
size_t SimServer::AcceptedCount() const {
    return impl_->accepted.load();
}

Bytes SimServer::Message(uint32_t cmd, const Bytes& plain, uint32_t identity) const {
    Head head;
    head.type = impl_->device->Type();
    head.cmd = cmd;
    head.identity = identity;
    return BuildMessage(head, plain);
}

// Goes to every open connection, subscribed or not.
void SimServer::Push(uint32_t cmd, const Bytes& plain, uint32_t identity, bool fragmented) {
    PushRaw(Message(cmd, plain, identity), fragmented);
}

void SimServer::PushRaw(const Bytes& bytes, bool fragmented) {
    for (auto& c : impl_->Open()) c->Write(bytes, fragmented);
}

void SimServer::CloseConnections() {
    impl_->CloseAll();
}

// Returns a copy of the whole log, undecoded requests included.
std::vector<Request> SimServer::Requests() const {
    std::lock_guard<std::mutex> lock(impl_->logMutex);
    return impl_->log;
}

std::vector<Request> SimServer::RequestsFor(uint32_t cmd) const {
    std::lock_guard<std::mutex> lock(impl_->logMutex);
    std::vector<Request> out;
    for (const Request& r : impl_->log)
        if (r.head.cmd == cmd) out.push_back(r);
    return out;
}

// Matches entries already in the log as well as new ones, so call ClearRequests first to wait only
// for later requests. Command 0 matches any decoded request; undecoded entries never match, and a
// timeout returns nullopt.
std::optional<Request> SimServer::WaitForRequest(uint32_t cmd, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(impl_->logMutex);
    std::optional<Request> found;
    impl_->logCv.wait_for(lock, limit, [&] {
        for (const Request& r : impl_->log) {
            if (r.decoded && (cmd == 0 || r.head.cmd == cmd)) {
                found = r;
                return true;
            }
        }
        return false;
    });
    return found;
}

// Counts decoded matching entries in the whole log, including those already there, and returns
// false if the count is not reached in time.
bool SimServer::WaitForCount(uint32_t cmd, size_t count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(impl_->logMutex);
    return impl_->logCv.wait_for(lock, limit, [&] {
        size_t n = 0;
        for (const Request& r : impl_->log)
            if (r.decoded && (cmd == 0 || r.head.cmd == cmd)) ++n;
        return n >= count;
    });
}

void SimServer::ClearRequests() {
    std::lock_guard<std::mutex> lock(impl_->logMutex);
    impl_->log.clear();
}

void SimServer::SetRecordRequests(bool record) {
    impl_->recording.store(record);
}

}  // namespace devsim
