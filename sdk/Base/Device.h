// One connection to one device: receive dispatch, heartbeat and the
// request exchange every family operation goes through.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Base/CallbackSlot.h"
#include "Base/EventQueue.h"
#include "Base/Heartbeat.h"
#include "Base/MessageHead.h"
#include "Base/PendingReplies.h"
#include "Base/RemovalClaim.h"
#include "Base/Request.h"
#include "Base/RowExchange.h"
#include "Base/Transfer.h"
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

class Device : public std::enable_shared_from_this<Device>, public RowExchange<CommonFamily, Device> {
  public:
    using HandleCallback = std::function<void(int)>;

    // `type` goes in every head; a family's device passes its own.
    Device(const char* ip, uint32_t port, uint32_t type = 0);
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

    uint32_t type() const { return type_; }
    int32_t handle() const { return handle_.load(); }
    void setHandle(int32_t handle) { handle_ = handle; }
    // How long a request waits for its reply: the heartbeat's interval too.
    int32_t timeoutMs() const { return heartbeat_.interval(); }
    void setTimeoutMs(int32_t ms) { heartbeat_.SetInterval(ms); }
    uint64_t context() const { return context_.load(); }
    void setContext(uint64_t context) { context_ = context; }
    const std::string& ip() const { return ip_; }
    uint32_t port() const { return port_; }
    std::string localIp() const;
    std::string localMac() const;

    // The table's hook for a lost connection: it runs last in the device's
    // lane, after every event received before the loss. Installing it on a
    // device whose connection has already ended reports the loss at once.
    void SetDisconnectHook(HandleCallback hook);
    // Reports the loss again, through the hook installed now: one report
    // held back by a removal of the caller's own that then failed.
    void ReportDisconnect();
    // Who reports and removes the device when it goes, with the caller's
    // disconnect callback.
    RemovalClaim& removal() { return removal_; }
    // Every call into the caller's code (events, disconnect, asynchronous
    // progress) passes here. Once Cleanup has let the device go none starts
    // any more, and CloseCallbacks returns only when those in progress have
    // ended, so nothing reaches the caller afterwards.
    template <class F>
    bool CallBack(F&& call) {
        return callbacks_.Pass(std::forward<F>(call));
    }
    void CloseCallbacks() {
        events_.Stop();
        callbacks_.Close();
    }
    // Ends the device's lane: the events still waiting are dropped, one being
    // delivered has returned (unless it is the caller's), and no report of a
    // loss comes any more.
    void StopEvents() { events_.Stop(); }

    // Whether the device table holds the device; a loss is reported only then.
    void setRegistered(bool registered) { registered_ = registered; }
    bool registered() const { return registered_.load(); }

    // What the transfers (Transfer.h) keep of a device: their stop requests,
    // and the bytes of firmware per upgrade message, the family's.
    TransferStops& transferStops() { return transferStops_; }
    virtual uint32_t upgradeChunkSize() const { return 1024; }

  protected:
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
            return SendAndReceive(F::identities, row.cmd(), in, length, out, R::replySize, R::secrets());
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
            return SendAndReceive(F::identities, row.cmd(), payload, length, out, R::replySize, R::secrets());
        }
    }
    template <class F, Payload P>
    int32_t ExchangeBytes(const Row<F, Bytes, None, P>& row, const uint8_t* data, uint32_t length) {
        return SendAndReceive(F::identities, row.cmd(), data, length, nullptr, 0,
                              Row<F, Bytes, None, P>::secrets());
    }
    // The one path of every request: builds it in a buffer of its own size
    // (head with this device's type and the next of `identities`, then the
    // `length` payload bytes enciphered), logs it with what `secrets` name
    // masked, sends it and waits for its reply. replySize 0: status only. A
    // null `reply` with a record size succeeds without a length check. On a
    // connection that has ended, or ends while it waits, it fails at once
    // with ERR_SOCKET_NOT_CONNECTED.
    int32_t SendAndReceive(IdentityCounter& identities, uint32_t cmd, const void* payload, uint32_t length,
                           void* reply, uint32_t replySize, const ExchangeSecrets& secrets);
    // One-way: built, logged and sent the same way; reports nothing.
    template <class F, class Req>
    void Send(const Row<F, Req, None, Payload::Whole>& row, const Req& in) {
        using R = Row<F, Req, None, Payload::Whole>;
        Send(F::identities, row.cmd(), &in, R::requestSize, R::secrets().request);
    }
    void Send(IdentityCounter& identities, uint32_t cmd, const void* payload, uint32_t length,
              const SecretList& secrets);

    void OnReceive(const std::vector<uint8_t>& message);
    // The connection ended: every waiting request fails at once.
    void OnClosed();
    // A write failed: every waiter checks whether its request went out.
    void OnDropped();
    void SendHeartbeat();
    void DeliverEvent(uint32_t cmd, const uint8_t* text, uint32_t length);

    CallGate callbacks_;
    mutable std::mutex hookMutex_;
    HandleCallback disconnectHook_;
    bool closed_ = false;
    RemovalClaim removal_;

    std::atomic<uint64_t> context_{0};
    std::atomic<int32_t> handle_{0};
    std::atomic<bool> registered_{false};

    const std::string ip_;
    const uint32_t port_;
    const uint32_t type_;
    mutable std::mutex addressMutex_;
    std::string localIp_;
    std::string localMac_;

    PendingReplies pending_;
    EventQueue events_;
    TransferStops transferStops_;
    Heartbeat heartbeat_;

    // Last member: destroyed first, so the receive thread has ended before
    // anything it reads goes away.
    std::unique_ptr<TcpClient> tcpClient_;
};

}  // namespace tsl
