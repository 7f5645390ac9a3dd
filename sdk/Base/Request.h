// How a request is described: a row is of one family and names the command;
// its type names the records on both sides and how its payload is built, so
// that the device's exchange takes those records and no others, and a device
// takes only its own family's rows and the common ones. Every size comes from
// a record, every secret from the record that holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Base/Credentials.h"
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

// The shapes of a row's sides that are not records hold nothing secret.
template <>
struct SecretsOf<None> : NoSecrets {};
template <>
struct SecretsOf<Bytes> : NoSecrets {};
template <class K>
struct SecretsOf<Key<K>> : NoSecrets {};
template <size_t N>
struct SecretsOf<Chars<N>> : NoSecrets {};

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
// A reply's record follows its result code.
constexpr uint32_t kResultCodeSize = 4;

template <class T>
constexpr uint32_t RecordSize() {
    if constexpr (std::is_same_v<T, None>)
        return 0;
    else
        return static_cast<uint32_t>(sizeof(T));
}

// The operations every family answers: their rows go to any device.
struct CommonFamily {
    static inline IdentityCounter identities;
};

// A family: the type code every head of its devices carries, and its own
// counter of identities. Each family's tag derives from this.
template <uint32_t Type>
struct FamilyTag {
    static constexpr uint32_t kType = Type;
    static inline IdentityCounter identities;
};

// The families numbered after the first three carry their type code in the
// high half of every command.
template <class F>
constexpr uint32_t TypedCommand(uint32_t n) {
    return (F::kType << 16) + n;
}

template <class F>
struct Rows;

// A row's command, known when the row is made: one the reply path would take
// for a pushed event would leave its request waiting for a reply that never
// comes, so such a row does not build. Typed commands are held to it too,
// since their type code moves the hundreds digit.
template <uint32_t N>
struct Command {
    static_assert(!IsPushed(N),
                  "the hundreds digit of this command is 8: its reply would be taken for a pushed event and "
                  "its request would never be answered");
};
template <uint32_t N>
inline constexpr Command<N> Cmd{};

// Made only by the builders below, so that its shape always fits its
// records; nothing about it changes once made.
template <class F, class Req, class Rep, Payload P>
class Row {
  public:
    using Family = F;
    using Request = Req;
    using Reply = Rep;
    static constexpr uint32_t replySize = RecordSize<Rep>();
    // Bytes of payload; a Bytes row's count is the caller's.
    static constexpr uint32_t requestSize = [] {
        if constexpr (P == Payload::Whole)
            return RecordSize<Req>();
        else if constexpr (P == Payload::Zero)
            return replySize;
        else if constexpr (P == Payload::None || P == Payload::Bytes)
            return uint32_t{0};
        else
            return kKeyPayloadSize;
    }();
    static constexpr auto requestSecrets = SecretsOf<Req>::fields;
    static constexpr auto replySecrets = SecretsOf<Rep>::fields;

    constexpr uint32_t cmd() const { return cmd_; }
    static constexpr ExchangeSecrets secrets() {
        return {SecretList::Of(requestSecrets, 0), SecretList::Of(replySecrets, kResultCodeSize)};
    }

  private:
    friend struct Rows<F>;
    constexpr explicit Row(uint32_t cmd) : cmd_(cmd) {}
    const uint32_t cmd_;
};

// The builders of one family's rows, the common operations' alike.
template <class F>
struct Rows {
    // No payload, status reply.
    template <uint32_t N>
    constexpr Row<F, None, None, Payload::None> Bare(Command<N>) const {
        return Row<F, None, None, Payload::None>(N);
    }
    // The caller's record, status reply.
    template <class Req, uint32_t N>
    constexpr Row<F, Req, None, Payload::Whole> Write(Command<N>) const {
        return Row<F, Req, None, Payload::Whole>(N);
    }
    // No payload, a record back.
    template <class Rep, uint32_t N>
    constexpr Row<F, None, Rep, Payload::None> Read(Command<N>) const {
        return Row<F, None, Rep, Payload::None>(N);
    }
    // A zero record of the reply's size, a record back.
    template <class Rep, uint32_t N>
    constexpr Row<F, None, Rep, Payload::Zero> ZeroRead(Command<N>) const {
        return Row<F, None, Rep, Payload::Zero>(N);
    }
    // Keyed by the first byte (or two) of the caller's record, which the
    // reply overwrites.
    template <class Rep, uint32_t N>
    constexpr Row<F, None, Rep, Payload::RecordKey8> KeyedRead(Command<N>) const {
        return Row<F, None, Rep, Payload::RecordKey8>(N);
    }
    template <class Rep, uint32_t N>
    constexpr Row<F, None, Rep, Payload::RecordKey16> KeyedRead16(Command<N>) const {
        return Row<F, None, Rep, Payload::RecordKey16>(N);
    }
    // A key of the caller's, status reply.
    template <uint32_t N>
    constexpr Row<F, Key<uint8_t>, None, Payload::Key8> Indexed(Command<N>) const {
        return Row<F, Key<uint8_t>, None, Payload::Key8>(N);
    }
    template <uint32_t N>
    constexpr Row<F, Key<uint16_t>, None, Payload::Key16> Indexed16(Command<N>) const {
        return Row<F, Key<uint16_t>, None, Payload::Key16>(N);
    }
    // The caller's query record, a record back.
    template <class Req, class Rep, uint32_t N>
    constexpr Row<F, Req, Rep, Payload::Whole> Query(Command<N>) const {
        return Row<F, Req, Rep, Payload::Whole>(N);
    }
    // The caller's bytes, status reply.
    template <uint32_t N>
    constexpr Row<F, Bytes, None, Payload::Bytes> Stream(Command<N>) const {
        return Row<F, Bytes, None, Payload::Bytes>(N);
    }
};

constexpr Rows<CommonFamily> kCommonRows{};

// A key of exactly its row's width: a wider number would be cut, so any
// other type is refused, and a constant is written in the row's own type,
// where braces refuse one that does not fit (uint8_t{300} does not build).
template <class K>
class KeyOf {
  public:
    constexpr KeyOf(K key) : key_(key) {}
    template <class T, std::enable_if_t<!std::is_same_v<T, K>, int> = 0>
    KeyOf(T) = delete;
    constexpr K value() const { return key_; }

  private:
    K key_;
};

// The C interface hands a text as a bare pointer: the row's count is what
// the caller promised it holds. The one place a char* becomes a counted text.
template <class F, class Req, size_t N, Payload P>
Chars<N>* TextOf(const Row<F, Req, Chars<N>, P>&, char* text) {
    return reinterpret_cast<Chars<N>*>(text);
}

}  // namespace tsl
