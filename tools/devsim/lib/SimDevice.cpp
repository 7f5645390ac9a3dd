/*
 * Answers the requests of one simulated device from a shared State that holds its identity, its
 * keyed record store, its handlers, its table rules and its injected faults. The constructor
 * installs the login, heartbeat and password handlers, then the common and transfer commands, and
 * finally the family's own rules. Respond takes a snapshot of what applies to a command under the
 * state mutex and builds the reply outside it. A handler has priority over a rule; a command with
 * neither gets an invalid-command status. A fault then reshapes, delays or withholds the message,
 * and a successful subscribe or unsubscribe is reported back to the server. Every accessor locks
 * the same mutex, so a test can change the device while connections are being served.
 */
#include <algorithm>
#include <cstring>
#include <utility>

#include "AccCommands.h"
#include "DevSim.h"
#include "FprCommands.h"
#include "FsuCommands.h"
#include "IoTCommands.h"
#include "NtpCommands.h"
#include "SimState.h"
#include "UitCommands.h"

namespace devsim {

namespace {

constexpr uint32_t kLogin = 1001;
constexpr uint32_t kSetPassword = 1003;
constexpr uint32_t kHeartbeat = 1007;
constexpr uint32_t kSubscribe = 1036;
constexpr uint32_t kUnsubscribe = 1037;
// A subscribe request whose first payload byte equals this asks for the full mode; any other byte,
// or an empty payload, gives the basic mode.
constexpr uint8_t kFullMode = 2;
// The login answer body is this many zero bytes until SetLoginInfo replaces it.
constexpr size_t kLoginInfoSize = 128;
// One byte over what a receiver with a 1 MiB message buffer accepts.
constexpr int64_t kDefaultOversize = (1 << 20) - static_cast<int64_t>(kHeadSize) + 1;
// Claimed lengths above this send the head alone, with no body bytes.
constexpr int64_t kMaxOversizeBody = 4 << 20;

// A NUL-terminated text in a fixed field; a field without NUL is read whole.
std::string TextField(const Bytes& payload, size_t offset, size_t width) {
    // An offset at or past the end gives an empty string, not an error.
    if (payload.size() <= offset) return {};
    // The width is clipped to what the payload holds, so strnlen never reads past its end.
    width = std::min(width, payload.size() - offset);
    const char* p = reinterpret_cast<const char*>(payload.data() + offset);
    return std::string(p, strnlen(p, width));
}

// The key is always `width` bytes long, and bytes beyond the payload are zero: a 1-byte payload
// {5} with offset 0 and width 2 gives {5, 0}. Width 0 gives an empty key, so every request then
// shares one entry.
Bytes KeyOf(const Bytes& payload, uint32_t offset, uint32_t width) {
    Bytes key(width, 0);
    for (uint32_t i = 0; i < width; ++i)
        if (size_t(offset) + i < payload.size()) key[i] = payload[offset + i];
    return key;
}

}  // namespace

// The 4-byte result code comes first, then the record; with the default empty record the answer is
// exactly 4 bytes.
Bytes StatusPayload(int32_t code, const Bytes& record) {
    Bytes out(4 + record.size());
    PutU32(out.data(), static_cast<uint32_t>(code));
    std::copy(record.begin(), record.end(), out.begin() + 4);
    return out;
}

SimDevice::SimDevice(uint32_t type, std::string user, std::string password)
    : state_(std::make_shared<State>()) {
    state_->type = type;
    state_->user = std::move(user);
    state_->password = std::move(password);
    state_->loginInfo.assign(kLoginInfoSize, 0);

    State* s = state_.get();  // handlers live in the state they point to
    // The user name is read from bytes 0..15 and the password from 16..31. A wrong device type is
    // reported before the credentials are looked at, and a payload shorter than 32 bytes is
    // refused even when the names match.
    SetHandler(kLogin, [s](const Request& r) -> std::optional<Bytes> {
        std::string user = TextField(r.plain, 0, 16);
        std::string password = TextField(r.plain, 16, 16);
        std::lock_guard<std::mutex> lock(s->mutex);
        if (r.head.type != s->type) return StatusPayload(kResultTypeMismatch);
        if (r.plain.size() < 32 || user != s->user || password != s->password)
            return StatusPayload(kResultBadCredentials);
        return StatusPayload(0, s->loginInfo);
    });
    SetHandler(kHeartbeat, [s](const Request&) -> std::optional<Bytes> {
        // No payload means Respond sends nothing, which lets a test simulate a device that has
        // stopped answering heartbeats.
        if (!s->answerHeartbeat.load()) return std::nullopt;
        return StatusPayload(0);
    });
    SetHandler(kSetPassword, [s](const Request& r) -> std::optional<Bytes> {
        // The new password is taken from the first 32 bytes without checking the old one, and it
        // governs every later login.
        std::string password = TextField(r.plain, 0, 32);
        std::lock_guard<std::mutex> lock(s->mutex);
        s->password = std::move(password);
        return StatusPayload(0);
    });
    // Family rules come last: SetRule drops any handler under the same command, so a family can
    // replace a common command.
    AddCommonCommands(*this);
    AddTransferHandlers(*this);
    // The runtime type selects the compile-time FamilyCommands specialisation whose Add installs
    // that family's rules and event source.
    tsl::WithFamily(type, [this](auto family) { FamilyCommands<decltype(family)::value>::Add(*this); });
}

SimDevice::~SimDevice() = default;

uint32_t SimDevice::Type() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->type;
}

// The type is stamped into every answer head and checked by login, while the rules installed by
// the constructor stay as they are.
void SimDevice::SetType(uint32_t type) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->type = type;
}

void SimDevice::SetCredentials(std::string user, std::string password) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->user = std::move(user);
    state_->password = std::move(password);
}

std::string SimDevice::User() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->user;
}

std::string SimDevice::Password() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->password;
}

void SimDevice::SetLoginInfo(const Bytes& record) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->loginInfo = record;
}

// The handler is erased because Respond would otherwise prefer it over the new rule.
void SimDevice::SetRule(uint32_t cmd, CommandRule rule) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->handlers.erase(cmd);
    state_->rules[cmd] = std::move(rule);
}

void SimDevice::SetHandler(uint32_t cmd, Handler handler) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // An empty handler removes the entry, so a rule stored under the same command applies again.
    if (handler)
        state_->handlers[cmd] = std::move(handler);
    else
        state_->handlers.erase(cmd);
}

// Command 0 is the catch-all fault, used for any command without its own fault except login and
// heartbeat.
void SimDevice::SetFault(uint32_t cmd, Fault fault) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->faults[cmd] = fault;
}

void SimDevice::ClearFault(uint32_t cmd) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->faults.erase(cmd);
}

void SimDevice::ClearFaults() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->faults.clear();
}

void SimDevice::SetAnswerHeartbeat(bool answer) {
    // Atomic, so it needs no lock; the heartbeat handler reads it without taking the mutex.
    state_->answerHeartbeat.store(answer);
}

void SimDevice::PutRecord(const std::string& group, const Bytes& key, const Bytes& record) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->store[group][key] = record;
}

std::vector<Bytes> SimDevice::Keys(const std::string& group) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::vector<Bytes> keys;
    auto g = state_->store.find(group);
    if (g != state_->store.end())
        for (const auto& entry : g->second) keys.push_back(entry.first);
    return keys;
}

// The new key is derived from the entry count before insertion; a full group returns false, and a
// key that already exists is overwritten without growing the group.
bool SimDevice::AppendRecord(const std::string& group, const std::function<Bytes(size_t)>& keyOf,
                             const Bytes& record, size_t limit) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto& entries = state_->store[group];
    if (entries.size() >= limit) return false;
    entries[keyOf(entries.size())] = record;
    return true;
}

std::optional<CommandRule> SimDevice::RuleOf(uint32_t cmd) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto r = state_->rules.find(cmd);
    if (r == state_->rules.end()) return std::nullopt;
    return r->second;
}

void SimDevice::SetObserver(Observer observer) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->observer = std::move(observer);
}

void SimDevice::SetLiveEvents(LiveEvents live) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->live = live;
}

LiveEvents SimDevice::Live() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->live;
}

void SimDevice::SetEventSource(EventSource source) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->source = std::move(source);
}

EventSource SimDevice::Source() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->source;
}

std::vector<Pushed> SimDevice::NextPushes(int mode) const {
    EventSource source;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // A silent device returns nothing and does not advance its source's step count.
        if (state_->live.silent) return {};
        source = state_->source;
    }
    // Called without the lock: a source reads the store through the device.
    return source ? source(mode) : std::vector<Pushed>{};
}

// Returns a copy, so the caller may keep it after the lock is released.
std::optional<Bytes> SimDevice::GetRecord(const std::string& group, const Bytes& key) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto g = state_->store.find(group);
    if (g == state_->store.end()) return std::nullopt;
    auto e = g->second.find(key);
    if (e == g->second.end()) return std::nullopt;
    return e->second;
}

namespace {

// The key is read from the request payload before the lock is taken. Record answers with the
// stored record, or, when nothing is stored under that key, a zero record with the key echoed at
// keyOffset. With replySize 64, keyOffset 0, width 1 and request {5} on an empty group, the answer
// is code 0 plus 64 bytes whose first byte is 5. Every other kind answers only status 0.
Bytes ApplyRule(SimDevice::State& s, const CommandRule& rule, const Bytes& plain) {
    Bytes key = KeyOf(plain, rule.keyOffset, rule.keyWidth);
    std::lock_guard<std::mutex> lock(s.mutex);
    switch (rule.kind) {
        case CommandRule::Status:
            break;
        case CommandRule::Record: {
            auto& group = s.store[rule.group];
            auto e = group.find(key);
            Bytes record;
            if (e != group.end()) {
                record = e->second;
            } else {
                record.assign(rule.replySize, 0);
                for (size_t i = 0; i < key.size() && rule.keyOffset + i < record.size(); ++i)
                    record[rule.keyOffset + i] = key[i];
            }
            // Stored records are cut or zero-padded to replySize, so the answer length never
            // depends on what was stored.
            record.resize(rule.replySize, 0);
            return StatusPayload(0, record);
        }
        case CommandRule::Store:
            // The whole request payload is stored, key included, whatever its length.
            s.store[rule.group][key] = plain;
            break;
        case CommandRule::Erase: {
            auto g = s.store.find(rule.group);
            // Erasing a missing key or group is not an error.
            if (g != s.store.end()) g->second.erase(key);
            break;
        }
        case CommandRule::EraseAll:
            s.store.erase(rule.group);
            break;
    }
    return StatusPayload(0);
}

}  // namespace

// Takes the handler or rule, the fault and the observer under a single lock, then produces the
// payload outside it, then applies the fault. The head carries the device's type together with the
// request's command and identity.
Answer SimDevice::Respond(const Request& request) {
    State& s = *state_;
    const uint32_t cmd = request.head.cmd;
    Handler handler;
    std::optional<CommandRule> rule;
    std::optional<Fault> fault;
    Observer observer;
    Head head;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        head.type = s.type;
        observer = s.observer;
        if (auto h = s.handlers.find(cmd); h != s.handlers.end())
            handler = h->second;
        else if (auto r = s.rules.find(cmd); r != s.rules.end())
            rule = r->second;
        auto f = s.faults.find(cmd);
        // Login and heartbeat never take the catch-all fault, so a blanket fault does not stop a
        // client from logging in or staying connected.
        if (f == s.faults.end() && cmd != kLogin && cmd != kHeartbeat) f = s.faults.find(0);
        if (f != s.faults.end()) {
            fault = f->second;
            // A one-shot fault is used up here, even when the reply later turns out to be
            // withheld.
            if (f->second.once) s.faults.erase(f);
        }
    }

    // Stays empty when a handler chooses not to answer.
    std::optional<Bytes> plain;
    bool closeAfter = false;
    if (handler) {
        plain = handler(request);
    } else if (rule) {
        plain = ApplyRule(s, *rule, request.plain);
        closeAfter = rule->closeAfterReply;
    } else {
        plain = StatusPayload(kResultInvalidCommand);
    }

    Answer answer;
    answer.close = closeAfter;
    head.cmd = cmd;
    head.identity = request.head.identity;
    Fault f = fault.value_or(Fault{});
    answer.delay = f.delay;
    answer.fragmented = f.fragmented;
    // CloseInstead closes without a reply; CloseAfterReply with nothing to reply just closes.
    if (f.kind == Fault::CloseInstead || (!plain && f.kind == Fault::CloseAfterReply)) {
        answer.close = true;
        return answer;
    }
    // A silent answer, or one with no payload, has no bytes, and the observer only ever sees a
    // payload before any fault alters it.
    if (!plain || f.kind == Fault::Silent) return answer;
    if (observer) observer(request, *plain);

    switch (f.kind) {
        case Fault::WrongCommand:
            // A value of 0 gives the next command number, cmd + 1.
            head.cmd = f.value != 0 ? static_cast<uint32_t>(f.value) : cmd + 1;
            break;
        case Fault::ResultCode:
            // Replaces the whole payload with a bare status code.
            plain = StatusPayload(static_cast<int32_t>(static_cast<uint32_t>(f.value)));
            break;
        case Fault::ResultWithBody:
            // Keeps the body and overwrites only the code, padding a shorter payload to 4 bytes
            // first.
            if (plain->size() < 4) plain->resize(4, 0);
            PutU32(plain->data(), static_cast<uint32_t>(f.value));
            break;
        case Fault::SizeDelta:
            // With an 8-byte payload, value -3 gives 5 bytes and value -20 gives 0 bytes; positive
            // values append zeros.
            plain->resize(static_cast<size_t>(std::max<int64_t>(0, int64_t(plain->size()) + f.value)), 0);
            break;
        case Fault::ShortPayload:
            // Leaves 0 to 3 bytes, always too short to hold a status code.
            plain->resize(static_cast<size_t>(std::clamp<int64_t>(f.value, 0, 3)), 0);
            break;
        case Fault::WrongIdentity:
            head.identity += static_cast<uint32_t>(f.value != 0 ? f.value : 1);
            break;
        case Fault::CloseAfterReply:
            answer.close = true;
            break;
        default:
            break;
    }

    // The head claims the fault's length (or the default) while the body is filler 'A' bytes
    // instead of the payload.
    if (f.kind == Fault::Oversized) {
        int64_t claimed = f.value > 0 ? f.value : kDefaultOversize;
        head.length = static_cast<uint32_t>(claimed);
        size_t body = claimed <= kMaxOversizeBody ? static_cast<size_t>(claimed) : 0;
        answer.bytes.assign(kHeadSize + body, 'A');
        PutHead(answer.bytes.data(), head);
        return answer;
    }

    answer.bytes = BuildMessage(head, *plain);
    // A subscription changes only with an answer the client can take as success.
    if (plain->size() >= 4 && GetU32(plain->data()) == 0 && head.cmd == cmd && f.kind == Fault::None) {
        if (cmd == kSubscribe)
            answer.subscription = !request.plain.empty() && request.plain[0] == kFullMode ? 2 : 1;
        else if (cmd == kUnsubscribe)
            answer.subscription = 0;
    }
    // The first body byte becomes '*', a character outside the base64 alphabet; an empty body is
    // first padded to four 'A' bytes, with the head length set to 4, so that there is a byte to
    // spoil.
    if (f.kind == Fault::BadBase64) {
        if (answer.bytes.size() == kHeadSize) {
            answer.bytes.resize(kHeadSize + 4, 'A');
            head.length = 4;
            PutHead(answer.bytes.data(), head);
        }
        answer.bytes[kHeadSize] = '*';
    }
    if (f.kind == Fault::Duplicate) {
        // The same message is sent twice back to back in one answer.
        Bytes once = answer.bytes;
        answer.bytes.insert(answer.bytes.end(), once.begin(), once.end());
    }
    return answer;
}

}  // namespace devsim
