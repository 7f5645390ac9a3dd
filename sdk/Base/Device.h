// One connection to one device: receive dispatch, heartbeat and the
// request exchange every family operation goes through.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "Base/CallbackSlot.h"
#include "Base/EventQueue.h"
#include "Base/Heartbeat.h"
#include "Base/MessageHead.h"
#include "Base/PendingReplies.h"
#include "Base/RemovalClaim.h"
#include "Base/Request.h"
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

class Device : public std::enable_shared_from_this<Device> {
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

    // The exchange of every request: a row with its own records and no
    // others. A reply record is written only on success and only in full; a
    // null one succeeds without a length check. On a connection that has
    // ended, or ends while it waits, it fails at once with
    // ERR_SOCKET_NOT_CONNECTED.
    int32_t Perform(const Row<None, None>& row) { return Exchange(row, nullptr, 0, nullptr); }
    template <class Req>
    int32_t Perform(const Row<Req, None>& row, const Req& in) {
        return Exchange(row, &in, 0, nullptr);
    }
    template <class Rep>
    int32_t Perform(const Row<None, Rep>& row, Rep* out) {
        return Exchange(row, nullptr, 0, out);
    }
    template <class Req, class Rep>
    int32_t Perform(const Row<Req, Rep>& row, const Req& in, Rep* out) {
        return Exchange(row, &in, 0, out);
    }
    // The row alone decides the key's width; the caller's number converts.
    template <class K>
    int32_t Perform(const Row<Key<K>, None>& row, typename std::common_type<K>::type key) {
        return Exchange(row, nullptr, key, nullptr);
    }
    // A text goes to the caller's character buffer, which holds N bytes.
    template <size_t N>
    int32_t Perform(const Row<None, Chars<N>>& row, char* out) {
        return Exchange(row, nullptr, 0, out);
    }
    template <class Req, size_t N>
    int32_t Perform(const Row<Req, Chars<N>>& row, const Req& in, char* out) {
        return Exchange(row, &in, 0, out);
    }
    int32_t Perform(const Row<Bytes, None>& row, const uint8_t* data, uint32_t length) {
        return Exchange(row.module, row.cmd, row.payload, length, data, 0, nullptr, 0);
    }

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
    void CloseCallbacks() { callbacks_.Close(); }

    // Events are delivered only while the device table holds the device.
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
    template <class Req, class Rep>
    int32_t Exchange(const Row<Req, Rep>& row, const void* in, uint32_t key, void* out) {
        return Exchange(row.module, row.cmd, row.payload, row.requestSize(), in, key, out, row.replySize);
    }
    // Builds the payload the shape asks for: `in` for Whole and Bytes, `key`
    // for Key8/Key16, the first bytes of `out` for RecordKey*.
    int32_t Exchange(IdentityModule module, uint32_t cmd, Payload payload, uint32_t length, const void* in,
                     uint32_t key, void* out, uint32_t replySize);
    // The one path of every request: builds it in a buffer of its own size
    // (head with this device's type and the module's next identity, then the
    // `length` payload bytes enciphered), logs and sends it, and waits for
    // its reply. replySize 0: status only. A null `reply` with a record size
    // succeeds without a length check. On a connection that has ended, or
    // ends while it waits, it fails at once with ERR_SOCKET_NOT_CONNECTED.
    int32_t SendAndReceive(IdentityModule module, uint32_t cmd, const void* payload, uint32_t length,
                           void* reply, uint32_t replySize);
    // One-way: built, logged and sent the same way; reports nothing.
    void Send(IdentityModule module, uint32_t cmd, const void* payload, uint32_t length);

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

    std::atomic<uint32_t> type_{0};
    std::atomic<uint64_t> context_{0};
    std::atomic<int32_t> handle_{0};
    std::atomic<int32_t> timeoutMs_{5000};
    std::atomic<bool> registered_{false};

    const std::string ip_;
    const uint32_t port_;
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
