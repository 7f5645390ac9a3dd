// The device families: the one list that the SDK, the desktop program and
// the simulator walk. A family is its entry in the enum and its type code in
// TypeCode; whatever else it is, each part of the system takes from that
// family's own traits (the SDK's family folder, the program's
// gui/families/<Family>Family.h, the simulator's family files), through code
// that walks this list, so a family without its traits does not build.
// Internal: not installed, and the SDK's interface does not change with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "TslDefs.h"

namespace tsl {

// In type-code order: a device's row in the program's tree is its place here.
enum class Family : uint8_t {
    Acc,  // access controller
    IoT,  // IoT input/output device
    Fsu,  // power and environment monitoring unit
    Ntp,  // NTP time server
    Fpr,  // fingerprint reader
    Uit,  // fire-alarm user information transmission device
};

// The type code of the login, of every head and of the high half of typed
// commands. No default: a family without its code does not build
// (-Werror=switch); 0 past the last family ends the list.
constexpr int32_t TypeCode(Family family) {
    switch (family) {
        case Family::Acc:
            return TSL_DEVICE_ACC;
        case Family::IoT:
            return TSL_DEVICE_IOT;
        case Family::Fsu:
            return TSL_DEVICE_FSU;
        case Family::Ntp:
            return TSL_DEVICE_NTP;
        case Family::Fpr:
            return TSL_DEVICE_FPR;
        case Family::Uit:
            return TSL_DEVICE_UIT;
    }
    return 0;
}

namespace families {
constexpr size_t kMaxFamilies = 0x100;  // the values of the enum

constexpr size_t Count() {
    size_t n = 0;
    while (n < kMaxFamilies && TypeCode(static_cast<Family>(n)) != 0) ++n;
    return n;
}

// Every entry has the next code: the codes and the entries cannot part.
constexpr bool CodesFollowTheEntries() {
    for (size_t n = 0; n < kMaxFamilies; ++n) {
        const int32_t code = TypeCode(static_cast<Family>(n));
        if (n < Count() ? code != TypeCode(Family{}) + static_cast<int32_t>(n) : code != 0) return false;
    }
    return true;
}
}  // namespace families

inline constexpr size_t kFamilyCount = families::Count();
static_assert(kFamilyCount > 0 && families::CodesFollowTheEntries(),
              "the families are numbered from 0 without a gap, each with the type code after the one before");

constexpr int32_t kFirstTypeCode = TypeCode(Family{});

// Its place in the list (and in the tree).
constexpr size_t PlaceOf(Family family) {
    return static_cast<size_t>(family);
}

inline constexpr std::array<Family, kFamilyCount> kFamilies = [] {
    std::array<Family, kFamilyCount> all{};
    for (size_t n = 0; n < kFamilyCount; ++n) all[n] = static_cast<Family>(n);
    return all;
}();

// The family of a type code; none for a code no family has.
constexpr std::optional<Family> FamilyOf(int64_t code) {
    const int64_t place = code - kFirstTypeCode;
    if (place < 0 || place >= static_cast<int64_t>(kFamilyCount)) return std::nullopt;
    return static_cast<Family>(place);
}

template <Family F>
using FamilyConstant = std::integral_constant<Family, F>;

namespace families {
template <class Fn, size_t... N>
constexpr void Walk(Fn& fn, std::index_sequence<N...>) {
    (fn(FamilyConstant<static_cast<Family>(N)>{}), ...);
}

template <template <Family> class T, class Places>
struct Tuple;
template <template <Family> class T, size_t... N>
struct Tuple<T, std::index_sequence<N...>> {
    using type = std::tuple<T<static_cast<Family>(N)>...>;
};
}  // namespace families

// fn(FamilyConstant<F>{}) for every family F, in list order: code that walks
// the list is compiled for each family, so each must have what it asks for.
template <class Fn>
constexpr void ForEachFamily(Fn&& fn) {
    families::Walk(fn, std::make_index_sequence<kFamilyCount>());
}

// fn(FamilyConstant<F>{}) for the family of `code`; false when no family has it.
template <class Fn>
bool WithFamily(int64_t code, Fn&& fn) {
    bool found = false;
    ForEachFamily([&](auto family) {
        if (found || TypeCode(family) != code) return;
        found = true;
        fn(family);
    });
    return found;
}

// std::tuple<T<F>...> over the list; std::get<PlaceOf(F)> reaches F's.
template <template <Family> class T>
using PerFamily = typename families::Tuple<T, std::make_index_sequence<kFamilyCount>>::type;

}  // namespace tsl
