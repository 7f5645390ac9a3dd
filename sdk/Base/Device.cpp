#include "Base/Device.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Base/Codec.h"
#include "Base/Credentials.h"
#include "Base/ErrorText.h"
#include "Base/Logger.h"
#include "Base/NetworkAdapters.h"
#include "Base/TcpClient.h"
#include "Base/ThreadPool.h"

namespace tsl {

namespace {

constexpr uint32_t kCmdLogin = 1001;
constexpr uint32_t kCmdHeartbeat = 1007;
constexpr uint32_t kHeartbeatPayloadSize = 20;

#pragma pack(push, 1)
struct LoginRequest {
    char user[16];
    char password[16];
    char mac[18];
    char ip[16];
    uint8_t reserved[14];
};
#pragma pack(pop)
static_assert(sizeof(LoginRequest) == 80, "login request");

}  // namespace

template <>
struct SecretsOf<LoginRequest> {
    static constexpr std::array<SecretField, 1> fields{
        {{offsetof(LoginRequest, password), sizeof(LoginRequest::password)}}};
};

namespace {

constexpr auto kLogin = kCommonRows.Query<LoginRequest, Np_LoginInfo>(kCmdLogin);
constexpr auto kSubscribe = kCommonRows.Indexed(1036);
constexpr auto kUnsubscribe = kCommonRows.Bare(1037);

constexpr auto kTick = std::chrono::milliseconds(100);
// Largest text that can decipher into the event area (1,024 bytes plus a
// whole block of padding).
constexpr uint32_t kMaxEventText = 4 * ((kEventAreaSize + 16 + 2) / 3);

bool IsPushed(uint32_t cmd) {
    return (cmd / 100) % 10 == 8;
}

// Every line of an exchange carries the exchange's name, whichever step of
// it writes the line.
constexpr const char* kExchange = "SendAndReceive";
#define EXCHANGE_LOG(level, ...) TSL_LOG_AT(level, kExchange, __VA_ARGS__)

void ExchangeHex(const uint8_t* data, size_t length) {
    Logger::Instance().HexDump(__FILE__, __LINE__, kExchange, data, length);
}

// A plain payload for the log: with its passwords masked, if it has any.
void LogPlain(const SecretList& secrets, const uint8_t* payload, uint32_t length) {
    if (secrets.empty()) {
        ExchangeHex(payload, length);
        return;
    }
    std::vector<uint8_t> masked(payload, payload + length);
    MaskSecrets(secrets, masked.data(), length);
    ExchangeHex(masked.data(), masked.size());
}

// Enciphers the request's payload in place, the head's length becoming the
// text's, and gives the bytes to send: 0 or ERR_REQUEST_ENCODE.
int32_t EncodeRequest(uint8_t* request, const MessageHead& head, bool debug, const SecretList& secrets,
                      size_t* size) {
    uint8_t* payload = request + kHeadSize;
    if (debug) {
        EXCHANGE_LOG(kLogDebug, "Send head: type[%d] cmd[%d] identity[%d]", head.type, head.cmd,
                     head.identity);
        ExchangeHex(request, kHeadSize);
        EXCHANGE_LOG(kLogDebug, "Send payload ori: len[%d]", head.length);
        if (head.length <= kRequestBufferSize - kHeadSize) LogPlain(secrets, payload, head.length);
    }
    uint32_t encoded = 0;
    if (EncodePayload(payload, static_cast<int32_t>(head.length), payload, &encoded) != 0) {
        EXCHANGE_LOG(kLogError, "Encode payload error");
        return ERR_REQUEST_ENCODE;
    }
    std::memcpy(request + kLengthOffset, &encoded, sizeof encoded);
    if (debug) {
        EXCHANGE_LOG(kLogDebug, "Send payload enc: len[%d]", encoded);
        // The cipher key is no secret, so a credential's cipher text is one too.
        if (secrets.empty()) ExchangeHex(payload, encoded);
    }
    *size = kHeadSize + encoded;
    return 0;
}

// Checks and deciphers the reply to a request of `cmd` in place and copies
// its record out: the exchange's status.
int32_t DecodeReply(uint32_t cmd, std::vector<uint8_t>& message, void* reply, uint32_t replySize, bool debug,
                    const SecretList& secrets) {
    const MessageHead got = ReadHead(message.data());
    uint8_t* text = message.data() + kHeadSize;
    const uint32_t textLength = static_cast<uint32_t>(message.size() - kHeadSize);
    if (debug) {
        EXCHANGE_LOG(kLogDebug, "Recv head: type[%d] cmd[%d] identity[%d]", got.type, got.cmd, got.identity);
        ExchangeHex(message.data(), kHeadSize);
        EXCHANGE_LOG(kLogDebug, "Recv payload ori: len[%d]", got.length);
        if (secrets.empty()) ExchangeHex(text, textLength);
    }
    if (got.cmd != cmd) {
        EXCHANGE_LOG(kLogError, "Recv request command mismatch");
        return ERR_RESPONSE_CMD_MISMATCH;
    }
    uint32_t plain = 0;
    if (DecodePayload(text, static_cast<int32_t>(textLength), text, &plain) != 0) {
        EXCHANGE_LOG(kLogError, "Decode payload error");
        return ERR_RESPONSE_DECODE;
    }
    if (plain < 4) {
        EXCHANGE_LOG(kLogDebug, "Recv payload dec: len[%d] rc[none]", plain);
        return ERR_RESPONSE_LENGTH;
    }
    int32_t code;
    std::memcpy(&code, text, sizeof code);
    if (debug) {
        EXCHANGE_LOG(kLogDebug, "Recv payload dec: len[%d] rc[%d]", plain, code);
        LogPlain(secrets, text, plain);
    }
    if (code != 0) return DeviceRefusal(code);
    if (replySize == 0 || reply == nullptr) return 0;
    if (plain != 4 + replySize) return ERR_RESPONSE_LENGTH;
    std::memcpy(reply, text + 4, replySize);
    return 0;
}

}  // namespace

Device::Device(const char* ip, uint32_t port)
    : ip_(ip ? ip : ""),
      port_(port),
      events_(std::make_shared<EventQueue>()),
      tcpClient_(std::make_unique<TcpClient>(ip_, static_cast<uint16_t>(port))) {
    tcpClient_->SetMessageCallback([this](const std::vector<uint8_t>& message) { OnReceive(message); });
    tcpClient_->SetDropCallback([this] { OnDropped(); });
}

Device::~Device() {
    Shutdown();
}

void Device::Shutdown() {
    {
        std::lock_guard<std::mutex> lock(heartbeatMutex_);
        running_ = false;
    }
    heartbeatWake_.notify_all();
    if (heartbeatThread_.joinable() && heartbeatThread_.get_id() != std::this_thread::get_id())
        heartbeatThread_.join();
    // Joins the receive thread without reporting the close.
    tcpClient_.reset();
}

void Device::OnEvent(EventMessage) {}

int32_t Device::Connect() {
    tcpClient_->SetCloseCallback([this] { OnClosed(); });
    // A device that stops reading must not hold a sender (and every request
    // queued behind it, and the heartbeat) longer than a request may take.
    tcpClient_->SetSendTimeout(timeoutMs() > 100 ? timeoutMs() : 100);
    if (tcpClient_->Connect(timeoutMs()) != 0) return ERR_CONNECT_TIMEOUT;
    std::string local = tcpClient_->GetLocalAddress();
    const auto& adapters = LocalAdapters();
    auto it = adapters.find(local);
    std::lock_guard<std::mutex> lock(addressMutex_);
    localIp_ = local;
    if (it != adapters.end()) localMac_ = it->second;
    return 0;
}

int32_t Device::Login(const char* user, const char* password, Np_LoginInfo* loginInfo) {
    LoginRequest request{};
    std::snprintf(request.user, sizeof request.user, "%s", user ? user : "");
    std::snprintf(request.password, sizeof request.password, "%s", password ? password : "");
    std::snprintf(request.mac, sizeof request.mac, "%s", localMac().c_str());
    std::snprintf(request.ip, sizeof request.ip, "%s", localIp().c_str());
    int32_t status = Perform(kLogin, request, loginInfo);
    if (status != 0) return status;
    {
        std::lock_guard<std::mutex> lock(heartbeatMutex_);
        if (heartbeatThread_.joinable()) return 0;
        running_ = true;
    }
    heartbeatThread_ = std::thread([this] { HeartbeatLoop(); });
    return 0;
}

int32_t Device::Subscribe(uint8_t mode) {
    return Perform(kSubscribe, mode);
}

int32_t Device::Unsubscribe() {
    return Perform(kUnsubscribe);
}

int32_t Device::Logout() {
    if (tcpClient_) tcpClient_->Close();
    return 0;
}

std::string Device::localIp() const {
    std::lock_guard<std::mutex> lock(addressMutex_);
    return localIp_;
}

std::string Device::localMac() const {
    std::lock_guard<std::mutex> lock(addressMutex_);
    return localMac_;
}

void Device::SetDisconnectHook(HandleCallback hook) {
    HandleCallback fire;
    {
        std::lock_guard<std::mutex> lock(callbackMutex_);
        disconnectHook_ = std::move(hook);
        if (closed_) fire = disconnectHook_;
    }
    if (fire) fire(handle());
}

bool Device::SetDisconnectCallback(HandleCallback callback) {
    HandleCallback previous;
    // Held across the store: a removal claimed after it reads this callback,
    // one claimed before refuses it.
    std::lock_guard<std::mutex> removal(removalMutex_);
    if (removalClaimed_) return false;
    std::lock_guard<std::mutex> lock(callbackMutex_);
    previous = std::move(disconnectCallback_);
    disconnectCallback_ = std::move(callback);
    return true;
}

Device::HandleCallback Device::disconnectCallback() const {
    std::lock_guard<std::mutex> lock(callbackMutex_);
    return disconnectCallback_;
}

void Device::BeginOwnRemoval() {
    std::lock_guard<std::mutex> lock(removalMutex_);
    ++ownRemovals_;
}

bool Device::EndOwnRemoval() {
    std::lock_guard<std::mutex> lock(removalMutex_);
    if (--ownRemovals_ > 0 || !disconnectDeferred_) return false;
    disconnectDeferred_ = false;
    return true;
}

bool Device::ClaimRemoval() {
    std::lock_guard<std::mutex> lock(removalMutex_);
    --ownRemovals_;
    disconnectDeferred_ = false;
    if (removalClaimed_) return false;
    removalClaimed_ = true;
    return true;
}

bool Device::ClaimDisconnect() {
    std::lock_guard<std::mutex> lock(removalMutex_);
    if (removalClaimed_) return false;
    if (ownRemovals_ > 0) {
        disconnectDeferred_ = true;
        return false;
    }
    removalClaimed_ = true;
    return true;
}

void Device::OnClosed() {
    pending_.Close();
    HandleCallback hook;
    {
        std::lock_guard<std::mutex> lock(callbackMutex_);
        closed_ = true;
        hook = disconnectHook_;
    }
    if (hook) hook(handle());
}

int32_t Device::Call(IdentityCounter& identities, uint32_t cmd, const void* payload, uint32_t length,
                     void* reply, uint32_t replySize, const ExchangeSecrets& secrets) {
    if (kHeadSize + EncodedPayloadSize(length) > kRequestBufferSize) {
        LOG_ERROR("Payload too large: len[%u]", length);
        return ERR_REQUEST_ENCODE;
    }
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kRequestBufferSize]);
    WriteHead(buffer.get(), MakeHead(type(), cmd, identities.Next(), length));
    if (length) std::memcpy(buffer.get() + kHeadSize, payload, length);
    return SendAndReceive(buffer.get(), reply, replySize, secrets);
}

int32_t Device::SendAndReceive(uint8_t* request, void* reply, uint32_t replySize,
                               const ExchangeSecrets& secrets) {
    const MessageHead head = ReadHead(request);
    const bool debug = Logger::Instance().Enabled(kLogDebug);
    size_t size = 0;
    if (int32_t status = EncodeRequest(request, head, debug, secrets.request, &size)) return status;

    std::shared_ptr<PendingReplies::Waiter> waiter;
    if (tcpClient_ && !tcpClient_->Ended()) waiter = pending_.Await(head.identity, head.cmd);
    if (!waiter) {
        EXCHANGE_LOG(kLogError, "Socket not connected");
        return ERR_SOCKET_NOT_CONNECTED;
    }
    const int64_t ticket = tcpClient_->Post(request, size);
    if (ticket < 0) {
        pending_.Cancel(waiter);
        EXCHANGE_LOG(kLogError, "Send payload error");
        return ERR_REQUEST_SEND;
    }

    std::vector<uint8_t> message;
    const auto undelivered = [this, ticket] { return tcpClient_->Undelivered(ticket); };
    switch (pending_.Wait(waiter, std::chrono::milliseconds(timeoutMs()), undelivered, &message)) {
        case PendingReplies::Outcome::Reply:
            return DecodeReply(head.cmd, message, reply, replySize, debug, secrets.reply);
        case PendingReplies::Outcome::Undelivered:
            EXCHANGE_LOG(kLogError, "Send payload error");
            return ERR_REQUEST_SEND;
        case PendingReplies::Outcome::Ended:
            EXCHANGE_LOG(kLogError, "Socket not connected");
            return ERR_SOCKET_NOT_CONNECTED;
        case PendingReplies::Outcome::TimedOut:
            break;
    }
    EXCHANGE_LOG(kLogError, "Recv timeout");
    return ERR_RESPONSE_TIMEOUT;
}

void Device::Send(uint8_t* request) {
    MessageHead head = ReadHead(request);
    uint32_t encoded = 0;
    if (EncodePayload(request + kHeadSize, static_cast<int32_t>(head.length), request + kHeadSize,
                      &encoded) != 0) {
        TSL_LOG_AT(kLogError, "Send", "Encode payload error");
        return;
    }
    std::memcpy(request + kLengthOffset, &encoded, sizeof encoded);
    if (tcpClient_) tcpClient_->Post(request, kHeadSize + encoded);
}

void Device::setTimeoutMs(int32_t ms) {
    {
        std::lock_guard<std::mutex> lock(heartbeatMutex_);
        timeoutMs_ = ms;
        heartbeatRetime_ = true;
    }
    heartbeatWake_.notify_all();
}

void Device::HeartbeatLoop() {
    using Clock = std::chrono::steady_clock;
    // Ticks lie on a 100 ms grid from the start; `tick` is this round's.
    const auto start = Clock::now();
    auto tick = start;
    auto last = start;
    while (missedHeartbeats_.load() < 2) {
        const auto interval = std::chrono::milliseconds(timeoutMs());
        if (Clock::now() - last > interval) {
            uint8_t buffer[kHeadSize + 64] = {};
            WriteHead(buffer, MakeHead(type(), kCmdHeartbeat, CommonFamily::identities.Next(),
                                       kHeartbeatPayloadSize));
            buffer[kHeadSize] = static_cast<uint8_t>(kHeartbeatPayloadSize);
            // Counted before it goes out: a quick reply must find it counted,
            // or its reset would be undone and a live device closed.
            ++missedHeartbeats_;
            Send(buffer);
            last = tick;
        }
        tick += kTick;
        // Ticks before the next beat is due have nothing to do, so the thread
        // sleeps through them; right after the second unanswered beat the
        // next tick decides about closing.
        if (missedHeartbeats_.load() < 2)
            while (tick < last + interval) tick += kTick;
        std::unique_lock<std::mutex> lock(heartbeatMutex_);
        heartbeatWake_.wait_until(lock, tick, [this] { return !running_.load() || heartbeatRetime_; });
        if (!running_.load()) return;
        if (heartbeatRetime_) {
            // A new interval counts from the next tick on.
            heartbeatRetime_ = false;
            tick = start + ((Clock::now() - start) / kTick + 1) * kTick;
            lock.unlock();
            std::this_thread::sleep_until(tick);
        }
    }
    tcpClient_->Close();
}

void Device::OnReceive(const std::vector<uint8_t>& message) {
    if (message.size() < kHeadSize) return;
    MessageHead head = ReadHead(message.data());
    const uint8_t* text = message.data() + kHeadSize;
    const uint32_t textLength = static_cast<uint32_t>(message.size() - kHeadSize);
    if (IsPushed(head.cmd)) {
        DeliverEvent(head.cmd, text, textLength);
        return;
    }
    if (head.cmd == kCmdHeartbeat) {
        missedHeartbeats_ = 0;
        return;
    }
    if (!pending_.File(message))
        LOG_DEBUG("Drop unawaited response: cmd[%d] identity[%d]", head.cmd, head.identity);
}

void Device::OnDropped() {
    pending_.Dropped();
}

void Device::DeliverEvent(uint32_t cmd, const uint8_t* text, uint32_t length) {
    if (length > kMaxEventText) {
        LOG_DEBUG("Drop oversized push: cmd[%d] len[%d]", cmd, length);
        return;
    }
    uint8_t area[kMaxEventText] = {};
    uint32_t plain = 0;
    if (DecodePayload(text, static_cast<int32_t>(length), area, &plain) != 0) return;
    if (plain > kEventAreaSize) {
        LOG_DEBUG("Drop oversized push: cmd[%d] len[%d]", cmd, plain);
        return;
    }
    if (events_->pending.fetch_add(1) >= kMaxQueuedEvents) {
        events_->pending.fetch_sub(1);
        if (!events_->overflowReported.exchange(true))
            LOG_ERROR("Event queue of device[%d] full: dropping events", handle());
        return;
    }
    EventMessage event{cmd, std::vector<uint8_t>(area, area + plain)};
    std::weak_ptr<Device> weak = weak_from_this();
    auto queue = events_;
    auto task = [weak, queue, event = std::move(event)]() mutable {
        if (queue->pending.fetch_sub(1) <= kMaxQueuedEvents / 2 && queue->overflowReported.load())
            queue->overflowReported = false;
        std::shared_ptr<Device> self = weak.lock();
        if (!self || !self->registered()) return;
        self->OnEvent(std::move(event));
    };
    if (!ThreadPool::Instance().Enqueue(std::move(task)).valid()) events_->pending.fetch_sub(1);
}

}  // namespace tsl
