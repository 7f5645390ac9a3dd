// How a request is described: a row names the command, the module whose
// identities it takes and how its payload is built, and its type names the
// records on both sides, so the device's exchange takes those records and no
// others. Every size comes from a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Base/MessageHead.h"

namespace tsl {

// No record on this side of the exchange.
struct None {};
// Bytes whose count varies from message to message.
struct Bytes {};
// A key the caller gives as a number; it travels in front of zero bytes.
template <class K>
struct Key {};
// A text the device fills; the caller's buffer holds N characters.
template <size_t N>
struct Chars {
    char text[N];
};

enum class Payload : uint8_t {
    None,         // length 0
    Whole,        // the caller's record
    Zero,         // a zero reply record
    Key8,         // kKeyPayloadSize zero bytes but an 8-bit key at 0
    Key16,        // kKeyPayloadSize zero bytes but a 16-bit key at 0-1
    RecordKey8,   // like Key8, the key is the first byte of the reply record
    RecordKey16,  // like Key16, the key is the first two bytes of the reply record
    Bytes,        // the caller's bytes, as many as it says
};

constexpr uint32_t kKeyPayloadSize = 32;

template <class T>
constexpr uint32_t RecordSize() {
    if constexpr (std::is_same_v<T, None>)
        return 0;
    else
        return static_cast<uint32_t>(sizeof(T));
}

// Made only by the builders below, so that its shape always fits its records.
template <class Req, class Rep>
class Row {
  public:
    IdentityModule module;
    uint32_t cmd;
    Payload payload;

    static constexpr uint32_t replySize = RecordSize<Rep>();
    // Bytes of payload; a Bytes row's count is the caller's.
    constexpr uint32_t requestSize() const {
        switch (payload) {
            case Payload::Whole:
                return RecordSize<Req>();
            case Payload::Zero:
                return replySize;
            case Payload::Key8:
            case Payload::Key16:
            case Payload::RecordKey8:
            case Payload::RecordKey16:
                return kKeyPayloadSize;
            case Payload::None:
            case Payload::Bytes:
                break;
        }
        return 0;
    }

  private:
    friend struct Rows;
    constexpr Row(IdentityModule m, uint32_t c, Payload p) : module(m), cmd(c), payload(p) {}
};

// The builders of one module's rows: the families' and the common
// operations' alike.
struct Rows {
    IdentityModule module;

    // No payload, status reply.
    constexpr Row<None, None> Bare(uint32_t cmd) const { return {module, cmd, Payload::None}; }
    // The caller's record, status reply.
    template <class Req>
    constexpr Row<Req, None> Write(uint32_t cmd) const {
        return {module, cmd, Payload::Whole};
    }
    // No payload, a record back.
    template <class Rep>
    constexpr Row<None, Rep> Read(uint32_t cmd) const {
        return {module, cmd, Payload::None};
    }
    // A zero record of the reply's size, a record back.
    template <class Rep>
    constexpr Row<None, Rep> ZeroRead(uint32_t cmd) const {
        return {module, cmd, Payload::Zero};
    }
    // Keyed by the first byte (or two) of the caller's record, which the
    // reply overwrites.
    template <class Rep>
    constexpr Row<None, Rep> KeyedRead(uint32_t cmd) const {
        return {module, cmd, Payload::RecordKey8};
    }
    template <class Rep>
    constexpr Row<None, Rep> KeyedRead16(uint32_t cmd) const {
        return {module, cmd, Payload::RecordKey16};
    }
    // A key of the caller's, status reply.
    constexpr Row<Key<uint8_t>, None> Indexed(uint32_t cmd) const { return {module, cmd, Payload::Key8}; }
    constexpr Row<Key<uint16_t>, None> Indexed16(uint32_t cmd) const { return {module, cmd, Payload::Key16}; }
    // The caller's query record, a record back.
    template <class Req, class Rep>
    constexpr Row<Req, Rep> Query(uint32_t cmd) const {
        return {module, cmd, Payload::Whole};
    }
    // The caller's bytes, status reply.
    constexpr Row<Bytes, None> Stream(uint32_t cmd) const { return {module, cmd, Payload::Bytes}; }
};

constexpr Rows kCommonRows{IdentityModule::Common};

}  // namespace tsl
