// The fixed head in front of every message, on TCP and UDP alike.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tsl {

constexpr uint32_t kMessageMagic = 0xFFFFFFFFu;
constexpr uint16_t kMessageVersion = 0x0200;
constexpr size_t kHeadSize = 22;
constexpr size_t kLengthOffset = 18;
// No request, head and enciphered payload, is longer.
constexpr size_t kMaxRequestSize = 102400;
// The login: its reply is matched whatever identity it carries.
constexpr uint32_t kCmdLogin = 1001;
// A device pushes an event under a command whose hundreds digit is 8, and
// nothing else does: the reply path hands such a message to the events
// whatever its identity, so a request under such a command never has a reply.
constexpr bool IsPushed(uint32_t cmd) {
    return (cmd / 100) % 10 == 8;
}

#pragma pack(push, 1)
struct MessageHead {
    uint32_t magic;
    uint16_t version;
    uint32_t type;
    uint32_t cmd;
    uint32_t identity;
    uint32_t length;
};
#pragma pack(pop)

static_assert(sizeof(MessageHead) == kHeadSize, "MessageHead is 22 bytes");
static_assert(offsetof(MessageHead, version) == 4, "version offset");
static_assert(offsetof(MessageHead, type) == 6, "type offset");
static_assert(offsetof(MessageHead, cmd) == 10, "cmd offset");
static_assert(offsetof(MessageHead, identity) == 14, "identity offset");
static_assert(offsetof(MessageHead, length) == kLengthOffset, "length offset");

// The host is little-endian like the wire; reading through memcpy keeps
// unaligned heads inside byte buffers well defined.
inline MessageHead ReadHead(const void* bytes) {
    MessageHead h;
    std::memcpy(&h, bytes, sizeof h);
    return h;
}

inline void WriteHead(void* bytes, const MessageHead& h) {
    std::memcpy(bytes, &h, sizeof h);
}

inline MessageHead MakeHead(uint32_t type, uint32_t cmd, uint32_t identity, uint32_t length) {
    return MessageHead{kMessageMagic, kMessageVersion, type, cmd, identity, length};
}

// Identities are unique within one counter only: the common operations,
// discovery and each family keep their own.
class IdentityCounter {
  public:
    uint32_t Next() { return next_.fetch_add(1, std::memory_order_relaxed); }

  private:
    std::atomic<uint32_t> next_{0};
};

}  // namespace tsl
