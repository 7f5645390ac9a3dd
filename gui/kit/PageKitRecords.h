// Page kit: values in the byte-packed records the SDK takes and gives.
// Records are packed: a pointer to a packed member of a wider type must never
// be formed, so fields are reached as bytes at their offset, and values are
// copied in and out through memcpy.
#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstring>
#include <type_traits>

// The bytes of a record field, for the helpers that take raw field memory.
#define KIT_FIELD(record, member) \
    (reinterpret_cast<unsigned char*>(&(record)) + offsetof(std::decay_t<decltype(record)>, member))
#define KIT_CFIELD(record, member) \
    (reinterpret_cast<const unsigned char*>(&(record)) + offsetof(std::decay_t<decltype(record)>, member))

namespace kit {

// Little-endian values at any offset of a record, through memcpy.
template <class T>
T load(const void* field) {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    T value;
    std::memcpy(&value, field, sizeof value);
    return value;
}
template <class T>
void store(void* field, T value) {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    std::memcpy(field, &value, sizeof value);
}
inline float loadFloat(const void* field) {
    return load<float>(field);
}
inline void storeFloat(void* field, float value) {
    store<float>(field, value);
}

// A count read from a device, never past what the record holds.
inline size_t clampCount(qint64 count, size_t capacity) {
    if (count < 0) return 0;
    return static_cast<size_t>(count) > capacity ? capacity : static_cast<size_t>(count);
}

}  // namespace kit
