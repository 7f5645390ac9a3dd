#include "Base/Device.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "Base/Codec.h"
#include "Base/CommonRecords.h"
#include "Base/Credentials.h"
#include "Base/ErrorText.h"
#include "Base/Logger.h"
#include "Base/NetworkAdapters.h"
#include "Base/TcpClient.h"

namespace tsl {

namespace {

constexpr uint32_t kCmdHeartbeat = 1007;

#pragma pack(push, 1)
struct LoginRequest {
    char user[16];
    char password[16];
    char mac[18];
    char ip[16];
    uint8_t reserved[14];
};
struct HeartbeatRequest {
    uint32_t size;  // the record's own, sizeof(HeartbeatRequest)
    uint8_t reserved[16];
};
#pragma pack(pop)
static_assert(sizeof(LoginRequest) == 80, "login request");
static_assert(sizeof(HeartbeatRequest) == 20, "heartbeat request");

}  // namespace

template <>
struct SecretsOf<LoginRequest> {
    static constexpr std::array<SecretField, 1> fields{
        {{offsetof(LoginRequest, password), sizeof(LoginRequest::password)}}};
};
TSL_NO_SECRETS(HeartbeatRequest);

namespace {

constexpr auto kLogin = kCommonRows.Query<LoginRequest, Np_LoginInfo>(Cmd<kCmdLogin>);
constexpr auto kSubscribe = kCommonRows.Indexed(Cmd<1036>);
constexpr auto kUnsubscribe = kCommonRows.Bare(Cmd<1037>);
// Sent one-way; its reply is told apart by its command alone.
constexpr auto kHeartbeat = kCommonRows.Write<HeartbeatRequest>(Cmd<kCmdHeartbeat>);

// Largest text that can decipher into the event area (1,024 bytes plus a
// whole block of padding).
constexpr uint32_t kMaxEventText = 4 * ((kEventAreaSize + 16 + 2) / 3);

// Every line of an exchange carries the exchange's name, whichever step of
// it writes the line; a one-way request's carry "Send".
constexpr const char* kExchange = "SendAndReceive";
constexpr const char* kOneWay = "Send";
#define EXCHANGE_LOG(level, ...) TSL_LOG_AT(level, kExchange, __VA_ARGS__)

void LogHex(const char* function, const void* data, size_t length) {
    Logger::Instance().HexDump(__FILE__, __LINE__, function, static_cast<const uint8_t*>(data), length);
}

// A plain payload for the log: with its passwords masked, if it has any.
void LogPlain(const char* function, const SecretList& secrets, const uint8_t* payload, uint32_t length) {
    if (secrets.empty()) {
        LogHex(function, payload, length);
        return;
    }
    std::vector<uint8_t> masked(payload, payload + length);
    MaskSecrets(secrets, masked.data(), length);
    LogHex(function, masked.data(), masked.size());
}

// Room for every request but the largest records': the login, the
// heartbeat, every configuration block and firmware chunk of the usual size.
constexpr size_t kRequestOnStack = 2048;

// One request as it goes out, in a buffer of exactly its size: on the
// caller's stack unless it is one of the few large ones. Every line it logs
// carries `function`.
class OutgoingRequest {
  public:
    explicit OutgoingRequest(const char* function) : function_(function) {}
    OutgoingRequest(const OutgoingRequest&) = delete;
    OutgoingRequest& operator=(const OutgoingRequest&) = delete;

    // Builds the next request of `identities` and logs it with `secrets`
    // masked: 0, or ERR_REQUEST_ENCODE (logged) for one longer than any may
    // be, which takes no identity, or a payload that does not encode.
    int32_t Build(uint32_t type, IdentityCounter& identities, uint32_t cmd, const void* payload,
                  uint32_t length, const SecretList& secrets) {
        size_ = EncodedRequestSize(length);
        if (size_ > kMaxRequestSize) {
            TSL_LOG_AT(kLogError, function_, "Payload too large: len[%u]", length);
            return ERR_REQUEST_ENCODE;
        }
        if (size_ > sizeof local_) heap_.reset(new uint8_t[size_]);
        head_ = MakeHead(type, cmd, identities.Next(), length);
        const bool debug = Logger::Instance().Enabled(kLogDebug);
        if (debug) {
            TSL_LOG_AT(kLogDebug, function_, "Send head: type[%d] cmd[%d] identity[%d]", head_.type,
                       head_.cmd, head_.identity);
            LogHex(function_, &head_, kHeadSize);
            TSL_LOG_AT(kLogDebug, function_, "Send payload ori: len[%d]", length);
            LogPlain(function_, secrets, static_cast<const uint8_t*>(payload), length);
        }
        if (EncodeRequest(head_, payload, data()) != 0) {
            TSL_LOG_AT(kLogError, function_, "Encode payload error");
            return ERR_REQUEST_ENCODE;
        }
        if (debug) {
            const uint32_t encoded = static_cast<uint32_t>(size_ - kHeadSize);
            TSL_LOG_AT(kLogDebug, function_, "Send payload enc: len[%d]", encoded);
            // The cipher key is no secret, so a credential's cipher text is one too.
            if (secrets.empty()) LogHex(function_, data() + kHeadSize, encoded);
        }
        return 0;
    }

    // The head as built, its length the plain payload's.
    const MessageHead& head() const { return head_; }
    uint8_t* data() { return heap_ ? heap_.get() : local_; }
    size_t size() const { return size_; }

  private:
    const char* const function_;
    MessageHead head_{};
    size_t size_ = 0;
    uint8_t local_[kRequestOnStack];
    std::unique_ptr<uint8_t[]> heap_;
};

// Checks and deciphers the reply to a request of `cmd` in place and copies
// its record out: the exchange's status.
int32_t DecodeReply(uint32_t cmd, std::vector<uint8_t>& message, void* reply, uint32_t replySize, bool debug,
                    const SecretList& secrets) {
    const MessageHead got = ReadHead(message.data());
    uint8_t* text = message.data() + kHeadSize;
    const uint32_t textLength = static_cast<uint32_t>(message.size() - kHeadSize);
    if (debug) {
        EXCHANGE_LOG(kLogDebug, "Recv head: type[%d] cmd[%d] identity[%d]", got.type, got.cmd, got.identity);
        LogHex(kExchange, message.data(), kHeadSize);
        EXCHANGE_LOG(kLogDebug, "Recv payload ori: len[%d]", got.length);
        if (secrets.empty()) LogHex(kExchange, text, textLength);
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
        LogPlain(kExchange, secrets, text, plain);
    }
    if (code != 0) return DeviceRefusal(code);
    if (replySize == 0 || reply == nullptr) return 0;
    if (plain != 4 + replySize) return ERR_RESPONSE_LENGTH;
    std::memcpy(reply, text + 4, replySize);
    return 0;
}

}  // namespace

Device::Device(const char* ip, uint32_t port, uint32_t type)
    : ip_(ip ? ip : ""),
      port_(port),
      type_(type),
      heartbeat_([this] { SendHeartbeat(); }, [this] { tcpClient_->Close(); }),
      tcpClient_(std::make_unique<TcpClient>(ip_, static_cast<uint16_t>(port))) {
    tcpClient_->SetMessageCallback([this](const std::vector<uint8_t>& message) { OnReceive(message); });
    tcpClient_->SetDropCallback([this] { OnDropped(); });
}

Device::~Device() {
    Shutdown();
}

void Device::Shutdown() {
    heartbeat_.Stop();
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
    if (status == 0) heartbeat_.Start();
    return status;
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
    bool closed;
    {
        std::lock_guard<std::mutex> lock(hookMutex_);
        disconnectHook_ = std::move(hook);
        closed = closed_;
    }
    if (closed) ReportDisconnect();
}

void Device::ReportDisconnect() {
    HandleCallback hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex_);
        hook = disconnectHook_;
    }
    // In the lane, behind the events received before the loss; nothing of
    // this connection is received after it.
    if (hook) events_.PostLast([hook, h = handle()] { hook(h); });
}

void Device::OnClosed() {
    pending_.Close();
    {
        std::lock_guard<std::mutex> lock(hookMutex_);
        closed_ = true;
    }
    ReportDisconnect();
}

int32_t Device::SendAndReceive(IdentityCounter& identities, uint32_t cmd, const void* payload,
                               uint32_t length, void* reply, uint32_t replySize,
                               const ExchangeSecrets& secrets) {
    OutgoingRequest request(kExchange);
    if (int32_t status = request.Build(type(), identities, cmd, payload, length, secrets.request))
        return status;
    const MessageHead& head = request.head();

    std::shared_ptr<PendingReplies::Waiter> waiter;
    if (tcpClient_ && !tcpClient_->Ended()) waiter = pending_.Await(head.identity, head.cmd);
    if (!waiter) {
        EXCHANGE_LOG(kLogError, "Socket not connected");
        return ERR_SOCKET_NOT_CONNECTED;
    }
    const int64_t ticket = tcpClient_->Post(request.data(), request.size());
    if (ticket < 0) {
        pending_.Cancel(waiter);
        EXCHANGE_LOG(kLogError, "Send payload error");
        return ERR_REQUEST_SEND;
    }

    std::vector<uint8_t> message;
    const auto undelivered = [this, ticket] { return tcpClient_->Undelivered(ticket); };
    switch (pending_.Wait(waiter, std::chrono::milliseconds(timeoutMs()), undelivered, &message)) {
        case PendingReplies::Outcome::Reply:
            return DecodeReply(head.cmd, message, reply, replySize, Logger::Instance().Enabled(kLogDebug),
                               secrets.reply);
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

void Device::Send(IdentityCounter& identities, uint32_t cmd, const void* payload, uint32_t length,
                  const SecretList& secrets) {
    OutgoingRequest request(kOneWay);
    if (request.Build(type(), identities, cmd, payload, length, secrets) == 0 && tcpClient_)
        tcpClient_->Post(request.data(), request.size());
}

void Device::SendHeartbeat() {
    const HeartbeatRequest beat{sizeof beat, {}};
    Send(kHeartbeat, beat);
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
        heartbeat_.Answered();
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
    EventMessage event{cmd, std::vector<uint8_t>(area, area + plain)};
    std::weak_ptr<Device> weak = weak_from_this();
    events_.Post(
        [weak, event = std::move(event)]() mutable {
            if (std::shared_ptr<Device> self = weak.lock()) self->OnEvent(std::move(event));
        },
        handle(), plain);
}

}  // namespace tsl
