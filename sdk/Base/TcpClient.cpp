#include "Base/TcpClient.h"

#include <climits>
#include <cstring>

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "Base/MessageHead.h"
#include "Base/Net.h"

namespace tsl {

namespace {
// The largest message: the head and its payload.
constexpr size_t kBufferSize = 1048576;
// Bytes that may wait behind a write: far more than every thread's request
// at once, yet a peer that stops reading cannot make the queue grow without
// end.
constexpr size_t kQueueLimit = 4u << 20;

// The receive buffer is mapped for its connection alone and unmapped when the
// connection ends. Taken from the allocator, a 1 MiB block freed by a receive
// thread stayed in that thread's arena, and the next connection's zero-fill
// made every page of it resident: logins and logouts grew the process for
// good. Fresh anonymous pages read as zero, as the allocator's did, and cost
// memory only where received bytes are written. The buffer ends right at a
// page nobody may touch, so a read or write past its end faults at once, as
// the sanitizers reported it of the allocator's block.
class ReceiveBuffer {
  public:
    explicit ReceiveBuffer(size_t size) {
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        mapped_ = (size + page - 1) / page * page + page;
        void* p = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
        base_ = static_cast<uint8_t*>(p);
        uint8_t* const guard = base_ + mapped_ - page;
        if (::mprotect(guard, page, PROT_NONE) == 0) data_ = guard - size;
    }
    ~ReceiveBuffer() {
        if (base_) ::munmap(base_, mapped_);
    }
    ReceiveBuffer(const ReceiveBuffer&) = delete;
    ReceiveBuffer& operator=(const ReceiveBuffer&) = delete;
    uint8_t* Data() const { return data_; }  // null when it could not be had

  private:
    size_t mapped_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
};

// Nothing thrown on the receive thread may end the process: a message whose
// delivery fails (out of memory) is dropped.
void Deliver(const TcpClient::MessageCallback& callback, const uint8_t* data, size_t length) {
    if (!callback) return;
    try {
        callback(std::vector<uint8_t>(data, data + length));
    } catch (...) {
    }
}
}  // namespace

struct TcpClient::Impl {
    MessageCallback onMessage;
    CloseCallback onClose;
    // `sendMutex` keeps sends one after another and is held for the whole of
    // one; `mutex` guards the socket pointer and is held only briefly. The
    // socket is closed only with both held, so never under a sender; Close
    // and the receive loop's end first shut it down with `mutex` alone, which
    // wakes a sender blocked on a full queue. Lock order: sendMutex, mutex.
    std::mutex sendMutex;
    mutable std::mutex mutex;
    std::unique_ptr<TcpSocket> socket;
    bool connectedOnce = false;
    bool ended = false;  // the socket was shut down; guarded by `mutex`
    std::string host;
    uint16_t port;
    std::string localAddress;
    int32_t sendTimeoutMs = 0;
    std::atomic<bool> running{false};
    // Whoever posts while nobody writes becomes the writer and sends what
    // the others queue meanwhile, all of it in one call, until the queue is
    // empty: many threads cost one system call per round and none of them
    // sleeps on another's write. `mutex` may be taken under `queueMutex`;
    // `sendMutex` never is.
    mutable std::mutex queueMutex;
    std::vector<uint8_t> queued;
    bool writing = false;
    bool broken = false;  // a write failed: the stream is out of step
    int64_t posted = 0;   // tickets given
    int64_t written = 0;  // every ticket up to this one went out whole
    std::function<void()> onDrop;
    // The destructor clears `reportClose` under this lock, so a close report
    // either finished before destruction began or never starts.
    std::mutex closeMutex;
    bool reportClose = true;
    std::thread thread;

    Impl(std::string h, uint16_t p) : host(std::move(h)), port(p) {}
};

TcpClient::TcpClient(std::string host, uint16_t port) : impl_(new Impl(std::move(host), port)) {}

TcpClient::~TcpClient() {
    {
        std::lock_guard<std::mutex> lock(impl_->closeMutex);
        impl_->reportClose = false;
    }
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->socket) impl_->socket->Interrupt();
    }
    if (impl_->thread.joinable()) {
        impl_->running = false;
        impl_->thread.join();
    }
    std::lock_guard<std::mutex> sendLock(impl_->sendMutex);
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->socket.reset();
}

void TcpClient::SetMessageCallback(MessageCallback cb) {
    impl_->onMessage = std::move(cb);
}

void TcpClient::SetCloseCallback(CloseCallback cb) {
    impl_->onClose = std::move(cb);
}

void TcpClient::SetDropCallback(std::function<void()> cb) {
    impl_->onDrop = std::move(cb);
}

void TcpClient::SetSendTimeout(int32_t ms) {
    impl_->sendTimeoutMs = ms;
}

int TcpClient::Connect(int32_t timeoutMs) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->socket || impl_->connectedOnce) return -1;
    std::optional<IPv4Address> address = IPv4Address::Parse(impl_->host);
    if (!address) return -1;
    std::unique_ptr<TcpSocket> socket = TcpSocket::Connect(Endpoint{*address, impl_->port}, timeoutMs);
    if (!socket) return -1;
    if (impl_->sendTimeoutMs > 0) {
        timeval limit{impl_->sendTimeoutMs / 1000, (impl_->sendTimeoutMs % 1000) * 1000};
        ::setsockopt(socket->Descriptor(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    impl_->localAddress = socket->GetEndpoint().address.ToString();
    impl_->socket = std::move(socket);
    impl_->connectedOnce = true;
    impl_->running = true;
    try {
        impl_->thread = std::thread([this] { ReceiveLoop(); });
    } catch (...) {
        impl_->running = false;
        impl_->socket.reset();
        throw;
    }
    return 0;
}

int64_t TcpClient::Post(const void* data, size_t length) {
    Impl& s = *impl_;
    if (length > static_cast<size_t>(INT_MAX)) return -1;
    std::unique_lock<std::mutex> lock(s.queueMutex);
    {
        std::lock_guard<std::mutex> socketLock(s.mutex);
        if (!s.socket) return -1;
    }
    if (s.broken || (!s.queued.empty() && s.queued.size() + length > kQueueLimit)) return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const int64_t ticket = ++s.posted;
    if (s.writing) {
        s.queued.insert(s.queued.end(), bytes, bytes + length);
        return ticket;
    }

    // The caller's own bytes go out from where they are; what others queue
    // meanwhile follows in rounds.
    s.writing = true;
    std::vector<uint8_t> batch;
    bool dropped = false;
    for (bool own = true; own || !s.queued.empty(); own = false) {
        if (!own) batch.swap(s.queued);
        const int64_t last = s.posted;
        lock.unlock();
        const bool ok = own ? WriteAll(bytes, length) : WriteAll(batch.data(), batch.size());
        batch.clear();
        lock.lock();
        if (!ok) {
            // Part of a message may have gone out: the stream cannot
            // recover. Shut down only once `broken` is set, so that whoever
            // hears of the close finds the undelivered messages known.
            s.broken = true;
            s.queued.clear();
            dropped = true;
            std::lock_guard<std::mutex> socketLock(s.mutex);
            s.ended = true;
            if (s.socket) s.socket->Interrupt();
            break;
        }
        s.written = own ? ticket : last;
    }
    s.writing = false;
    const bool mine = s.written >= ticket;
    lock.unlock();
    if (dropped && s.onDrop) s.onDrop();
    return mine ? ticket : -1;
}

bool TcpClient::Undelivered(int64_t ticket) const {
    std::lock_guard<std::mutex> lock(impl_->queueMutex);
    return impl_->broken && ticket > impl_->written;
}

bool TcpClient::WriteAll(const uint8_t* bytes, size_t length) {
    std::lock_guard<std::mutex> sendLock(impl_->sendMutex);
    TcpSocket* socket;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        socket = impl_->socket.get();
    }
    // Safe without `mutex`: the socket is closed only under `sendMutex`.
    return socket && socket->SendAll(bytes, length) >= 0;
}

bool TcpClient::Ended() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return !impl_->socket || impl_->ended;
}

int TcpClient::Close() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->ended = true;
    if (impl_->socket) impl_->socket->Interrupt();
    return 0;
}

std::string TcpClient::GetLocalAddress() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->localAddress;
}

void TcpClient::ReceiveLoop() {
    Impl& s = *impl_;
    // Only this thread releases the socket (or the destructor after joining
    // it), so the object outlives every receive below without the lock.
    TcpSocket* socket;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        socket = s.socket.get();
    }
    const ReceiveBuffer memory(kBufferSize);
    uint8_t* const data = memory.Data();  // none: the connection ends at once

    // Each receive takes whatever has arrived, so a burst of replies costs
    // one call; the messages in it are cut out and delivered one by one.
    // The bytes held start at `data + start`.
    size_t start = 0;
    size_t held = 0;
    while (data && s.running) {
        bool tooLong = false;
        while (held >= kHeadSize && s.running) {
            const uint8_t* message = data + start;
            // Only the length is read: a head's magic and version mean
            // nothing to a receiver.
            uint32_t length;
            std::memcpy(&length, message + kLengthOffset, sizeof length);
            const uint64_t total = kHeadSize + uint64_t(length);
            // Longer than the buffer: the stream cannot be followed.
            if (total > kBufferSize) {
                tooLong = true;
                break;
            }
            if (held < total) break;
            Deliver(s.onMessage, message, static_cast<size_t>(total));
            start += static_cast<size_t>(total);
            held -= static_cast<size_t>(total);
        }
        if (tooLong || !s.running) break;
        // What is left is less than one message: moved to the front, so the
        // longest message still fits behind it.
        if (start > 0 && held > 0) std::memmove(data, data + start, held);
        start = 0;
        int n = socket->Receive(data + held, kBufferSize - held);
        if (n <= 0) break;
        held += static_cast<size_t>(n);
    }
    s.running = false;

    // Released before the close is reported, so whoever hears of the close
    // finds the client ended: Post gives -1.
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.ended = true;
        socket->Interrupt();
    }
    {
        std::lock_guard<std::mutex> sendLock(s.sendMutex);
        std::lock_guard<std::mutex> lock(s.mutex);
        s.socket.reset();
    }
    std::lock_guard<std::mutex> lock(s.closeMutex);
    if (s.reportClose && s.onClose) s.onClose();
}

}  // namespace tsl
