// The bytes of plain payloads that must never reach the log. Each record
// says where its passwords are, or that it holds none, next to the rows that
// carry it, so that a record added with a password is masked without
// anything here changing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tsl {

struct SecretField {
    uint32_t offset;  // into the record
    uint32_t width;
};

template <class Record>
constexpr bool kSecretsDeclared = false;

// Each record a row carries says which of its fields are secret, or that it
// has none, beside the rows that carry it: a record that says neither does
// not build, so a password added to a record is never logged because nobody
// remembered it.
template <class Record>
struct SecretsOf {
    static_assert(kSecretsDeclared<Record>,
                  "a record a row carries declares its secret fields (SecretsOf) or that it has none "
                  "(TSL_NO_SECRETS)");
};

struct NoSecrets {
    static constexpr std::array<SecretField, 0> fields{};
};

}  // namespace tsl

// Said inside namespace tsl, as a specialization of SecretsOf is.
#define TSL_NO_SECRETS(Record) \
    template <>                \
    struct SecretsOf<Record> : NoSecrets {}

namespace tsl {

// The secrets of N records laid one after the other from `first`, `stride`
// bytes apart: a list of records each of which holds `inner`.
template <size_t N, size_t M>
constexpr std::array<SecretField, N * M> RepeatedSecrets(uint32_t first, uint32_t stride,
                                                         const std::array<SecretField, M>& inner) {
    std::array<SecretField, N * M> fields{};
    for (size_t i = 0; i < N; ++i)
        for (size_t j = 0; j < M; ++j)
            fields[i * M + j] = {static_cast<uint32_t>(first + i * stride + inner[j].offset), inner[j].width};
    return fields;
}

// The secrets of one side of an exchange, where its record starts in the
// plain payload (a reply's record follows its 4-byte result code).
struct SecretList {
    const SecretField* fields;
    size_t count;
    uint32_t start;

    template <size_t N>
    static constexpr SecretList Of(const std::array<SecretField, N>& fields, uint32_t start) {
        return {fields.data(), N, start};
    }
    bool empty() const { return count == 0; }
};

struct ExchangeSecrets {
    SecretList request;
    SecretList reply;
};

// Overwrites the secret bytes of a plain payload with '*'; its enciphered
// form is kept out of the log too (the cipher key is in the library, so the
// cipher text would give the password away).
void MaskSecrets(const SecretList& secrets, uint8_t* payload, uint32_t length);

}  // namespace tsl
