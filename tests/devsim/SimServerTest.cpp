// The simulator seen from the wire: a raw client of its own on 127.0.0.1,
// using only the simulator's codec.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DevSim.h"

using namespace devsim;
using namespace std::chrono_literals;

namespace {

constexpr auto kWait = 2000ms;  // for what must come
// A reply that arrives later than this still goes unseen, so negative checks only show there was
// no prompt answer.
constexpr auto kQuiet = 100ms;  // for what must not
// A fragmented message of a few dozen bytes goes out in more than ten pieces
// with a pause after each; a whole write arrives far sooner.
constexpr auto kSpreadOut = 10ms;

// A received head with its body still enciphered. Plain deciphers on demand and gives nullopt when
// Decipher rejects the text, as the bad base64 case relies on.
struct Message {
    Head head;
    Bytes text;
    std::optional<Bytes> Plain() const { return Decipher(text.data(), text.size()); }
};

// A blocking TCP client on the loopback port. Received bytes collect in buf_, so Receive can
// rebuild messages that arrive split across recv calls or glued together in one. It cannot be
// copied because it owns the socket.
class RawClient {
  public:
    explicit RawClient(uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed connect is only recorded. StopClosesThePortAndTheConnections relies on
        // connected() being false after Stop.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }

    // Every request carries type 102, the simulated device's type. BuildMessage enciphers the
    // payload: the request log shows 48 plain bytes arriving with length 88.
    void Send(uint32_t cmd, const Bytes& plain, uint32_t identity = 0) {
        Head head;
        head.type = 102;
        head.cmd = cmd;
        head.identity = identity;
        SendRaw(BuildMessage(head, plain));
    }
    // send may write less than asked, hence the loop. MSG_NOSIGNAL turns a closed peer into an
    // error return instead of SIGPIPE. On error it stops quietly, and the next Receive shows the
    // failure.
    void SendRaw(const Bytes& bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return;
            at += static_cast<size_t>(n);
        }
    }

    // The next whole message; nullopt on time-out or end of stream.
    std::optional<Message> Receive(std::chrono::milliseconds limit = kWait) {
        // A single deadline covers the whole message, so several partial reads share the limit
        // instead of each getting it afresh.
        auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            // A message is taken only once head.length more bytes follow the head; that length
            // counts enciphered bytes.
            if (buf_.size() >= kHeadSize) {
                Head head = GetHead(buf_.data());
                if (buf_.size() >= kHeadSize + head.length) {
                    Message m{head, Bytes(buf_.begin() + kHeadSize, buf_.begin() + kHeadSize + head.length)};
                    // Bytes after this message stay in buf_ for the next call, which is how glued
                    // pushes are split apart.
                    buf_.erase(buf_.begin(), buf_.begin() + kHeadSize + head.length);
                    return m;
                }
            }
            if (!Fill(deadline)) return std::nullopt;
        }
    }
    // Only the next head, for a message too large to take whole.
    std::optional<Head> ReceiveHead() {
        // Buffers just enough to decode a head. The oversized case uses this so the client never
        // has to hold a body of about a mebibyte.
        auto deadline = std::chrono::steady_clock::now() + kWait;
        while (buf_.size() < kHeadSize)
            if (!Fill(deadline)) return std::nullopt;
        return GetHead(buf_.data());
    }
    // True once the peer has closed; whatever else arrives is dropped.
    bool WaitClosed() {
        // Reads and discards until Fill fails. A time-out without a close returns false, because
        // eof_ is still unset.
        auto deadline = std::chrono::steady_clock::now() + kWait;
        while (Fill(deadline)) buf_.clear();
        return eof_;
    }
    // Returns the deciphered payload of whatever message comes next; it checks neither cmd nor
    // identity. Identity defaults to 1, unlike Send's 0.
    std::optional<Bytes> Call(uint32_t cmd, const Bytes& plain, uint32_t identity = 1) {
        Send(cmd, plain, identity);
        auto m = Receive();
        if (!m) return std::nullopt;
        return m->Plain();
    }

  private:
    // Waits until the socket is readable or the deadline passes, then appends one recv's worth to
    // buf_. It returns false on time-out, poll error or end of stream. eof_ stays set, so later
    // calls return at once.
    bool Fill(std::chrono::steady_clock::time_point deadline) {
        if (eof_) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        // A deadline already passed gives false without polling; a poll of 0 ms would still report
        // data that is waiting.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        uint8_t chunk[65536];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        // recv returning 0 (an orderly close) and an error are both treated as end of stream.
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        buf_.insert(buf_.end(), chunk, chunk + n);
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    bool eof_ = false;
    Bytes buf_;
};

// An 80-byte login: user at offset 0 and password at offset 16, each cut to 15 bytes so a zero
// byte always ends it. Example: "admin" fills bytes 0-4 and "admin123" fills bytes 16-23.
Bytes LoginPayload(const std::string& user, const std::string& password) {
    Bytes p(80, 0);
    std::memcpy(p.data(), user.data(), std::min<size_t>(user.size(), 15));
    std::memcpy(p.data() + 16, password.data(), std::min<size_t>(password.size(), 15));
    return p;
}

// The result code is the first four bytes. A shorter payload gives a value none of the expected
// codes equal, so it fails the comparison instead of reading past the end.
uint32_t Code(const Bytes& plain) {
    return plain.size() >= 4 ? GetU32(plain.data()) : 0xDEADBEEF;
}
// The record after the result code. The payload must hold at least four bytes, or begin() + 4 runs
// past end().
Bytes Record(const Bytes& plain) {
    return Bytes(plain.begin() + 4, plain.end());
}

// Byte i is seed + 13·i, wrapping at 256. Example: Pattern(3, 5) = {5, 18, 31}. Different seeds
// give different contents, so one record cannot pass for another.
Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 13);
    return b;
}

// A 32-byte key holding id little-endian in its first two bytes; 0x0307 gives {0x07, 0x03, 0,
// ...}.
Bytes IdKey(uint16_t id) {
    Bytes p(32, 0);
    p[0] = static_cast<uint8_t>(id);
    p[1] = static_cast<uint8_t>(id >> 8);
    return p;
}

// Each test gets a fresh type-102 device and a server on it. The server is built second because it
// is declared second and is given the device.
class DevSimTest : public ::testing::Test {
  protected:
    std::shared_ptr<SimDevice> device = std::make_shared<SimDevice>(102);
    SimServer server{device};
};

TEST_F(DevSimTest, LoginChecksUserAndPassword) {
    Bytes info = Pattern(128, 5);
    device->SetLoginInfo(info);
    struct Case {
        const char* user;
        const char* password;
        uint32_t code;
    } cases[] = {{"admin", "admin123", 0}, {"admin", "admin12", 7}, {"admi", "admin123", 7}, {"", "", 7}};
    // Each case uses a new connection. Only the right pair gets code 0 with the login info set
    // above. A wrong password, a shortened user and both fields empty all get 7 and no record.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        RawClient client(server.Port());
        // The reply must echo identity 77, the command and the device type.
        client.Send(1001, LoginPayload(c.user, c.password), 77);
        auto m = client.Receive();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->head.cmd, 1001u);
        EXPECT_EQ(m->head.identity, 77u);
        EXPECT_EQ(m->head.type, 102u);
        auto plain = m->Plain();
        ASSERT_TRUE(plain);
        EXPECT_EQ(Code(*plain), c.code);
        EXPECT_EQ(Record(*plain), c.code == 0 ? info : Bytes{});
    }

    // SetCredentials replaces the default pair, so afterwards the old pair is refused with 7 on
    // the same connection.
    device->SetCredentials("root", "toor");
    RawClient client(server.Port());
    EXPECT_EQ(Code(*client.Call(1001, LoginPayload("admin", "admin123"))), 7u);
    EXPECT_EQ(Code(*client.Call(1001, LoginPayload("root", "toor"))), 0u);
}

TEST_F(DevSimTest, PasswordChangeTakesEffectAtTheNextLogin) {
    RawClient client(server.Port());
    // The new password goes at the start of a 32-byte payload; the zero bytes after it end it.
    Bytes change(32, 0);
    std::memcpy(change.data(), "n3w-secret", 10);
    EXPECT_EQ(*client.Call(1003, change), StatusPayload(0));
    EXPECT_EQ(device->Password(), "n3w-secret");
    // The old password now fails and the new one works, so the change takes effect without
    // reconnecting.
    EXPECT_EQ(Code(*client.Call(1001, LoginPayload("admin", "admin123"))), 7u);
    EXPECT_EQ(Code(*client.Call(1001, LoginPayload("admin", "n3w-secret"))), 0u);
}

TEST_F(DevSimTest, HeartbeatIsAnsweredUntilSuppressed) {
    RawClient client(server.Port());
    Bytes beat(20, 0);
    beat[0] = 20;
    client.Send(1007, beat, 5);
    auto m = client.Receive();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->head.cmd, 1007u);
    EXPECT_EQ(m->head.identity, 5u);
    EXPECT_EQ(m->head.type, 102u);

    // With answers suppressed, the second heartbeat gets no reply. It still reaches the request
    // log, and the next call still gets its answer.
    device->SetAnswerHeartbeat(false);
    client.Send(1007, beat, 6);
    EXPECT_FALSE(client.Receive(kQuiet));
    EXPECT_TRUE(server.WaitForCount(1007, 2, kWait));  // still received and logged
    EXPECT_TRUE(client.Call(1008, {}));                // and the connection still serves
}

// Every Set reads back through its Get; keyed records are kept apart, and a
// key never set (or deleted, or cleared) reads as zeros around the key.
TEST_F(DevSimTest, RecordsReadBackWhatWasSet) {
    // get, set, del and clear are the commands of one record; del == 0 marks a record with no key.
    // size is the record length, and getPayload is sent with a get when there is no key.
    struct Case {
        uint32_t get, set, del, clear;
        size_t size;
        Bytes getPayload;  // for unkeyed records
    } cases[] = {
        {1008, 1009, 0, 0, 8, {}},         {1010, 1011, 0, 0, 48, Bytes(48, 0)},
        {1012, 1014, 1013, 1015, 112, {}}, {1016, 1018, 1017, 1019, 320, {}},
        {1020, 1022, 1021, 1023, 80, {}},  {1024, 10000, 0, 0, 208, {}},
        {1027, 1028, 0, 0, 80, {}},        {1047, 1048, 0, 0, 80, {}},
        {1042, 1043, 0, 0, 48, {}},
    };
    RawClient client(server.Port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.get);
        bool keyed = c.del != 0;
        // A keyed get sends IdKey(id). An unkeyed one sends getPayload, which is 48 zero bytes for
        // 1010 and empty for the rest.
        auto get = [&](uint16_t id) { return client.Call(c.get, keyed ? IdKey(id) : c.getPayload); };
        // Puts id in the first two bytes, little-endian as IdKey does, because a keyed record
        // carries its key at its front.
        auto withKey = [](Bytes r, uint16_t id) {
            r[0] = static_cast<uint8_t>(id);
            r[1] = static_cast<uint8_t>(id >> 8);
            return r;
        };
        // Before any set, the record reads as zeros; a keyed one echoes the key asked for.
        EXPECT_EQ(get(0x0307),
                  StatusPayload(0, keyed ? withKey(Bytes(c.size, 0), 0x0307) : Bytes(c.size, 0)));

        Bytes a = withKey(Pattern(c.size, 1), 0x0307);
        Bytes b = withKey(Pattern(c.size, 2), 0x0308);
        EXPECT_EQ(client.Call(c.set, a), StatusPayload(0));
        // Only keyed records get a second entry, so a set under 0x0308 can be shown not to disturb
        // 0x0307.
        if (keyed) {
            EXPECT_EQ(client.Call(c.set, b), StatusPayload(0));
        }
        EXPECT_EQ(get(0x0307), StatusPayload(0, a));
        if (!keyed) continue;
        EXPECT_EQ(get(0x0308), StatusPayload(0, b));
        // 0x0309 was never set and reads as zeros around its key.
        EXPECT_EQ(get(0x0309), StatusPayload(0, withKey(Bytes(c.size, 0), 0x0309)));

        // The delete takes only 0x0307; 0x0308 survives until the clear, which has an empty
        // payload.
        EXPECT_EQ(client.Call(c.del, IdKey(0x0307)), StatusPayload(0));
        EXPECT_EQ(get(0x0307), StatusPayload(0, withKey(Bytes(c.size, 0), 0x0307)));
        EXPECT_EQ(get(0x0308), StatusPayload(0, b));
        EXPECT_EQ(client.Call(c.clear, {}), StatusPayload(0));
        EXPECT_EQ(get(0x0308), StatusPayload(0, withKey(Bytes(c.size, 0), 0x0308)));
    }
}

// A device keeps its name and model once: the name record (1025/1026) is
// bytes 48-111 of the device information (1024/10000), whichever sets them.
TEST_F(DevSimTest, TheNameRecordIsTheNameAndModelOfTheDeviceInformation) {
    // The name record holds 80 bytes: 64 taken from offset 48 of the 208-byte information, then 16
    // zero bytes.
    constexpr size_t kNameAt = 48, kFields = 64;
    RawClient client(server.Port());
    // With nothing set yet, the name record reads as 80 zeros.
    EXPECT_EQ(client.Call(1025, {}), StatusPayload(0, Bytes(80, 0)));

    const Bytes info = Pattern(208, 3);
    EXPECT_EQ(client.Call(10000, info), StatusPayload(0));
    Bytes name(info.begin() + kNameAt, info.begin() + kNameAt + kFields);
    name.resize(80, 0);  // the last 16 bytes are answered as zeros
    EXPECT_EQ(client.Call(1025, {}), StatusPayload(0, name));

    const Bytes set = Pattern(80, 9);
    EXPECT_EQ(client.Call(1026, set), StatusPayload(0));
    Bytes changed = info;
    // Example: after a 1026 set, bytes 48-111 of the information equal the first 64 bytes of set,
    // and bytes 0-47 and 112-207 keep info.
    std::copy(set.begin(), set.begin() + kFields, changed.begin() + kNameAt);
    EXPECT_EQ(client.Call(1024, {}), StatusPayload(0, changed)) << "the rest of the information stays";
    Bytes readBack(set.begin(), set.begin() + kFields);
    readBack.resize(80, 0);
    EXPECT_EQ(client.Call(1025, {}), StatusPayload(0, readBack));

    // A short record sets what it holds; the fields past it read as zeros.
    EXPECT_EQ(client.Call(1026, Bytes{'A', 'B'}), StatusPayload(0));
    // A two-byte set changes only the first two name bytes; the rest read as zeros.
    Bytes shortName(80, 0);
    shortName[0] = 'A';
    shortName[1] = 'B';
    EXPECT_EQ(client.Call(1025, {}), StatusPayload(0, shortName));
}

TEST_F(DevSimTest, OtherCommonCommandsAnswerWithTheirRecordSize) {
    Bytes log = Pattern(652, 9);
    // The "log" record has an empty key. 1041 reads it, and after 1040 it reads as 652 zero bytes,
    // keeping its size.
    device->PutRecord("log", {}, log);
    Bytes kind = {3, 0, 0, 0};
    Bytes ids = Pattern(288, 4);
    // The query's first byte, 3, is what gets 1044 to answer with the ids stored under the key
    // {3,0,0,0}.
    device->PutRecord("idList", kind, ids);
    Bytes query(32, 0);
    query[0] = 3;

    RawClient client(server.Port());
    EXPECT_EQ(client.Call(1041, Bytes(48, 0)), StatusPayload(0, log));
    EXPECT_EQ(client.Call(1040, {}), StatusPayload(0));
    EXPECT_EQ(client.Call(1041, Bytes(48, 0)), StatusPayload(0, Bytes(652, 0)));
    EXPECT_EQ(client.Call(1044, query), StatusPayload(0, ids));
    // Only the size of the 1400 answer is checked: a result code plus 256 bytes.
    EXPECT_EQ(client.Call(1400, Bytes(32, 0))->size(), 4u + 256);
    for (uint32_t cmd : {1004u, 1005u, 1006u, 1034u, 1036u, 1037u}) {
        SCOPED_TRACE(cmd);
        EXPECT_EQ(client.Call(cmd, {}), StatusPayload(0));
    }
    EXPECT_EQ(client.Call(4242, {}), StatusPayload(4));  // nobody knows it
}

TEST_F(DevSimTest, RestoreCanCloseRightAfterReplying) {
    // This rule answers 1006 with status 0, and the test expects its final true to close the
    // connection right after.
    device->SetRule(1006, {CommandRule::Status, 0, "", 0, 0, true});
    RawClient client(server.Port());
    EXPECT_EQ(client.Call(1006, {}), StatusPayload(0));
    EXPECT_TRUE(client.WaitClosed());
}

TEST_F(DevSimTest, HandlersWinOverRulesUntilARuleReplacesThem) {
    RawClient client(server.Port());
    // The handler captures this, so it may change the device while it runs. Its returned bytes
    // become the reply payload.
    device->SetHandler(1008, [this](const Request& r) -> std::optional<Bytes> {
        device->PutRecord("seen", {}, r.plain);  // a handler may use the device
        return StatusPayload(0, {1, 2, 3});
    });
    EXPECT_EQ(client.Call(1008, {9}), StatusPayload(0, {1, 2, 3}));
    EXPECT_EQ(device->GetRecord("seen", {}), Bytes{9});

    // A handler that returns nullopt sends no reply at all.
    device->SetHandler(1008, [](const Request&) { return std::optional<Bytes>(); });
    client.Send(1008, {});
    EXPECT_FALSE(client.Receive(kQuiet));

    // Setting a rule for 1008 replaces the handler. With nothing stored under "time", it answers
    // eight zero bytes.
    device->SetRule(1008, {CommandRule::Record, 8, "time", 0, 0});
    EXPECT_EQ(client.Call(1008, {}), StatusPayload(0, Bytes(8, 0)));
}

// Each fault once, on GetTime (result 0 + 8 bytes) sent with identity 42.
TEST_F(DevSimTest, FaultsChangeTheAnswer) {
    // Returns the next message, or a default Message when none comes, so the check fails instead
    // of dereferencing nothing.
    auto one = [](RawClient& c) {
        auto m = c.Receive();
        EXPECT_TRUE(m);
        return m.value_or(Message{});
    };
    // When deciphering fails, this gives a single byte that no expected payload equals.
    auto plainOf = [](const Message& m) { return m.Plain().value_or(Bytes{0xEE}); };
    // Captured by reference and reset just before each send; only the fragmented case reads it.
    std::chrono::steady_clock::time_point sent;
    struct Case {
        const char* name;
        Fault fault;
        std::function<void(RawClient&)> check;
    };
    const Case cases[] = {
        {"silent", {Fault::Silent}, [](RawClient& c) { EXPECT_FALSE(c.Receive(kQuiet)); }},
        {"wrong command", {Fault::WrongCommand}, [&](RawClient& c) { EXPECT_EQ(one(c).head.cmd, 1009u); }},
        {"given command",
         {Fault::WrongCommand, 1800},
         [&](RawClient& c) { EXPECT_EQ(one(c).head.cmd, 1800u); }},
        {"result max",
         {Fault::ResultCode, 0x7FFFFFFF},
         [&](RawClient& c) { EXPECT_EQ(plainOf(one(c)), StatusPayload(0x7FFFFFFF)); }},
        {"result -1000",
         {Fault::ResultCode, -1000},
         [&](RawClient& c) { EXPECT_EQ(plainOf(one(c)), StatusPayload(-1000)); }},
        {"result min",
         {Fault::ResultCode, 0x80000000},
         [&](RawClient& c) {
             // The result code 0x80000000 arrives as the bytes 0, 0, 0, 0x80, so codes are written
             // little-endian.
             EXPECT_EQ(plainOf(one(c)), (Bytes{0, 0, 0, 0x80}));
         }},
        {"result with body",
         {Fault::ResultWithBody, 5},
         [&](RawClient& c) { EXPECT_EQ(plainOf(one(c)), StatusPayload(5, Bytes(8, 0))); }},
        {"record too long",
         {Fault::SizeDelta, 1},
         [&](RawClient& c) { EXPECT_EQ(plainOf(one(c)), StatusPayload(0, Bytes(9, 0))); }},
        {"record too short",
         {Fault::SizeDelta, -1},
         [&](RawClient& c) { EXPECT_EQ(plainOf(one(c)), StatusPayload(0, Bytes(7, 0))); }},
        {"empty payload",
         {Fault::ShortPayload, 0},
         [&](RawClient& c) {
             Message m = one(c);
             EXPECT_EQ(m.head.length, 0u);
             // An empty body deciphers to empty bytes rather than failing.
             EXPECT_EQ(plainOf(m), Bytes{});
         }},
        {"3-byte payload",
         {Fault::ShortPayload, 3},
         [&](RawClient& c) { EXPECT_EQ(plainOf(one(c)).size(), 3u); }},
        {"bad base64",
         {Fault::BadBase64},
         [&](RawClient& c) {
             Message m = one(c);
             EXPECT_EQ(m.head.length, 24u);  // the length of the right answer
             EXPECT_FALSE(m.Plain());
         }},
        {"wrong identity",
         {Fault::WrongIdentity},
         [&](RawClient& c) { EXPECT_EQ(one(c).head.identity, 43u); }},
        {"close after reply",
         {Fault::CloseAfterReply},
         [&](RawClient& c) {
             EXPECT_EQ(plainOf(one(c)), StatusPayload(0, Bytes(8, 0)));
             EXPECT_TRUE(c.WaitClosed());
         }},
        {"close instead",
         {Fault::CloseInstead},
         [&](RawClient& c) {
             EXPECT_FALSE(c.Receive());
             EXPECT_TRUE(c.WaitClosed());
         }},
        {"oversized",
         {Fault::Oversized},
         [&](RawClient& c) {
             auto head = c.ReceiveHead();
             ASSERT_TRUE(head);
             // The head plus its body comes to 2^20 + 1 bytes. Only the head is read, so the body
             // is never buffered.
             EXPECT_EQ(kHeadSize + head->length, (1u << 20) + 1);
         }},
        {"duplicate",
         {Fault::Duplicate},
         [&](RawClient& c) {
             // Both copies echo identity 42 and carry identical enciphered text.
             Message a = one(c), b = one(c);
             EXPECT_EQ(a.head.identity, 42u);
             EXPECT_EQ(b.head.identity, 42u);
             EXPECT_EQ(a.text, b.text);
         }},
        {"fragmented",
         {Fault::None, 0, 0ms, false, true},
         [&](RawClient& c) {
             EXPECT_EQ(plainOf(one(c)), StatusPayload(0, Bytes(8, 0)));
             // The reply arrives whole, yet no sooner than kSpreadOut after the send, which shows
             // it went out in pieces.
             EXPECT_GE(std::chrono::steady_clock::now() - sent, kSpreadOut);
         }},
        {"once",
         {Fault::ResultCode, 9, 0ms, true},
         [&](RawClient& c) {
             EXPECT_EQ(plainOf(one(c)), StatusPayload(9));
             c.Send(1008, {}, 42);
             // A second request on the same connection is answered normally, so a fault marked
             // once is used up by a single reply.
             EXPECT_EQ(plainOf(one(c)), StatusPayload(0, Bytes(8, 0)));
         }},
    };
    // Each case clears every fault, sets one on 1008 only and opens a new connection, so a close
    // or a leftover from one case cannot reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->ClearFaults();
        device->SetFault(1008, c.fault);
        RawClient client(server.Port());
        sent = std::chrono::steady_clock::now();
        client.Send(1008, {}, 42);
        c.check(client);
    }
}

// A delayed answer leaves the connection free: a heartbeat sent after the
// request is answered first.
TEST_F(DevSimTest, DelayedAnswerDoesNotHoldUpTheConnection) {
    // The 80 ms delay is on 1008 alone. The heartbeat sent after it is answered first, and the
    // delayed reply still arrives no sooner than 80 ms.
    device->SetFault(1008, {Fault::None, 0, 80ms});
    RawClient client(server.Port());
    auto sent = std::chrono::steady_clock::now();
    client.Send(1008, {}, 1);
    client.Send(1007, Bytes(20, 0), 2);
    auto first = client.Receive();
    auto second = client.Receive();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->head.cmd, 1007u);
    EXPECT_EQ(second->head.cmd, 1008u);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 80ms);
}

TEST_F(DevSimTest, FaultForAllCommandsSparesLoginAndHeartbeat) {
    // A fault on command 0 applies to every command except login (1001) and heartbeat (1007).
    device->SetFault(0, {Fault::ResultCode, 9});
    RawClient client(server.Port());
    EXPECT_EQ(client.Call(1008, {}), StatusPayload(9));
    EXPECT_EQ(client.Call(1024, {}), StatusPayload(9));
    EXPECT_EQ(Code(*client.Call(1001, LoginPayload("admin", "admin123"))), 0u);
    EXPECT_EQ(client.Call(1007, Bytes(20, 0)), StatusPayload(0));

    device->SetFault(1001, {Fault::ResultCode, 26});
    device->SetFault(1024, {Fault::SizeDelta, 1});  // the exact command wins
    EXPECT_EQ(client.Call(1001, LoginPayload("admin", "admin123")), StatusPayload(26));
    // 209 is the 208-byte information plus the one extra byte from the size fault.
    EXPECT_EQ(client.Call(1024, {})->size(), 4u + 209);
    // Clearing the fault on 0 removes only the all-commands fault; 1008 had none of its own and
    // answers normally again.
    device->ClearFault(0);
    EXPECT_EQ(client.Call(1008, {}), StatusPayload(0, Bytes(8, 0)));
}

TEST_F(DevSimTest, PushesArriveIntactFragmentedOrGlued) {
    RawClient a(server.Port()), b(server.Port());
    ASSERT_TRUE(a.Call(1007, Bytes(20, 0)) && b.Call(1007, Bytes(20, 0)));  // both accepted
    Bytes event = Pattern(64, 3);

    auto pushed = std::chrono::steady_clock::now();
    // The push runs on its own thread because, fragmented, it takes at least kSpreadOut for each
    // connection.
    std::thread pusher([&] { server.Push(1800, event, 0, true); });  // the clients read meanwhile
    for (RawClient* c : {&a, &b}) {
        auto m = c->Receive();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->head.cmd, 1800u);
        EXPECT_EQ(m->head.type, 102u);
        EXPECT_EQ(m->Plain(), event);
    }
    pusher.join();
    EXPECT_GE(std::chrono::steady_clock::now() - pushed, 2 * kSpreadOut);  // one connection after the other

    for (bool fragmented : {false, true}) {
        SCOPED_TRACE(fragmented);
        Bytes glued;
        for (uint32_t i = 0; i < 3; ++i) {
            // Three whole messages with payloads of 80, 160 and 240 bytes and identities 0 to 2.
            // Written as one block, they test that the client splits them by head length.
            Bytes m = server.Message(4800 + i, Pattern(80 * (i + 1), uint8_t(i)), i);
            glued.insert(glued.end(), m.begin(), m.end());
        }
        server.PushRaw(glued, fragmented);
        for (uint32_t i = 0; i < 3; ++i) {
            auto m = a.Receive();
            ASSERT_TRUE(m);
            EXPECT_EQ(m->head.cmd, 4800 + i);
            EXPECT_EQ(m->Plain(), Pattern(80 * (i + 1), uint8_t(i)));
        }
    }
}

// Replies and pushes written from different threads never interleave.
TEST_F(DevSimTest, PushesAndRepliesShareAConnectionCleanly) {
    constexpr int kEach = 200;
    RawClient client(server.Port());
    ASSERT_TRUE(client.Call(1007, Bytes(20, 0)));
    std::thread pusher([&] {
        // The identity carries the pattern seed, so each event's payload can be checked whatever
        // order it arrives in.
        for (int i = 0; i < kEach; ++i) server.Push(1800, Pattern(64, uint8_t(i)), uint32_t(i));
    });
    for (int i = 0; i < kEach; ++i) client.Send(1008, {}, uint32_t(i));
    int events = 0, replies = 0;
    // Events and replies may interleave in any order. Each message must still decipher whole,
    // which proves no write was cut into another.
    for (int i = 0; i < 2 * kEach; ++i) {
        auto m = client.Receive();
        ASSERT_TRUE(m);
        auto plain = m->Plain();
        ASSERT_TRUE(plain);
        if (m->head.cmd == 1800) {
            EXPECT_EQ(*plain, Pattern(64, uint8_t(m->head.identity)));
            ++events;
        } else {
            EXPECT_EQ(*plain, StatusPayload(0, Bytes(8, 0)));
            ++replies;
        }
    }
    pusher.join();
    EXPECT_EQ(events, kEach);
    EXPECT_EQ(replies, kEach);
}

TEST_F(DevSimTest, RequestLogKeepsEveryRequestDecodedOrNot) {
    RawClient first(server.Port());
    first.Send(1010, Bytes(48, 0), 11);
    ASSERT_TRUE(first.Receive());
    // A head announcing five bytes, followed by five 'x' bytes that do not decipher.
    Bytes garbage(kHeadSize + 5, 'x');
    Head head;
    head.type = 102;
    head.cmd = 1024;
    head.identity = 12;
    head.length = 5;
    PutHead(garbage.data(), head);
    first.SendRaw(garbage);
    // The request is not answered, but it is still logged as not decoded.
    EXPECT_FALSE(first.Receive(kQuiet));  // not answered

    std::optional<Request> waited;
    // The waiter starts before the second client connects, so WaitForRequest has to block until
    // the request arrives.
    std::thread waiter([&] { waited = server.WaitForRequest(1025, kWait); });
    RawClient second(server.Port());
    second.Send(1025, {}, 13);
    waiter.join();
    ASSERT_TRUE(waited);
    EXPECT_EQ(waited->head.identity, 13u);
    // Connections are numbered from 0 in the order accepted; the second client is 1.
    EXPECT_EQ(waited->connection, 1);

    auto log = server.Requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log[0].decoded);
    EXPECT_EQ(log[0].head.cmd, 1010u);
    EXPECT_EQ(log[0].head.identity, 11u);
    EXPECT_EQ(log[0].head.type, 102u);
    EXPECT_EQ(log[0].head.length, 88u);  // enciphered length
    EXPECT_EQ(log[0].plain, Bytes(48, 0));
    EXPECT_EQ(log[0].connection, 0);
    EXPECT_FALSE(log[1].decoded);
    EXPECT_EQ(log[1].head.cmd, 1024u);
    EXPECT_TRUE(log[1].plain.empty());
    EXPECT_EQ(server.RequestsFor(1024).size(), 1u);
    EXPECT_FALSE(server.WaitForRequest(1024, kQuiet));  // undecodable ones are not waited for

    server.ClearRequests();
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(DevSimTest, UpgradeAccumulatesTheChunks) {
    RawClient client(server.Port());
    Bytes start(32, 0);
    PutU32(start.data(), 2500);
    // The announced size goes in the first four bytes of a 32-byte start. The reply is a result
    // code plus 32 bytes, with the transfer id right after the code.
    auto reply = client.Call(1029, start);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), 4u + 32);
    uint32_t id = GetU32(reply->data() + 4);

    Bytes file = Pattern(2500, 7);
    // 2500 bytes go in chunks of 1024, 1024 and 452; the device records each chunk's length in
    // that order.
    for (size_t at = 0; at < file.size(); at += 1024) {
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(1024, file.size() - at));
        // A chunk is laid out as transfer id, data length, then the data.
        Bytes data(8 + n);
        PutU32(data.data(), id);
        PutU32(data.data() + 4, n);
        std::copy_n(file.begin() + at, n, data.begin() + 8);
        EXPECT_EQ(client.Call(1031, data), StatusPayload(0));
    }
    Bytes stray(9, 0);
    // A chunk for an id that was never started is refused with 6.
    PutU32(stray.data(), id + 1);
    PutU32(stray.data() + 4, 1);
    EXPECT_EQ(client.Call(1031, stray), StatusPayload(6));  // no such transfer
    Bytes stop(32, 0);
    PutU32(stop.data(), id);
    EXPECT_EQ(client.Call(1030, stop), StatusPayload(0));

    auto upgrade = device->LastUpgrade();
    ASSERT_TRUE(upgrade);
    EXPECT_EQ(upgrade->id, id);
    EXPECT_EQ(upgrade->size, 2500u);
    EXPECT_EQ(upgrade->data, file);
    EXPECT_EQ(upgrade->chunks, (std::vector<uint32_t>{1024, 1024, 452}));
    EXPECT_TRUE(upgrade->stopped);
}

TEST_F(DevSimTest, ExportSendsTheBlocksWithTheLastMarked) {
    device->SetExportData({Pattern(1012, 1), Pattern(10, 2), Pattern(1012, 3)});
    auto blocks = device->ExportBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    // A 28-byte export request: all ones in the first four bytes, the block index at offset 4 and
    // a mode at offset 12.
    auto request = [](uint32_t index, uint32_t mode) {
        Bytes p(28, 0);
        PutU32(p.data(), 0xFFFFFFFF);
        PutU32(p.data() + 4, index);
        PutU32(p.data() + 12, mode);
        return p;
    };
    RawClient client(server.Port());
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto reply = client.Call(1045, request(i, i == 0 ? 0 : 1));
        ASSERT_TRUE(reply);
        EXPECT_EQ(*reply, StatusPayload(0, blocks[i]));
        EXPECT_EQ(GetU32(blocks[i].data() + 4), i);
        // Each block carries its index at offset 4 and a marker at offset 12: 2 on the last block,
        // 1 on the others.
        EXPECT_EQ(GetU32(blocks[i].data() + 12), i == 2 ? 2u : 1u);
    }
    // Block 1 holds the ten-byte piece from offset 16.
    EXPECT_EQ(Bytes(blocks[1].begin() + 16, blocks[1].begin() + 26), Pattern(10, 2));
    // Mode 3 is answered with the status alone.
    EXPECT_EQ(client.Call(1045, request(0, 3)), StatusPayload(0));

    // After SetExportWrongIndex(1), asking for block 1 returns a block whose index field reads 2.
    // In the reply that field sits at offset 8, after the four-byte code.
    device->SetExportWrongIndex(1);
    auto reply = client.Call(1045, request(1, 1));
    ASSERT_TRUE(reply && reply->size() == 4 + kConfigBlockSize);
    EXPECT_EQ(GetU32(reply->data() + 8), 2u);
}

TEST_F(DevSimTest, ImportStoresTheBlocksInOrder) {
    RawClient client(server.Port());
    std::vector<Bytes> sent = {Pattern(1028, 1), Pattern(1028, 2), Pattern(1028, 3)};
    for (const Bytes& block : sent) EXPECT_EQ(client.Call(1046, block), StatusPayload(0));
    // A 1000-byte block is refused with 5 and not stored.
    EXPECT_EQ(client.Call(1046, Pattern(1000, 4)), StatusPayload(5));
    EXPECT_EQ(device->ImportedBlocks(), sent);
}

// An upgrade of `size` bytes started: its transfer id, 0 where none was given.
uint32_t StartUpgrade(RawClient& client, uint32_t size) {
    Bytes start(32, 0);
    PutU32(start.data(), size);
    const auto reply = client.Call(1029, start);
    // A missing reply, or one too short to hold an id, gives 0.
    return reply && reply->size() >= 8 ? GetU32(reply->data() + 4) : 0;
}

// One chunk of upgrade `id`: the device's answer.
std::optional<Bytes> SendChunk(RawClient& client, uint32_t id, const Bytes& chunk) {
    // Frames a chunk as id, length, then the chunk bytes.
    Bytes data(8);
    PutU32(data.data(), id);
    PutU32(data.data() + 4, static_cast<uint32_t>(chunk.size()));
    data.insert(data.end(), chunk.begin(), chunk.end());
    return client.Call(1031, data);
}

// Run for hours, under upgrades and imports without end, the simulator holds
// what a device holds: the firmware and the configuration it was given last.
TEST_F(DevSimTest, KeepsTheLastFirmwareAndTheLastConfiguration) {
    RawClient client(server.Port());
    auto upgrade = [&](const Bytes& file) {
        const uint32_t id = StartUpgrade(client, static_cast<uint32_t>(file.size()));
        for (size_t at = 0; at < file.size(); at += 1024) {
            const size_t end = std::min<size_t>(at + 1024, file.size());
            EXPECT_EQ(SendChunk(client, id, Bytes(file.begin() + at, file.begin() + end)), StatusPayload(0));
        }
        return id;
    };
    // Blocks as an export writes them; `count` short of `total` is an import
    // stopped midway.
    auto configuration = [](uint8_t seed, uint32_t total, uint32_t count) {
        std::vector<Bytes> blocks;
        for (uint32_t i = 0; i < count; ++i) {
            Bytes block = Pattern(kConfigBlockSize, static_cast<uint8_t>(seed + i));
            PutU32(block.data() + 4, i);
            PutU32(block.data() + 12, i + 1 == total ? 2 : 1);
            blocks.push_back(block);
        }
        return blocks;
    };

    // Holds the transfer id from the previous round, 0 in the first.
    uint32_t before = 0;
    for (uint8_t round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        // Each round sends 8192 bytes, eight chunks of 1024, under a new transfer.
        const uint32_t id = upgrade(Pattern(8192, round));
        // Odd rounds send only two of the four blocks, so an import stopped midway comes last.
        for (const Bytes& block : configuration(round, 4, round % 2 ? 2 : 4))
            EXPECT_EQ(client.Call(1046, block), StatusPayload(0));
        if (before != 0) {
            // Once this round's upgrade has run, a chunk for the previous round's transfer is
            // refused with 6.
            EXPECT_EQ(SendChunk(client, before, Bytes(1, 0)), StatusPayload(6))
                << "the firmware before is gone";
        }
        before = id;
    }
    const auto last = device->LastUpgrade();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->data, Pattern(8192, 15));
    EXPECT_EQ(device->ImportedBlocks(), configuration(15, 4, 2)) << "the import stopped last";
    // Only round 15's firmware (8192 bytes) and its two imported blocks are kept.
    EXPECT_EQ(device->TransferBytesKept(), 8192 + 2 * kConfigBlockSize);

    // A two-block configuration whose second block is marked last.
    const std::vector<Bytes> whole = configuration(1, 2, 2);
    for (const Bytes& block : whole) EXPECT_EQ(client.Call(1046, block), StatusPayload(0));
    EXPECT_EQ(device->ImportedBlocks(), whole) << "a whole configuration replaces the one stopped midway";
}

// Upgrades on their way go on side by side, as the SDK's callers run them,
// but no more than sixteen: a start past them ends the oldest.
TEST_F(DevSimTest, UpgradesOnTheirWayGoOnBesideEachOtherUpToSixteen) {
    RawClient client(server.Port());
    std::vector<uint32_t> ids;
    for (int i = 0; i < 17; ++i) {
        // Seventeen starts of four bytes each, with no chunks in between.
        ids.push_back(StartUpgrade(client, 4));
        ASSERT_NE(ids.back(), 0u);
    }
    // Two bytes fit within each announced size of four.
    auto chunk = [&](uint32_t id) { return SendChunk(client, id, Bytes(2, 0x5a)); };
    EXPECT_EQ(chunk(ids[0]), StatusPayload(6)) << "the oldest, ended by the seventeenth";
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(chunk(ids[i]), StatusPayload(0)) << i;
    // Sixteen transfers hold two bytes each; the oldest was ended and keeps nothing.
    EXPECT_EQ(device->TransferBytesKept(), 16u * 2);
    EXPECT_EQ(device->LastUpgrade()->id, ids.back());
}

// What no device would hold is refused, so a client that never ends a
// transfer cannot grow the simulator without end.
TEST_F(DevSimTest, RefusesMoreThanAFirmwareOrAConfigurationHolds) {
    RawClient client(server.Port());
    const uint32_t id = StartUpgrade(client, 1500);
    ASSERT_NE(id, 0u);
    auto chunk = [&](uint32_t n) { return SendChunk(client, id, Bytes(n, 0x5a)); };
    // 1024 bytes have been taken, so 477 more would make 1501, one past the 1500 announced. 476
    // makes exactly 1500.
    EXPECT_EQ(chunk(1024), StatusPayload(0));
    EXPECT_EQ(chunk(477), StatusPayload(6)) << "one byte past the size announced";
    EXPECT_EQ(chunk(476), StatusPayload(0));
    EXPECT_EQ(device->LastUpgrade()->data.size(), 1500u);

    // Blocks that never begin a configuration anew: never index 0, never
    // after one marked last.
    Bytes block(kConfigBlockSize, 0);
    // Marker 1 never marks a block last, so each block continues the same configuration.
    PutU32(block.data() + 12, 1);
    // Indexes 1 to 65536 are all taken and 65537 is refused, so at most 65536 blocks are kept.
    for (uint32_t i = 1; i <= 65536; ++i) {
        PutU32(block.data() + 4, i);
        ASSERT_EQ(client.Call(1046, block), StatusPayload(0)) << i;
    }
    PutU32(block.data() + 4, 65537);
    EXPECT_EQ(client.Call(1046, block), StatusPayload(6)) << "past the most blocks a configuration has";
    EXPECT_EQ(device->ImportedBlocks().size(), 65536u);
    // Index 0 starts a new configuration, which replaces the 65536 blocks kept so far.
    PutU32(block.data() + 4, 0);
    EXPECT_EQ(client.Call(1046, block), StatusPayload(0)) << "a new configuration is taken";
    EXPECT_EQ(device->ImportedBlocks().size(), 1u);
}

TEST_F(DevSimTest, ServesManyConnectionsAtOnce) {
    // All 256 clients connect and send before any reply is read, so the server holds them all open
    // at once.
    constexpr size_t kClients = 256;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (size_t i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<RawClient>(server.Port()));
        clients.back()->Send(1001, LoginPayload("admin", "admin123"), uint32_t(i));
    }
    for (auto& c : clients) {
        auto m = c->Receive();
        ASSERT_TRUE(m);
        EXPECT_EQ(Code(*m->Plain()), 0u);
    }
    EXPECT_EQ(server.ConnectionCount(), kClients);
    EXPECT_EQ(server.AcceptedCount(), kClients);

    // Afterwards no connections are counted, and every client sees its stream closed.
    server.CloseConnections();
    EXPECT_EQ(server.ConnectionCount(), 0u);
    for (auto& c : clients) EXPECT_TRUE(c->WaitClosed());
}

TEST_F(DevSimTest, StopClosesThePortAndTheConnections) {
    RawClient client(server.Port());
    ASSERT_TRUE(client.Call(1008, {}));
    // Stop also closes the open connection; the second call to Stop, after the port is gone, is
    // expected to return normally.
    server.Stop();
    EXPECT_TRUE(client.WaitClosed());
    // A new client on the old port no longer connects.
    EXPECT_FALSE(RawClient(server.Port()).connected());
    server.Stop();
}

TEST(DevSimFamily, AFamilysRulesApplyToItsTypeOnly) {
    // The Acc family's type answers 2006 and 2007, and its 1024 information is 208 bytes. Type 99
    // answers 2006 with 4 but still answers the common 1008 with eight bytes.
    auto family = std::make_shared<SimDevice>(tsl::TypeCode(tsl::Family::Acc));
    auto other = std::make_shared<SimDevice>(99);  // a type no family has
    SimServer familyServer(family), otherServer(other);
    RawClient a(familyServer.Port()), b(otherServer.Port());

    Bytes channel = Pattern(65, 1);
    // The channel's first byte, 4, matches the key's first byte, which is how 2006 gets back the
    // 65 bytes set by 2007.
    channel[0] = 4;
    Bytes key(32, 0);
    key[0] = 4;
    EXPECT_EQ(a.Call(2007, channel), StatusPayload(0));
    EXPECT_EQ(a.Call(2006, key), StatusPayload(0, channel));
    EXPECT_EQ(a.Call(1024, {})->size(), 4u + 208);
    EXPECT_EQ(b.Call(2006, key), StatusPayload(4));
    EXPECT_EQ(b.Call(1008, {})->size(), 4u + 8);
}

}  // namespace
