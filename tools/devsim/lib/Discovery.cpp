/*
 * Answers UDP discovery datagrams for a list of simulated devices, spoiling the replies on
 * request: a search gets each matching device's reply, and a network-setup request gets each
 * device's setup answer. The constructor binds the socket, opens a wake pipe and starts one
 * receive thread running Loop, which hands each datagram to Handle. Handle logs it under the
 * mutex, picks the replies and passes them to Schedule, which either sends at once or queues them
 * by due time for Loop to send later. Search replies are built once when devices are set, with
 * only the identity patched in per request, while setup replies are built for each request. SendTo
 * counts each datagram the kernel accepted and wakes WaitForReplies; Stop wakes the thread through
 * the pipe, joins it and closes both.
 */
#include "Discovery.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <system_error>

namespace devsim {

namespace {

using Clock = std::chrono::steady_clock;

// The MAC text field of the search record; SearchRecord fills it, and MacWithoutNul overwrites all
// 20 bytes of it.
constexpr size_t kMacOffset = 156;
constexpr size_t kMacWidth = 20;
// Size of the whole datagram that the Oversized corruption sends.
constexpr size_t kOversizedDatagram = 3000;
// Hundreds of replies leave in one burst; the queue must take them all.
constexpr int kSendBuffer = 4 << 20;

// Relies on the record being zero filled: a longer text is cut at width - 1, so, for example, at
// most 15 characters of an address land in a 16-byte field.
void PutText(Bytes& record, size_t offset, size_t width, const std::string& text) {
    // Always NUL-terminated within the field.
    std::memcpy(record.data() + offset, text.data(), std::min(text.size(), width - 1));
}

// Reads errno when it throws, which is why callers save errno before cleanup closes the socket and
// restore it afterwards.
[[noreturn]] void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// The search reply of a device, spoiled as it asks; the identity is patched
// in per request.
Bytes BuildSearchReply(const DiscoveryDevice& d) {
    Bytes record = SearchRecord(d);
    // Pads the MAC with 'x' to 20 bytes and writes the whole field, leaving no zero inside it; for
    // example, the 17-character "02:5a:00:00:00:01" gains "xxx".
    if (d.corruption == Corruption::MacWithoutNul) {
        std::string mac = d.mac;
        mac.resize(kMacWidth, 'x');
        std::memcpy(record.data() + kMacOffset, mac.data(), kMacWidth);
    }
    // Reply payload: a 4-byte result code, then the record; ShortRecord drops its last byte.
    Bytes plain(4);
    PutU32(plain.data(), static_cast<uint32_t>(d.searchResult));
    plain.insert(plain.end(), record.begin(), record.end());
    if (d.corruption == Corruption::ShortRecord) plain.pop_back();

    Head head;
    head.type = d.type;
    head.cmd = kCmdSearch;
    // The identity stays 0 here; Handle writes each request's identity at byte 14 of a copy.
    Bytes msg = BuildMessage(head, plain);
    switch (d.corruption) {
        case Corruption::Truncate:
            // Cuts the message to truncateTo but never lengthens it.
            msg.resize(std::min(d.truncateTo, msg.size()));
            break;
        case Corruption::LengthBeyond:
            // The length field at 18 then claims 10 bytes more than the datagram carries.
            PutU32(msg.data() + 18, GetU32(msg.data() + 18) + 10);
            break;
        case Corruption::HugeLength:
            PutU32(msg.data() + 18, 0xFFFFFFFFu);
            break;
        case Corruption::BadCipher:
            std::fill(msg.begin() + kHeadSize, msg.end(), '*');
            break;
        case Corruption::Oversized:
            // Cuts or pads the message with 'A' to 3000 bytes; the length field then matches that
            // datagram, with filler after the enciphered bytes.
            msg.resize(kOversizedDatagram, 'A');
            PutU32(msg.data() + 18, static_cast<uint32_t>(kOversizedDatagram - kHeadSize));
            break;
        default:
            break;
    }
    return msg;
}

// Built for each request, because the identity is part of it; Undecodable keeps the head intact
// and replaces every payload byte with '*'.
std::optional<Bytes> BuildSetupReply(const DiscoveryDevice& d, uint32_t identity) {
    Head head;
    head.type = d.type;
    head.cmd = kCmdNetworkSetup;
    head.identity = identity;
    Bytes result(4);
    PutU32(result.data(), static_cast<uint32_t>(d.setupResult));
    switch (d.setupAnswer) {
        case SetupAnswer::Silent:
            return std::nullopt;
        case SetupAnswer::Reply:
            return BuildMessage(head, result);
        case SetupAnswer::WrongCommand:
            head.cmd = kCmdNetworkSetup + 1;
            return BuildMessage(head, result);
        case SetupAnswer::Undecodable: {
            Bytes msg = BuildMessage(head, result);
            std::fill(msg.begin() + kHeadSize, msg.end(), '*');
            return msg;
        }
    }
    return std::nullopt;
}

}  // namespace

// Compares against every IPv4 interface address in network byte order; if getifaddrs fails it
// answers false, so a localOnly responder then answers nobody.
bool IsOwnAddress(uint32_t address) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool own = false;
    for (ifaddrs* i = list; i && !own; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
            own = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == address;
    ::freeifaddrs(list);
    return own;
}

// Texts sit NUL-terminated in fixed fields; the port and the type are 32-bit values at 152 and
// 273, and activated is a single byte at 224.
Bytes SearchRecord(const DiscoveryDevice& d) {
    Bytes r(kSearchRecordSize, 0);
    PutText(r, 0, 48, d.serial);
    PutText(r, 48, 32, d.name);
    PutText(r, 80, 32, d.typeName);
    PutText(r, 112, 40, d.firmware);
    PutU32(r.data() + 152, d.tcpPort);
    PutText(r, kMacOffset, kMacWidth, d.mac);
    PutText(r, 176, 16, d.ip);
    PutText(r, 192, 16, d.mask);
    PutText(r, 208, 16, d.gateway);
    r[224] = d.activated;
    PutText(r, 225, 16, d.client1);
    PutText(r, 241, 16, d.client2);
    PutText(r, 257, 16, d.hardware);
    PutU32(r.data() + 273, d.type);
    return r;
}

// The index goes in as four hex bytes, most significant first; for example, 258 gives
// "02:5a:00:00:01:02", 17 characters plus the NUL in the 18-byte buffer.
std::string SimMac(uint32_t index) {
    char text[18];
    std::snprintf(text, sizeof text, "02:5a:%02x:%02x:%02x:%02x", (index >> 24) & 0xFF, (index >> 16) & 0xFF,
                  (index >> 8) & 0xFF, index & 0xFF);
    return text;
}

// Devices get consecutive indices from `first`; for example, index 7 gives serial "SIM-0000000007"
// and MAC SimMac(7). All other fields keep their defaults.
std::vector<DiscoveryDevice> MakeDevices(size_t count, uint32_t type, uint32_t first) {
    std::vector<DiscoveryDevice> devices(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t index = first + static_cast<uint32_t>(i);
        char serial[24];
        std::snprintf(serial, sizeof serial, "SIM-%010u", index);
        devices[i].serial = serial;
        devices[i].mac = SimMac(index);
        devices[i].type = type;
    }
    return devices;
}

struct DiscoveryResponder::Impl {
    struct Prepared {
        DiscoveryDevice device;
        Bytes searchReply;
    };
    struct Pending {
        Bytes datagram;
        sockaddr_in to;
    };

    int fd = -1;
    int wake[2] = {-1, -1};
    uint16_t port = 0;
    bool localOnly = false;

    // Guards devices, requests, sent and stopped, which the receive thread and callers share.
    mutable std::mutex mutex;
    mutable std::condition_variable sentChanged;
    std::vector<Prepared> devices;
    std::vector<SeenRequest> requests;
    size_t sent = 0;
    bool stopped = false;

    std::multimap<Clock::time_point, Pending> pending;  // receive thread only
    std::thread thread;

    void Loop();
    void Handle(const uint8_t* data, size_t n, const sockaddr_in& from);
    void Schedule(Clock::time_point due, Bytes datagram, const sockaddr_in& to);
    void SendTo(const Bytes& datagram, const sockaddr_in& to);
};

// The poll timeout is the time until the earliest queued reply, rounded up so the thread does not
// wake early and spin; it is -1 (wait forever) when nothing is queued.
void DiscoveryResponder::Impl::Loop() {
    std::vector<uint8_t> buffer(65536);
    for (;;) {
        int timeout = -1;
        if (!pending.empty()) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(pending.begin()->first - Clock::now());
            timeout = static_cast<int>(std::max<int64_t>(0, left.count()));
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        int r = ::poll(fds, 2, timeout);
        if (r < 0 && errno != EINTR) return;
        // A readable wake pipe means Stop was called; returning lets its join finish. Queued
        // replies are then dropped.
        if (r > 0 && fds[1].revents) return;
        if (r > 0 && fds[0].revents) {
            // Drains every waiting datagram with MSG_DONTWAIT and stops at the first error such as
            // EAGAIN, so one wakeup handles a whole burst.
            for (;;) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &len);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                Handle(buffer.data(), static_cast<size_t>(n), from);
            }
        }
        const auto now = Clock::now();
        // Sends every reply whose time has come, earliest first.
        while (!pending.empty() && pending.begin()->first <= now) {
            SendTo(pending.begin()->second.datagram, pending.begin()->second.to);
            pending.erase(pending.begin());
        }
    }
}

void DiscoveryResponder::Impl::Handle(const uint8_t* data, size_t n, const sockaddr_in& from) {
    // A datagram shorter than a head is dropped without being logged.
    if (n < kHeadSize) return;
    SeenRequest seen;
    seen.head = GetHead(data);
    // Deciphers no more than the datagram holds, even when the head claims more; an undecodable
    // payload is still logged, with decoded left false.
    size_t text = std::min<size_t>(seen.head.length, n - kHeadSize);
    if (std::optional<Bytes> plain = Decipher(data + kHeadSize, text)) {
        seen.plain = std::move(*plain);
        seen.decoded = true;
    }
    char address[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
    seen.from = address;

    const auto now = Clock::now();
    std::vector<std::pair<Clock::time_point, Bytes>> replies;
    const bool answer = !localOnly || IsOwnAddress(from.sin_addr.s_addr);
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(seen);
        // Requests from foreign senders are logged but not answered when localOnly is set.
        if (!answer) return;
        for (const Prepared& p : devices) {
            const DiscoveryDevice& d = p.device;
            if (seen.head.cmd == kCmdSearch) {
                // Type 0 in the request matches every device; `copies` sends the same reply
                // several times, each due after the device's delay.
                if (!d.answerSearch || (seen.head.type != 0 && seen.head.type != d.type)) continue;
                Bytes reply = p.searchReply;
                if (reply.size() >= kHeadSize) PutU32(reply.data() + 14, seen.head.identity);
                for (int i = 0; i < d.copies; ++i) replies.emplace_back(now + d.delay, reply);
            } else if (seen.head.cmd == kCmdNetworkSetup) {
                // Setup requests go to every device, whatever the type in the head; Silent devices
                // add nothing.
                if (std::optional<Bytes> reply = BuildSetupReply(d, seen.head.identity))
                    replies.emplace_back(now + d.delay, std::move(*reply));
            }
        }
    }
    // Scheduling happens after the lock is released, because SendTo takes the same non-recursive
    // mutex.
    for (auto& reply : replies) Schedule(reply.first, std::move(reply.second), from);
}

// Entries with equal due times keep their insertion order in the multimap, so copies go out in the
// order they were queued.
void DiscoveryResponder::Impl::Schedule(Clock::time_point due, Bytes datagram, const sockaddr_in& to) {
    if (due <= Clock::now())
        SendTo(datagram, to);
    else
        pending.emplace(due, Pending{std::move(datagram), to});
}

void DiscoveryResponder::Impl::SendTo(const Bytes& datagram, const sockaddr_in& to) {
    ssize_t n;
    do {
        n = ::sendto(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (n < 0 && errno == EINTR);
    // A failed send, for example one with a full buffer, is dropped and not counted.
    if (n < 0) return;
    std::lock_guard<std::mutex> lock(mutex);
    ++sent;
    sentChanged.notify_all();
}

// The socket is bound to bindAddress and port before the thread starts; any failure closes it and
// throws with the errno of the step that failed.
DiscoveryResponder::DiscoveryResponder(DiscoveryOptions options) : impl_(new Impl) {
    Impl& s = *impl_;
    s.localOnly = options.localOnly;
    s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s.fd < 0) Fail("discovery socket");
    auto cleanup = [&s] {
        ::close(s.fd);
        s.fd = -1;
    };
    int one = 1, size = kSendBuffer;
    ::setsockopt(s.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // SO_SNDBUFFORCE may be refused; SO_SNDBUF is then tried, and the kernel may cap it.
    if (::setsockopt(s.fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0)
        ::setsockopt(s.fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    if (!options.interface.empty() &&
        ::setsockopt(s.fd, SOL_SOCKET, SO_BINDTODEVICE, options.interface.c_str(),
                     static_cast<socklen_t>(options.interface.size())) != 0) {
        int err = errno;
        cleanup();
        errno = err;
        Fail("SO_BINDTODEVICE");
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(options.port);
    if (inet_pton(AF_INET, options.bindAddress.c_str(), &local.sin_addr) != 1) {
        cleanup();
        errno = EINVAL;
        Fail("discovery bind address");
    }
    if (::bind(s.fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        int err = errno;
        cleanup();
        errno = err;
        Fail("discovery bind");
    }
    // With port 0 the kernel picks one, and getsockname reads it back for Port().
    socklen_t len = sizeof local;
    ::getsockname(s.fd, reinterpret_cast<sockaddr*>(&local), &len);
    s.port = ntohs(local.sin_port);
    if (::pipe2(s.wake, O_CLOEXEC) != 0) {
        int err = errno;
        cleanup();
        errno = err;
        Fail("discovery wake pipe");
    }
    // The thread uses Impl by reference; Stop joins it before impl_ goes away.
    s.thread = std::thread([&s] { s.Loop(); });
}

DiscoveryResponder::~DiscoveryResponder() {
    Stop();
}

// The stopped flag makes a second call, including the destructor's, return at once.
void DiscoveryResponder::Stop() {
    Impl& s = *impl_;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.stopped) return;
        s.stopped = true;
    }
    char byte = 0;
    while (::write(s.wake[1], &byte, 1) < 0 && errno == EINTR) {
    }
    s.thread.join();
    ::close(s.fd);
    ::close(s.wake[0]);
    ::close(s.wake[1]);
    s.fd = s.wake[0] = s.wake[1] = -1;
}

uint16_t DiscoveryResponder::Port() const {
    return impl_->port;
}

// Replies are built outside the lock, and the whole list is replaced; the next request handled
// sees the new list.
void DiscoveryResponder::SetDevices(std::vector<DiscoveryDevice> devices) {
    std::vector<Impl::Prepared> prepared;
    prepared.reserve(devices.size());
    for (DiscoveryDevice& d : devices) {
        Bytes reply = BuildSearchReply(d);
        prepared.push_back(Impl::Prepared{std::move(d), std::move(reply)});
    }
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->devices = std::move(prepared);
}

void DiscoveryResponder::AddDevice(DiscoveryDevice device) {
    Bytes reply = BuildSearchReply(device);
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->devices.push_back(Impl::Prepared{std::move(device), std::move(reply)});
}

std::vector<SeenRequest> DiscoveryResponder::Requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->requests;
}

size_t DiscoveryResponder::RepliesSent() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->sent;
}

// Counts every reply sent since construction, not since this call; returns false when the limit
// passes first.
bool DiscoveryResponder::WaitForReplies(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    return impl_->sentChanged.wait_for(lock, limit, [&] { return impl_->sent >= count; });
}

}  // namespace devsim
