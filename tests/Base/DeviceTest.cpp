// The device connection and request exchange against the simulator.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Acc/AccRows.h"
#include "Base/Credentials.h"
#include "Base/Device.h"
#include "Base/Family.h"
#include "Base/Logger.h"
#include "Base/MessageHead.h"
#include "Base/ThreadPool.h"
#include "DevSim.h"
#include "FamilyRows.inc"
#include "Fsu/FsuRows.h"
#include "Loopback.h"
#include "SimFixture.h"
#include "TslAcc.h"
#include "TslFsu.h"

using namespace std::chrono_literals;
using devsim::Bytes;
using devsim::Fault;
using tsl::Cmd;
using tsl::Device;
using Clock = std::chrono::steady_clock;
// Requests of the test's own, in the form every request takes; their
// records are bytes the test reads as it needs, with nothing secret.
namespace tsl {
// Any byte array of any length N matches this specialization, so the 4-, 8- and 65-byte records
// read below declare no secret fields.
template <size_t N>
struct SecretsOf<uint8_t[N]> : NoSecrets {};
}  // namespace tsl
// Row tables that build the requests below through Read, Bare, Stream and Write: kCommon for
// commands such as 1008 and 1004, kAcc for 2006.
constexpr tsl::Rows<tsl::CommonFamily> kCommon{};
constexpr tsl::Rows<tsl::AccFamily> kAcc{};

namespace {

// Records what reaches the event handler; can hold the pool's workers.
class RecordingDevice : public tsl::FamilyDevice<tsl::AccFamily> {
  public:
    RecordingDevice(const char* ip, uint32_t port) : FamilyDevice(ip, port) {}
    // Shutdown runs here, in the derived destructor, while mutex, cond and events still exist; a
    // delivery still running during the base class's destruction would otherwise reach members
    // already destroyed.
    ~RecordingDevice() override { Shutdown(); }

    // Records the event and wakes WaitForEvents, then blocks for as long as hold is true.
    // cond.wait releases the mutex, so other threads can still count events while this pool worker
    // is held.
    void OnEvent(tsl::EventMessage message) override {
        std::unique_lock<std::mutex> lock(mutex);
        events.push_back(message);
        cond.notify_all();
        cond.wait(lock, [&] { return !hold; });
    }
    // Returns the count when the wait ends, which may be fewer than n if the limit ran out. A
    // limit of 0 only reads the current count.
    size_t WaitForEvents(size_t n, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        cond.wait_for(lock, limit, [&] { return events.size() >= n; });
        return events.size();
    }
    // Clears hold and wakes every OnEvent blocked on it; these deliveries then return to the pool.
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        hold = false;
        cond.notify_all();
    }

    // Public so tests can read events directly, but only while holding this mutex, since OnEvent
    // writes from pool threads.
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<tsl::EventMessage> events;
    // Set directly by a test before any event arrives; while true, each delivery stays inside
    // OnEvent.
    bool hold = false;
};

// One simulator served on a loopback port, and one device connected to it and by default logged
// in. Members are destroyed in reverse order, so the device goes before the server and the
// simulator.
struct Rig {
    std::shared_ptr<devsim::SimDevice> sim = std::make_shared<devsim::SimDevice>(100);
    devsim::SimServer server{sim};
    std::shared_ptr<RecordingDevice> device;
    // Atomic because the disconnect hook runs on the device's own threads, while the test reads
    // the count.
    std::atomic<int> hookCalls{0};

    // With login set to false, the device is connected but not logged in, for tests that time what
    // starts with the login. The hook captures this, so a Rig must stay where it was built.
    explicit Rig(int timeoutMs = 2000, bool login = true) {
        device = std::make_shared<RecordingDevice>("127.0.0.1", server.Port());
        device->setTimeoutMs(timeoutMs);
        device->setRegistered(true);
        device->SetDisconnectHook([this](int) { ++hookCalls; });
        EXPECT_EQ(0, device->Connect());
        if (login) {
            // A short time-out is for the test's own requests; the login
            // itself gets time enough on a loaded machine.
            device->setTimeoutMs(std::max(timeoutMs, 2000));
            Np_LoginInfo info;
            EXPECT_EQ(0, device->Login("admin", "admin123", &info));
            // Restores the requested timeout; for example, Rig(800) logs in with 2000 ms, then its
            // requests wait 800 ms.
            device->setTimeoutMs(timeoutMs);
        }
    }

    // Reads command 1008 into an 8-byte record and returns Perform's status unchanged.
    int32_t GetTime(uint8_t (&record)[8]) {
        return device->Perform(kCommon.Read<uint8_t[8]>(Cmd<1008>), &record);
    }
};

}  // namespace

// A positive device code c maps to -(1000 + c), so 5 gives -1005. Zero, negative and out-of-range
// codes all give -18. Every failure must leave the caller's record as it was.
TEST(DeviceExchange, StatusTableThroughFaults) {
    struct Case {
        const char* what;
        Fault fault;
        int32_t status;
    } cases[] = {
        {"answered", {}, 0},
        {"silent", {Fault::Silent}, -4},
        {"other command", {Fault::WrongCommand}, -5},
        {"bad base64", {Fault::BadBase64}, -6},
        {"one byte long", {Fault::SizeDelta, 1}, -17},
        {"one byte short", {Fault::SizeDelta, -1}, -17},
        {"empty payload", {Fault::ShortPayload, 0}, -17},
        {"1-byte payload", {Fault::ShortPayload, 1}, -17},
        {"3-byte payload", {Fault::ShortPayload, 3}, -17},
        {"device code 5", {Fault::ResultCode, 5}, -1005},
        {"device code 48", {Fault::ResultCode, 48}, -1048},
        {"code 5 with a record", {Fault::ResultWithBody, 5}, -1005},
        {"code -1", {Fault::ResultCode, -1}, -18},
        {"code -983", {Fault::ResultCode, -983}, -18},
        {"code -999 (not 'invalid handle')", {Fault::ResultCode, -999}, -18},
        {"code -1000", {Fault::ResultCode, -1000}, -18},
        {"code -2000", {Fault::ResultCode, -2000}, -18},
        {"code 0x7FFFFFFF", {Fault::ResultCode, 0x7FFFFFFF}, -18},
        {"code 0x80000000", {Fault::ResultCode, 0x80000000LL}, -18},
    };
    // An 800 ms timeout keeps the cost of the silent case short.
    Rig rig(800);
    const uint8_t stored[8] = {0xE9, 0x07, 12, 10, 11, 12, 13, 0};
    rig.sim->PutRecord("time", {}, Bytes(stored, stored + 8));
    for (const Case& c : cases) {
        // Faults are cleared first, so each case runs under its own fault alone.
        rig.sim->ClearFaults();
        rig.sim->SetFault(1008, c.fault);
        uint8_t record[8];
        // The 0xAB fill shows whether a failed request wrote any byte of the record.
        std::memset(record, 0xAB, sizeof record);
        EXPECT_EQ(c.status, rig.GetTime(record)) << c.what;
        if (c.status == 0)
            EXPECT_EQ(0, std::memcmp(record, stored, 8)) << c.what;
        else
            for (uint8_t b : record) ASSERT_EQ(0xAB, b) << c.what << ": record touched";
    }
    // A null record wants no length check.
    rig.sim->ClearFaults();
    // A reply one byte too long, which failed above, is accepted once no record is asked for.
    rig.sim->SetFault(1008, {Fault::SizeDelta, 1});
    EXPECT_EQ(0, rig.device->Perform(kCommon.Read<Np_Time>(Cmd<1008>), static_cast<Np_Time*>(nullptr)));
    // Status-only succeeds on any length once the code is 0.
    EXPECT_EQ(0, rig.device->Perform(kCommon.Bare(Cmd<1008>)));
}

// A request with no payload is the head alone: length 0, with no text after it.
TEST(DeviceExchange, EmptyRequestIsTheBareHead) {
    Rig rig;
    EXPECT_EQ(0, rig.device->Perform(kCommon.Bare(Cmd<1004>)));
    auto reboot = rig.server.RequestsFor(1004);
    ASSERT_EQ(1u, reboot.size());
    EXPECT_EQ(0u, reboot[0].head.length);
    EXPECT_EQ(100u, reboot[0].head.type);
    EXPECT_EQ(0xFFFFFFFFu, reboot[0].head.magic);
}

// Every request goes out whole, in a buffer of its own size, up to the
// largest whose enciphered form stays within 102,400 bytes with its head.
TEST(DeviceExchange, RequestsOfEverySizeGoOutWholeUpToTheLimit) {
    // With 16-byte blocks and base64 text, as the heartbeat's 20 plain bytes going out as 44 show:
    // 76767 pads to 76768 and encodes to 102,360 bytes, or 102,382 with the 22-byte head. One byte
    // more pads to 76784, then 102,380 and 102,402 bytes, which is over the limit, hence -7.
    constexpr uint32_t kLargest = 76767;  // 16 bytes more need one more block
    struct Case {
        uint32_t length;
        int32_t status;
    } cases[] = {{1, 0},    {1000, 0},  {1500, 0},     {1520, 0},
                 {4000, 0}, {51336, 0}, {kLargest, 0}, {kLargest + 1, -7}};
    Rig rig;
    // Answers with four zero bytes, a result code of 0, so each status here comes from the sending
    // side.
    rig.sim->SetHandler(4321, [](const devsim::Request&) { return Bytes{0, 0, 0, 0}; });
    size_t sent = 0;
    for (const Case& c : cases) {
        std::vector<uint8_t> payload(c.length);
        // The pattern depends on the length as well, so payloads of different cases differ.
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7 + c.length);
        EXPECT_EQ(c.status, rig.device->Perform(kCommon.Stream(Cmd<4321>), payload.data(), c.length))
            << c.length;
        const auto requests = rig.server.RequestsFor(4321);
        if (c.status != 0) {
            EXPECT_EQ(sent, requests.size()) << c.length << ": a refused request went out";
            continue;
        }
        // Each accepted request adds exactly one to what the server saw, and the deciphered
        // payload must match byte for byte.
        ASSERT_EQ(++sent, requests.size()) << c.length;
        EXPECT_EQ(payload, requests.back().plain) << c.length;
    }
}

// Builds 16 read rows at compile time for commands 5000 to 5015, each with its own Cmd type.
template <size_t... I>
constexpr auto ReadsFrom5000(std::index_sequence<I...>) {
    return std::array{kCommon.Read<uint8_t[4]>(Cmd<5000 + I>)...};
}
constexpr auto kSixteenReads = ReadsFrom5000(std::make_index_sequence<16>());

TEST(DeviceExchange, SixteenThreadsGetTheirOwnRepliesOutOfOrder) {
    // A 3000 ms timeout leaves room for the slowest reply, 150 ms, while 16 threads contend.
    Rig rig(3000);
    // Sixteen record kinds, each answered after its own delay.
    for (uint32_t i = 0; i < 16; ++i) {
        uint32_t cmd = 5000 + i;
        rig.sim->SetRule(cmd, {devsim::CommandRule::Record, 4, "k" + std::to_string(i)});
        rig.sim->PutRecord("k" + std::to_string(i), {}, Bytes{uint8_t(i), 1, 2, 3});
        Fault slow{Fault::None};
        // Command 5000 waits 150 ms and 5015 none at all, so replies come back roughly in the
        // reverse of their sending order.
        slow.delay = std::chrono::milliseconds((15 - i) * 10);
        rig.sim->SetFault(cmd, slow);
    }
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (uint32_t i = 0; i < 16; ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round) {
                uint8_t reply[4] = {};
                // reply[0] holds the record's own index, so a reply that reached the wrong thread
                // is not counted; 16 threads times 5 rounds should give 80.
                if (rig.device->Perform(kSixteenReads[i], &reply) == 0 && reply[0] == i) ++ok;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(80, ok.load());
}

TEST(DeviceExchange, EqualIdentitiesOfTwoModulesBothSucceed) {
    Rig rig(2000);
    rig.sim->SetRule(2006, {devsim::CommandRule::Record, 65, "channel"});
    // Bring both counters to the same value.
    uint32_t common = tsl::CommonFamily::identities.Next();
    uint32_t acc = tsl::AccFamily::identities.Next();
    while (acc < common) acc = tsl::AccFamily::identities.Next();
    while (common < acc) common = tsl::CommonFamily::identities.Next();
    // The common reply is held back, so the family reply of the same identity
    // arrives while both wait.
    Fault slow;
    slow.delay = 200ms;
    rig.sim->SetFault(1008, slow);
    int32_t commonStatus = -99, accStatus = -99;
    std::thread first([&] {
        uint8_t t[8];
        commonStatus = rig.device->Perform(kCommon.Read<uint8_t[8]>(Cmd<1008>), &t);
    });
    // Gives the common request time to go out and start waiting before the family request is sent.
    std::this_thread::sleep_for(50ms);
    uint8_t channel[65];
    accStatus = rig.device->Perform(kAcc.Read<uint8_t[65]>(Cmd<2006>), &channel);
    first.join();
    EXPECT_EQ(0, commonStatus);
    EXPECT_EQ(0, accStatus);
    EXPECT_EQ(rig.server.RequestsFor(1008).back().head.identity,
              rig.server.RequestsFor(2006).back().head.identity);
}

// The 1008 request times out at 375 ms and its reply arrives at 750 ms. The family request, sent
// just after the timeout and answered at about 625 ms, waits under the same identity while that
// stale reply lands.
TEST(DeviceExchange, LateReplyDisturbsNothing) {
    Rig rig(375);
    rig.sim->SetRule(2006, {devsim::CommandRule::Record, 65, "channel"});
    Fault late;
    late.delay = 750ms;
    late.once = true;
    rig.sim->SetFault(1008, late);
    uint8_t t[8];
    EXPECT_EQ(-4, rig.GetTime(t));
    // The next family request takes the late reply's identity on purpose.
    uint32_t lateIdentity = rig.server.RequestsFor(1008).back().head.identity;
    uint32_t acc = tsl::AccFamily::identities.Next();
    while (acc + 1 < lateIdentity) acc = tsl::AccFamily::identities.Next();
    Fault slowAcc;
    slowAcc.delay = 625ms;
    rig.sim->SetFault(2006, slowAcc);
    rig.device->setTimeoutMs(1000);
    uint8_t channel[65];
    EXPECT_EQ(0, rig.device->Perform(kAcc.Read<uint8_t[65]>(Cmd<2006>), &channel));
    // The fault applied once, so this 1008 request is answered and finds nothing left over from
    // the stale reply.
    EXPECT_EQ(0, rig.GetTime(t));
}

TEST(DeviceExchange, ZeroTimeoutFailsUnlessAlreadyAnswered) {
    Rig rig(500);
    // With a timeout of 0, a reply delayed by 50 ms is never waited for.
    rig.device->setTimeoutMs(0);
    Fault slow;
    slow.delay = 50ms;
    rig.sim->SetFault(1008, slow);
    uint8_t t[8];
    EXPECT_EQ(-4, rig.GetTime(t));
}

// A request on a connection that has ended cannot be answered: it says so
// at once instead of waiting out its timeout.
TEST(DeviceExchange, RequestOnAnEndedConnectionFailsAtOnce) {
    const struct {
        const char* what;
        std::function<void(Rig&)> end;
    } cases[] = {
        {"logged out", [](Rig& rig) { rig.device->Logout(); }},
        {"closed by the device", [](Rig& rig) { rig.server.CloseConnections(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(5000);
        c.end(rig);
        // Polls for up to about 1 s for the loss to reach the hook.
        for (int i = 0; i < 100 && rig.hookCalls.load() == 0; ++i) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(1, rig.hookCalls.load());
        uint8_t t[8];
        const auto start = Clock::now();
        EXPECT_EQ(ERR_SOCKET_NOT_CONNECTED, rig.GetTime(t));
        // The 5000 ms timeout is not waited out; under 1 s shows the request failed at once.
        EXPECT_LT(Clock::now() - start, 1s);
        // The failed request does not report the loss a second time.
        EXPECT_EQ(1, rig.hookCalls.load());
    }
}

namespace {

// How a peer of its own ends the connection once a request is in.
enum class PeerEnd { Close, Reset, Stay, AnswerThenClose };

// MSG_WAITALL makes each recv return only with the full count, or less on close or error. The
// 22-byte head gives the length of the text to read next; an empty text needs no second read.
bool ReadMessage(int fd, devsim::Head* head) {
    uint8_t bytes[22];
    if (recv(fd, bytes, sizeof bytes, MSG_WAITALL) != 22) return false;
    *head = devsim::GetHead(bytes);
    std::vector<uint8_t> text(head->length);
    return text.empty() || recv(fd, text.data(), text.size(), MSG_WAITALL) == ssize_t(text.size());
}

// A peer's side of a login: the request read, a reply of zeros sent.
bool AnswerLogin(int fd) {
    devsim::Head head;
    if (!ReadMessage(fd, &head)) return false;
    // 4 + 128 bytes: a zero result code followed by 128 zero bytes. MSG_NOSIGNAL turns a send on a
    // closed socket into an error return instead of SIGPIPE.
    const devsim::Bytes reply = devsim::BuildMessage(head, devsim::Bytes(4 + 128, 0));
    return send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) == ssize_t(reply.size());
}

// A device that takes the login and one request, then ends as told.
class EndingPeer {
  public:
    // port_ is declared before listener_, so its default of 0 is set first and ListenOnLoopback's
    // write to it survives. The thread starts in the body, after every member exists.
    explicit EndingPeer(PeerEnd end) : listener_(tsltest::ListenOnLoopback(1, &port_)) {
        thread_ = std::thread([this, end] { Serve(end); });
    }
    // released_ frees a Stay peer from its wait; the thread must be joined before the listener is
    // closed.
    ~EndingPeer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        cond_.notify_all();
        thread_.join();
        close(listener_);
    }
    uint16_t port() const { return port_; }
    // True only once the peer has read a whole request; a failed read leaves it false until the 5
    // s limit.
    bool WaitForRequest() {
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, 5s, [this] { return requestIn_; });
    }

  private:
    // Accepts one connection, answers its login, reads one request and signals it, then ends the
    // connection in the mode it was given.
    void Serve(PeerEnd end) {
        const int peer = accept(listener_, nullptr, nullptr);
        if (peer < 0 || !AnswerLogin(peer)) return;
        devsim::Head head;
        const bool got = ReadMessage(peer, &head);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requestIn_ = got;
        }
        cond_.notify_all();
        if (got && end == PeerEnd::AnswerThenClose) {
            // A reply of 12 bytes: a zero code, then eight bytes of 7, which the test finds in the
            // record.
            devsim::Bytes plain(4 + 8, 7);
            std::fill_n(plain.begin(), 4, 0);  // result code 0
            const devsim::Bytes reply = devsim::BuildMessage(head, plain);
            send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        if (got && end == PeerEnd::Reset) {
            // Linger on with a zero time makes close send a reset instead of an orderly close.
            linger reset{1, 0};
            setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        // Keeps the connection open, with no reply, until the destructor releases it.
        if (end == PeerEnd::Stay) {
            std::unique_lock<std::mutex> lock(mutex_);
            cond_.wait(lock, [this] { return released_; });
        }
        close(peer);
    }

    uint16_t port_ = 0;
    int listener_;
    std::mutex mutex_;
    std::condition_variable cond_;
    bool requestIn_ = false;
    bool released_ = false;
    std::thread thread_;
};

}  // namespace

// However the connection ends while a request waits, the request fails at
// once; a reply that came before the end still counts, and a device that is
// there but silent still takes the whole timeout.
TEST(DeviceExchange, RequestWaitingWhenTheConnectionEndsFailsAtOnce) {
    const struct {
        const char* what;
        PeerEnd end;
        bool logout;  // by another thread, while the request waits
        int32_t timeoutMs;
        int32_t status;
    } cases[] = {
        {"device closes", PeerEnd::Close, false, 5000, ERR_SOCKET_NOT_CONNECTED},
        {"device resets", PeerEnd::Reset, false, 5000, ERR_SOCKET_NOT_CONNECTED},
        {"logout", PeerEnd::Stay, true, 5000, ERR_SOCKET_NOT_CONNECTED},
        {"device answers, then closes", PeerEnd::AnswerThenClose, false, 5000, 0},
        {"device silent", PeerEnd::Stay, false, 800, ERR_RESPONSE_TIMEOUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EndingPeer peer(c.end);
        auto device = std::make_shared<RecordingDevice>("127.0.0.1", peer.port());
        std::atomic<int> hook{0};
        device->SetDisconnectHook([&](int) { ++hook; });
        // 5000 ms for the connect and login; each case's own timeout applies only to the request.
        device->setTimeoutMs(5000);
        ASSERT_EQ(0, device->Connect());
        Np_LoginInfo info;
        ASSERT_EQ(0, device->Login("admin", "admin123", &info));
        device->setTimeoutMs(c.timeoutMs);
        int32_t status = -99;
        uint8_t t[8] = {};
        Clock::duration took{};
        std::thread request([&] {
            const auto start = Clock::now();
            status = device->Perform(kCommon.Read<uint8_t[8]>(Cmd<1008>), &t);
            took = Clock::now() - start;
        });
        // Waiting until the peer holds the request makes the logout happen while the request is
        // waiting.
        const bool in = peer.WaitForRequest();
        if (in && c.logout) device->Logout();
        request.join();
        // Asserted only after the join, since returning with the request thread unjoined would end
        // the program.
        ASSERT_TRUE(in);
        EXPECT_EQ(c.status, status);
        if (c.status == ERR_RESPONSE_TIMEOUT) {
            // 50 ms of margin for clock granularity.
            EXPECT_GE(took, std::chrono::milliseconds(c.timeoutMs - 50));
        } else {
            EXPECT_LT(took, 1s);
        }
        if (c.status == 0) {
            EXPECT_EQ(7, t[0]) << "the reply's record";
        }
    }
}

TEST(DeviceDispatch, PushedMessagesAreNeverResponses) {
    // A reply under a pushed command is taken as an event and never completes the 1004 request,
    // which therefore times out at -4 after 800 ms. The four pushes give four events.
    Rig rig(800);
    // No row is made with a pushed command; a device that answers under one
    // still has its message taken for an event, whatever identity it carries.
    for (uint32_t cmd : {1800u, 2800u, 4800u, 10800u}) {
        rig.sim->SetFault(1004, {Fault::WrongCommand, cmd});
        EXPECT_EQ(-4, rig.device->Perform(kCommon.Bare(Cmd<1004>))) << cmd;
    }
    EXPECT_EQ(4u, rig.device->WaitForEvents(4, 10s));
    // Nor is a heartbeat reply.
    EXPECT_EQ(-4, rig.device->Perform(kCommon.Bare(Cmd<1007>)));
}

TEST(DeviceDispatch, LoginReplyMatchedWhateverItsIdentity) {
    Rig rig(500, false);
    // The login reply carries a foreign identity and is still matched.
    rig.sim->SetFault(1001, {Fault::WrongIdentity, 12345});
    Np_LoginInfo info;
    EXPECT_EQ(0, rig.device->Login("admin", "admin123", &info));
    rig.sim->ClearFaults();
    Rig bad(500, false);
    // A separate simulator; the wrong password gives device code 7 mapped to -1007.
    EXPECT_EQ(-1007, bad.device->Login("admin", "wrong", &info));
}

TEST(DeviceDispatch, EventsDeliveredAndHostilePushesDropped) {
    Rig rig;
    // Too large to decipher into the event area, undecodable, then valid.
    rig.server.Push(1800, Bytes(1025, 1));
    Bytes bad = rig.server.Message(1800, Bytes(64, 2));
    // Puts '*' at offset 8 of the text, after the 22-byte head, where it is not a base64
    // character.
    bad[30] = '*';
    rig.server.PushRaw(bad);
    // A hand-built head declaring 2000 bytes of text, far beyond the event area.
    Bytes huge(22 + 2000, 'A');
    devsim::Head h;
    h.cmd = 1800;
    h.length = 2000;
    devsim::PutHead(huge.data(), h);
    rig.server.PushRaw(huge);
    rig.server.Push(1800, Bytes(1024, 3));
    rig.server.Push(2801, Bytes(64, 4));
    ASSERT_EQ(2u, rig.device->WaitForEvents(2, 10s));
    // Lets any stray delivery arrive before the count is checked exactly.
    std::this_thread::sleep_for(50ms);
    std::lock_guard<std::mutex> lock(rig.device->mutex);
    ASSERT_EQ(2u, rig.device->events.size());
    std::vector<size_t> sizes{rig.device->events[0].payload.size(), rig.device->events[1].payload.size()};
    // Deliveries run on pool threads, so their order is not fixed; sorting compares sizes only.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ((std::vector<size_t>{64, 1024}), sizes);
    // The connection survived all of it.
    uint8_t t[8];
    EXPECT_EQ(0, rig.GetTime(t));
}

TEST(DeviceDispatch, FloodingDeviceIsBoundedPerDevice) {
    Rig rig;
    // The first delivery then blocks in OnEvent, so later events pile up in the device's queue.
    rig.device->hold = true;  // the device's delivery blocks in the handler
    // As many events of 64 bytes as the device's queue has room for.
    const size_t fits = tsl::kEventQueueRoom / (64 + tsl::kEventOverhead);
    for (size_t i = 0; i < fits + 200; ++i) rig.server.Push(1800, Bytes(64, 1));
    uint8_t t[8];
    // A reply still gets through during the flood, so the receive thread did not block on the full
    // queue.
    EXPECT_EQ(0, rig.GetTime(t));  // the receive thread kept up
    // Makes sure the first delivery is held before release.
    rig.device->WaitForEvents(1, 10s);
    rig.device->Release();
    // Everything queued arrives; what was dropped never does.
    rig.device->WaitForEvents(fits, 20s);
    std::this_thread::sleep_for(300ms);
    // A limit of 0 only reads the count.
    size_t delivered = rig.device->WaitForEvents(fits + 200, 0ms);
    EXPECT_GE(delivered, fits);
    // At most 16 more than the queue's room, so most of the 200 extra events were dropped.
    EXPECT_LE(delivered, fits + 16u);
}

TEST(DeviceDispatch, QueuedEventOfDestroyedDeviceDeliversNothing) {
    auto sim = std::make_shared<devsim::SimDevice>(100);
    devsim::SimServer server(sim);
    // Occupy the whole pool first, so the device's event stays queued.
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    // These tasks keep references to m, cv and open, so they must be released before the test
    // returns.
    for (int i = 0; i < 16; ++i)
        tsl::ThreadPool::Instance().Enqueue([&] {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return open; });
        });
    std::weak_ptr<RecordingDevice> weak;
    {
        auto device = std::make_shared<RecordingDevice>("127.0.0.1", server.Port());
        weak = device;
        device->setRegistered(true);
        ASSERT_EQ(0, device->Connect());
        server.Push(1800, Bytes(64, 1));
        // Gives the pushed event time to arrive and be queued behind the blocked tasks.
        std::this_thread::sleep_for(100ms);
    }
    // The queued event does not keep the device alive.
    EXPECT_TRUE(weak.expired());
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
    }
    cv.notify_all();
    // The queued delivery runs now, against a destroyed device, while the simulator and server
    // still exist.
    std::this_thread::sleep_for(100ms);
}

TEST(DeviceHeartbeat, SilentDeviceClosedAfterTwoBeats) {
    // The device's timeout, 300 ms here, serves as the beat interval T;
    // NonPositiveIntervalBeatsEveryTick sets it through setTimeoutMs as well.
    Rig rig(300, false);
    rig.sim->SetAnswerHeartbeat(false);
    Np_LoginInfo info;
    ASSERT_EQ(0, rig.device->Login("admin", "admin123", &info));
    // The heartbeat starts as the login returns.
    auto start = Clock::now();
    Clock::duration secondBeat{};
    while (rig.hookCalls.load() == 0 && Clock::now() - start < 3s) {
        // Records when the second beat is first seen.
        if (secondBeat == Clock::duration{} && rig.server.RequestsFor(1007).size() == 2)
            secondBeat = Clock::now() - start;
        std::this_thread::sleep_for(2ms);
    }
    auto closedAfter = Clock::now() - start;
    // Two unanswered beats, and no third, before the connection is closed.
    EXPECT_EQ(2u, rig.server.RequestsFor(1007).size());
    // Each beat at the first tick after its interval: the second at about 2T.
    EXPECT_LT(secondBeat, 720ms);
    // Two intervals and one tick; the margin is for loaded machines.
    EXPECT_GE(closedAfter, 600ms);
    EXPECT_LE(closedAfter, 1500ms);
    // Allows time for any second report; exactly one is expected.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(1, rig.hookCalls.load());
}

TEST(DeviceHeartbeat, AnsweringDeviceStaysUp) {
    Rig rig(250);
    // 5 s is 20 intervals of 250 ms, but with 100 ms ticks each beat lands at about 300 ms, so
    // about 16 beats.
    std::this_thread::sleep_for(5s);  // 20 intervals
    EXPECT_EQ(0, rig.hookCalls.load());
    size_t beats = rig.server.RequestsFor(1007).size();
    // A beat goes out at the first 100 ms tick after each interval.
    EXPECT_GE(beats, 12u);
    EXPECT_LE(beats, 20u);
    auto beat = rig.server.RequestsFor(1007).front();
    // 20 plain bytes become 44 after encryption and encoding.
    EXPECT_EQ(20u, beat.plain.size());
    EXPECT_EQ(44u, beat.head.length);
    EXPECT_EQ(20, beat.plain[0]);
}

TEST(DeviceHeartbeat, ReplyResetsTheCount) {
    Rig rig(300, false);
    std::atomic<int> beats{0};
    // Only the first heartbeat is answered: the count starts again from it.
    rig.sim->SetHandler(1007, [&](const devsim::Request&) -> std::optional<Bytes> {
        // The post-increment yields 0 only on the first call; returning nullopt leaves a beat
        // unanswered.
        if (beats++ == 0) return Bytes{0, 0, 0, 0};
        return std::nullopt;
    });
    Np_LoginInfo info;
    auto start = Clock::now();
    ASSERT_EQ(0, rig.device->Login("admin", "admin123", &info));
    while (rig.hookCalls.load() == 0 && Clock::now() - start < 3s) std::this_thread::sleep_for(5ms);
    auto closedAfter = Clock::now() - start;
    // The answered first beat at about 300 ms restarts the count; the beats at about 600 and 900
    // ms go unanswered, so the close comes after about 900 ms.
    EXPECT_EQ(3, beats.load());
    EXPECT_GE(closedAfter, 900ms);
    EXPECT_LE(closedAfter, 1800ms);
}

TEST(DeviceHeartbeat, NonPositiveIntervalBeatsEveryTick) {
    Rig rig(500, false);
    rig.sim->SetAnswerHeartbeat(false);
    Np_LoginInfo info;
    ASSERT_EQ(0, rig.device->Login("admin", "admin123", &info));
    // Set after the login, since a timeout of 0 would fail the login.
    rig.device->setTimeoutMs(0);
    auto start = Clock::now();
    while (rig.hookCalls.load() == 0 && Clock::now() - start < 3s) std::this_thread::sleep_for(5ms);
    // A beat every tick closes the connection well before two 300 ms intervals' worth of ticks.
    EXPECT_LE(Clock::now() - start, 600ms);
    EXPECT_EQ(1, rig.hookCalls.load());
}

TEST(DeviceLifecycle, DestroyingLoggedInDeviceIsQuickAndSilent) {
    Rig rig(5000);
    auto start = Clock::now();
    // Drops the only owner, so the destructor runs here.
    rig.device.reset();
    // Under 500 ms even though requests may wait 5000 ms.
    EXPECT_LE(Clock::now() - start, 500ms);
    std::this_thread::sleep_for(50ms);
    // An intended shutdown is not reported as a loss.
    EXPECT_EQ(0, rig.hookCalls.load());
}

TEST(DeviceLifecycle, HookInstalledAfterTheCloseStillReports) {
    Rig rig;
    rig.device->SetDisconnectHook(nullptr);
    rig.server.CloseConnections();
    std::this_thread::sleep_for(100ms);
    std::atomic<int> late{0};
    // The loss happened while no hook was set; the hook installed afterwards still gets exactly
    // one report.
    rig.device->SetDisconnectHook([&](int) { ++late; });
    // Reported in the device's lane, as every loss is.
    for (auto until = Clock::now() + 3s; late.load() == 0 && Clock::now() < until;)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(1, late.load());
}

TEST(DeviceLifecycle, ConnectFailureIsConnectTimeout) {
    auto device = std::make_shared<Device>("127.0.0.1", 1);
    device->setTimeoutMs(300);
    // Nothing listens on loopback port 1; that failure and a name that cannot be resolved both
    // give -3.
    EXPECT_EQ(-3, device->Connect());
    auto bad = std::make_shared<Device>("no.such.host", 80);
    EXPECT_EQ(-3, bad->Connect());
}

// A password change of the test's own: a record that declares its text secret.
struct PasswordChange {
    char text[32];
};
template <>
struct tsl::SecretsOf<PasswordChange> {
    // One secret field at offset 0 spanning all 32 bytes of text, so its dumps show 2a bytes in
    // place of the text.
    static constexpr std::array<SecretField, 1> fields{{{0, sizeof(PasswordChange::text)}}};
};

// Runs `body` with the log in a folder of its own: what it logged.
std::string LoggedWhile(const std::function<void()>& body) {
    // mkdtemp replaces the X's with a unique name and creates the folder.
    char dir[] = "/tmp/tsl_devlog_XXXXXX";
    if (!mkdtemp(dir)) {
        ADD_FAILURE() << "no folder for the log";
        return {};
    }
    std::string program = std::string(dir) + "/app";
    tsl::Logger::Instance().Init(program.c_str(), "./log/", "Tessaly.log");
    body();
    tsl::Logger::Instance().Shutdown();
    std::ifstream in(std::string(dir) + "/./log//Tessaly.log");
    std::string log((std::istreambuf_iterator<char>(in)), {});
    std::string cleanup = std::string("rm -rf ") + dir;
    EXPECT_EQ(0, std::system(cleanup.c_str()));
    return log;
}

TEST(DeviceLog, RequestsAreTracedWithoutCredentials) {
    const std::string log = LoggedWhile([] {
        Rig rig;
        uint8_t t[8];
        EXPECT_EQ(0, rig.GetTime(t));
        PasswordChange change = {"new-secret-pw"};
        EXPECT_EQ(0, rig.device->Perform(kCommon.Write<PasswordChange>(Cmd<1003>), change));
    });
    EXPECT_NE(std::string::npos, log.find("Send head: type[100] cmd[1001]"));
    EXPECT_NE(std::string::npos, log.find("Send head: type[100] cmd[1008]"));
    // 12 bytes: a 4-byte result code and the 8-byte time record.
    EXPECT_NE(std::string::npos, log.find("Recv payload dec: len[12] rc[0]"));
    EXPECT_NE(std::string::npos, log.find("2a 2a 2a 2a"));
    // Each secret is checked both as text and in the form a hex dump would show it.
    for (const char* secret : {"admin123", "61 64 6d 69 6e 31 32 33", "new-secret", "6e 65 77 2d 73 65 63"})
        EXPECT_EQ(std::string::npos, log.find(secret)) << secret;
}

// The heartbeat goes out as a one-way request: logged like any other, under
// the name of the one-way path, and never waited for.
TEST(DeviceLog, HeartbeatIsTracedAsAOneWayRequest) {
    const std::string log = LoggedWhile([] {
        // A 200 ms timeout makes the first beat come soon after the login.
        Rig rig(200);
        for (auto end = Clock::now() + 5s; rig.server.RequestsFor(1007).empty() && Clock::now() < end;)
            std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(rig.server.RequestsFor(1007).empty());
    });
    // The " Send]" tag marks the one-way path, and " SendAndReceive]" the login's.
    EXPECT_NE(std::string::npos, log.find(" Send]Send head: type[100] cmd[1007]"));
    EXPECT_NE(std::string::npos, log.find(" Send]Send payload ori: len[20]"));
    EXPECT_NE(std::string::npos, log.find(" Send]Send payload enc: len[44]"));
    EXPECT_NE(std::string::npos, log.find(" SendAndReceive]Send head: type[100] cmd[1001]"));
}

// The hex dumps of a log, each with the command and the line it follows.
struct LoggedDump {
    uint32_t cmd = 0;
    std::string after;
    std::string bytes;
};

// A dump starts at a log line whose text after the first ']' is empty, and takes the command of
// the last head line and the last message. Rows have 8 hex digits, a space, then cells every 3
// columns up to '|'. For "00000010 41 42 |AB", cells at columns 9 and 12 give two bytes, and '|'
// at 15 stops.
std::vector<LoggedDump> Dumps(const std::string& log) {
    std::vector<LoggedDump> dumps;
    std::string last;
    uint32_t cmd = 0;
    bool inDump = false;
    size_t start = 0;
    for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = log.substr(start, end - start);
        // find_first_not_of returning 8 means exactly the first 8 characters are hex digits.
        if (inDump && line.size() >= 9 && line[8] == ' ' && line.find_first_not_of("0123456789abcdef") == 8) {
            for (size_t cell = 9; cell + 2 <= line.size() && line[cell] != '|'; cell += 3)
                if (line[cell] != ' ')
                    dumps.back().bytes += static_cast<char>(std::stoi(line.substr(cell, 2), nullptr, 16));
            continue;
        }
        // The column header row is skipped and leaves the dump open.
        if (line.rfind("         00 01", 0) == 0) continue;
        const size_t bracket = line.find(']');
        const std::string message = bracket == std::string::npos ? line : line.substr(bracket + 1);
        inDump = message.empty();
        if (inDump) {
            dumps.push_back({cmd, last, {}});
            continue;
        }
        last = message;
        const size_t at = message.find("cmd[");
        if (message.rfind("Send head:", 0) == 0 || message.rfind("Recv head:", 0) == 0)
            cmd = static_cast<uint32_t>(std::stoul(message.substr(at + 4)));
    }
    return dumps;
}

// Sets a record, then reads it back by its key (its first `keyBytes`).
template <class Record>
void SetThenGet(int h, const Record& record, int (*set)(int, Record), int (*get)(int, Record*),
                size_t keyBytes) {
    EXPECT_EQ(0, set(h, record));
    Record back{};
    std::memcpy(&back, &record, keyBytes);
    EXPECT_EQ(0, get(h, &back));
    EXPECT_EQ(0, std::memcmp(&back, &record, sizeof record));
}

// Every record with a password field, sent and read back through its exports:
// no password reaches the log in either direction, in clear or enciphered.
TEST(DeviceLog, NoPasswordFieldOfAnyRecordIsLogged) {
    struct Case {
        const char* name;
        int type;
        std::vector<std::string> secrets;
        // Whether each command's secret travels in the request (false) or the reply (true).
        std::vector<std::pair<uint32_t, bool>> messages;  // command, reply
        std::function<void(int)> run;
    };
    const Case cases[] = {
        {"card password",
         100,
         {"Pw1card8"},
         {{2003, false}, {2004, false}, {2000, true}},
         [](int h) {
             Np_AccCardInfo card{};
             std::strcpy(card.cardNo, "CARD-1");
             std::memcpy(card.password, "Pw1card8", 8);
             SetThenGet(h, card, TSL_NET_Acc_SetCardInfo, TSL_NET_Acc_GetCardInfo, sizeof card.cardNo);
             EXPECT_EQ(0, TSL_NET_Acc_ModCardInfo(h, card));
         }},
        {"door duress and super passwords and release code",
         100,
         {"Pw2dure", "Pw3supr", "Rc6rels"},
         {{2007, false}, {2006, true}},
         [](int h) {
             Np_AccChannelInfo door{};
             door.channel = 1;
             std::strcpy(door.duressPassword, "Pw2dure");
             std::strcpy(door.superPassword, "Pw3supr");
             std::strcpy(door.releaseCode, "Rc6rels");
             SetThenGet(h, door, TSL_NET_Acc_SetChannelInfo, TSL_NET_Acc_GetChannelInfo, 1);
         }},
        {"FSU user password",
         102,
         {"Pw4fsu-user"},
         {{4003, false}, {4001, true}},
         [](int h) {
             Np_FsuUserData user{};
             user.index = 1;
             std::strcpy(user.password, "Pw4fsu-user");
             SetThenGet(h, user, TSL_NET_FSU_SetUserData, TSL_NET_FSU_GetUserData, 1);
         }},
        {"login and password change",
         100,
         {"admin123", "new-secret-pw"},
         {{1001, false}, {1003, false}},
         [](int h) { EXPECT_EQ(0, TSL_NET_DEV_SetPassword(h, "new-secret-pw")); }},
    };
    // Every row of the families' row headers that declares a secret has a
    // case here; every row of the SDK is held to declaring its password
    // fields by RequestRows.EveryPasswordFieldIsDeclaredSecret.
    const auto covered = [&](uint32_t cmd, bool reply) {
        for (const Case& c : cases)
            for (const auto& m : c.messages)
                if (m.first == cmd && m.second == reply) return true;
        return false;
    };
    // A fold over every family row: a row that declares request or reply secrets fails here until
    // a case above covers that message.
    const auto holdsSecrets = [&](const auto&... rows) {
        const auto check = [&](const auto& row) {
            EXPECT_TRUE(row.requestSecrets.empty() || covered(row.cmd(), false))
                << "no case for command " << row.cmd();
            EXPECT_TRUE(row.replySecrets.empty() || covered(row.cmd(), true))
                << "no case for command " << row.cmd();
        };
        (check(rows), ...);
    };
    holdsSecrets(TSL_FAMILY_ROWS);

    const std::string log = LoggedWhile([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            tsltest::SimLogin login(c.type);
            ASSERT_GT(login.handle, 0);
            c.run(login.handle);
        }
    });
    std::vector<LoggedDump> dumps = Dumps(log);
    // A floor on the count shows the parser found the dumps at all.
    ASSERT_GT(dumps.size(), 30u);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [cmd, reply] : c.messages) {
            // Plain dumps follow "Send payload ori" for requests and "Recv payload dec" for
            // replies; the other two names mark enciphered forms.
            const std::string plain = reply ? "Recv payload dec" : "Send payload ori";
            const std::string cipher = reply ? "Recv payload ori" : "Send payload enc";
            int plainDumps = 0;
            for (const LoggedDump& d : dumps) {
                if (d.cmd != cmd) continue;
                plainDumps += d.after.rfind(plain, 0) == 0;
                // No dump of the command may follow an enciphered line.
                EXPECT_NE(0u, d.after.rfind(cipher, 0)) << "enciphered dump of " << cmd;
            }
            // At least one plain dump per message, so the secret search below had something to
            // search.
            EXPECT_GT(plainDumps, 0) << cmd;
        }
        for (const std::string& secret : c.secrets) {
            EXPECT_EQ(std::string::npos, log.find(secret)) << secret;
            for (const LoggedDump& d : dumps)
                EXPECT_EQ(std::string::npos, d.bytes.find(secret)) << secret << " in a dump of " << d.cmd;
        }
    }
}

// A device that takes the login and then never reads again.
TEST(DeviceExchange, PeerThatStopsReadingHoldsNoCallerPastItsTimeout) {
    // Binding with port 0 lets the system choose the port; getsockname reads it back.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    ASSERT_EQ(0, listen(listener, 1));
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    int peer = -1;
    // Answers only the login and never reads from the socket again.
    std::thread acceptor([&] {
        peer = accept(listener, nullptr, nullptr);
        AnswerLogin(peer);
    });
    auto device = std::make_shared<RecordingDevice>("127.0.0.1", ntohs(addr.sin_port));
    std::atomic<int> hook{0};
    device->setTimeoutMs(1000);
    device->SetDisconnectHook([&](int) { ++hook; });
    ASSERT_EQ(0, device->Connect());
    Np_LoginInfo info;
    ASSERT_EQ(0, device->Login("admin", "admin123", &info));
    acceptor.join();
    // Far more than the socket buffers hold (54 MB).
    std::vector<std::thread> callers;
    std::atomic<int> late{0};
    // 51208 bytes pad to 51216, encode to 68288, or 68310 with the head; 20 callers times 40
    // rounds is about 54 MB.
    std::vector<uint8_t> chunk(51208, 0x5A);
    for (int i = 0; i < 20; ++i)
        callers.emplace_back([&] {
            for (int round = 0; round < 40; ++round) {
                auto t0 = Clock::now();
                int32_t status = device->Perform(kCommon.Stream(Cmd<1031>), chunk.data(),
                                                 static_cast<uint32_t>(chunk.size()));
                // The peer never answers, so any success counts as wrong, as does a call held over
                // 2500 ms against a 1000 ms timeout.
                if (status == 0 || Clock::now() - t0 > 2500ms) ++late;
            }
        });
    for (auto& t : callers) t.join();
    EXPECT_EQ(0, late.load());
    auto t0 = Clock::now();
    while (hook.load() == 0 && Clock::now() - t0 < 3s) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(1, hook.load());
    close(peer);
    close(listener);
}
