// One connection to one device: receive dispatch, heartbeat and the
// request exchange every family operation goes through.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "Base/CallbackSlot.h"
#include "Base/MessageHead.h"
#include "Base/PendingReplies.h"
#include "Base/Request.h"
#include "Base/RowExchange.h"
#include "TslDefs.h"
#include "TslDev.h"

namespace tsl {

class TcpClient;

// A pushed message, deciphered.
struct EventMessage {
    uint32_t cmd = 0;
    std::vector<uint8_t> payload;
};

constexpr size_t kEventAreaSize = 1024;
constexpr int32_t kMaxQueuedEvents = 1024;

class Device : public std::enable_shared_from_this<Device>, public RowExchange<CommonFamily, Device> {
  public:
    using HandleCallback = std::function<void(int)>;

    Device(const char* ip, uint32_t port);
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Family classes override this; it runs on a pool worker.
    virtual void OnEvent(EventMessage message);

    int32_t Connect();
    // Login exchange (1001); on success starts the heartbeat.
    int32_t Login(const char* user, const char* password, Np_LoginInfo* loginInfo);
    int32_t Logout();

    // The common rows; a family's device takes its own besides.
    using RowExchange<CommonFamily, Device>::Perform;

    // Event subscription: 1036 with mode 1 (basic) or 2 (full); 1037 ends it.
    int32_t Subscribe(uint8_t mode);
    int32_t Unsubscribe();

    uint32_t type() const { return type_.load(); }
    void setType(uint32_t type) { type_ = type; }
    int32_t handle() const { return handle_.load(); }
    void setHandle(int32_t handle) { handle_ = handle; }
    int32_t timeoutMs() const { return timeoutMs_.load(); }
    void setTimeoutMs(int32_t ms);
    uint64_t context() const { return context_.load(); }
    void setContext(uint64_t context) { context_ = context; }
    const std::string& ip() const { return ip_; }
    uint32_t port() const { return port_; }
    std::string localIp() const;
    std::string localMac() const;

    // The table's hook for a lost connection. Installing it on a device
    // whose connection has already ended reports the loss at once.
    void SetDisconnectHook(HandleCallback hook);
    // False once the device's removal is claimed: the callback has then been
    // read for the last time, and one stored now would never be called.
    bool SetDisconnectCallback(HandleCallback callback);
    HandleCallback disconnectCallback() const;

    // Exactly one path reports and removes a lost device. Reboot, Format and
    // Restore announce themselves before their request, so that a device
    // closing right after its reply is reported by the export, on the
    // caller's thread, and not also by the disconnect task.
    void BeginOwnRemoval();
    // The export's request failed: true when a disconnect arrived meanwhile
    // and must now be handled by the disconnect task after all.
    bool EndOwnRemoval();
    // The export succeeded: true unless the removal was already claimed.
    bool ClaimRemoval();
    // The disconnect task: true when it is the one to report and remove.
    bool ClaimDisconnect();
    // Every call into the caller's code (events, disconnect, asynchronous
    // progress) passes here. Once Cleanup has let the device go none starts
    // any more, and CloseCallbacks returns only when those in progress have
    // ended, so nothing reaches the caller afterwards.
    template <class F>
    bool CallBack(F&& call) {
        return callbacks_.Pass(std::forward<F>(call));
    }
    void CloseCallbacks() { callbacks_.Close(); }

    // Events are delivered only while the device table holds the device.
    void setRegistered(bool registered) { registered_ = registered; }
    bool registered() const { return registered_.load(); }

    // File transfers; progress goes to `progress` (> 0 progress, 0 done,
    // < 0 the failure, which is also returned).
    using Progress = std::function<void(int handle, int value)>;
    int32_t StartUpgrade(const char* path, const Progress& progress);
    int32_t ExportConfigFile(const char* path, const Progress& progress);
    int32_t ImportConfigFile(const char* path, const Progress& progress);

    std::atomic<bool> upgradeStop{true};
    std::atomic<bool> exportStop{false};
    std::atomic<bool> importStop{false};

  protected:
    // Bytes of firmware per upgrade message: the family's.
    virtual uint32_t upgradeChunkSize() const { return 1024; }

    // Stops the heartbeat and joins the device's threads; family destructors
    // call it first so that no callback of theirs runs while they tear down.
    void Shutdown();

  private:
    template <class, class>
    friend class RowExchange;

    // Builds the payload the row's shape asks for: `in` for Whole, `key` for
    // Key8/Key16, the first bytes of `out` for RecordKey*.
    template <class F, class Req, class Rep, Payload P>
    int32_t Exchange(const Row<F, Req, Rep, P>& row, const void* in, uint32_t key, void* out) {
        using R = Row<F, Req, Rep, P>;
        constexpr uint32_t length = R::requestSize;
        if constexpr (P == Payload::None || P == Payload::Whole) {
            return Call(F::identities, row.cmd(), in, length, out, R::replySize, R::secrets());
        } else {
            uint8_t payload[length] = {};
            if constexpr (P == Payload::RecordKey8 || P == Payload::RecordKey16) {
                if (!out) return ERR_SDK_UNKNOWN;
                std::memcpy(payload, out, P == Payload::RecordKey8 ? 1 : 2);
            } else if constexpr (P == Payload::Key8) {
                payload[0] = static_cast<uint8_t>(key);
            } else if constexpr (P == Payload::Key16) {
                const uint16_t k = static_cast<uint16_t>(key);
                std::memcpy(payload, &k, sizeof k);
            }
            return Call(F::identities, row.cmd(), payload, length, out, R::replySize, R::secrets());
        }
    }
    template <class F, Payload P>
    int32_t ExchangeBytes(const Row<F, Bytes, None, P>& row, const uint8_t* data, uint32_t length) {
        return Call(F::identities, row.cmd(), data, length, nullptr, 0, Row<F, Bytes, None, P>::secrets());
    }
    // Builds one request in its own buffer (head with this device's type and
    // the module's next identity, then `length` payload bytes) and exchanges it.
    int32_t Call(IdentityCounter& identities, uint32_t cmd, const void* payload, uint32_t length, void* reply,
                 uint32_t replySize, const ExchangeSecrets& secrets);
    // Exchanges a request built in `request` (head then plain payload, at
    // least kRequestBufferSize bytes). replySize 0: status only. A null
    // `reply` with a record size succeeds without a length check. On a
    // connection that has ended, or ends while it waits, it fails at once
    // with ERR_SOCKET_NOT_CONNECTED. The log masks what `secrets` name.
    int32_t SendAndReceive(uint8_t* request, void* reply, uint32_t replySize, const ExchangeSecrets& secrets);
    // One-way: enciphers and sends, reports nothing.
    void Send(uint8_t* request);

    void OnReceive(const std::vector<uint8_t>& message);
    // The connection ended: every waiting request fails at once.
    void OnClosed();
    // A write failed: every waiter checks whether its request went out.
    void OnDropped();
    void HeartbeatLoop();
    void DeliverEvent(uint32_t cmd, const uint8_t* text, uint32_t length);

    CallGate callbacks_;
    mutable std::mutex callbackMutex_;
    HandleCallback disconnectHook_;
    HandleCallback disconnectCallback_;
    bool closed_ = false;

    std::atomic<uint32_t> type_{0};
    std::atomic<uint64_t> context_{0};
    std::atomic<int32_t> handle_{0};
    std::atomic<uint64_t> missedHeartbeats_{0};
    std::atomic<int32_t> timeoutMs_{5000};
    std::atomic<bool> running_{false};
    std::mutex removalMutex_;
    bool removalClaimed_ = false;
    int ownRemovals_ = 0;
    bool disconnectDeferred_ = false;
    std::atomic<bool> registered_{false};

    std::mutex heartbeatMutex_;
    std::condition_variable heartbeatWake_;
    bool heartbeatRetime_ = false;
    std::thread heartbeatThread_;

    const std::string ip_;
    const uint32_t port_;
    mutable std::mutex addressMutex_;
    std::string localIp_;
    std::string localMac_;

    PendingReplies pending_;

    // Events queued on the pool but not yet run, shared with the tasks so
    // that a task outliving its device can still count itself out.
    struct EventQueue {
        std::atomic<int32_t> pending{0};
        std::atomic<bool> overflowReported{false};
    };
    std::shared_ptr<EventQueue> events_;

    // Last member: destroyed first, so the receive thread has ended before
    // anything it reads goes away.
    std::unique_ptr<TcpClient> tcpClient_;
};

}  // namespace tsl
