// The device families as the desktop program knows them: their type codes
// and names in tree and combo-box order, and what differs by family besides
// the pages (events, subscriptions, the log's user column), each read from
// the family's traits by walking the list of families. A new family is an
// entry in that list and its traits file, included here.
#pragma once

#include <array>
#include <optional>
#include <type_traits>

#include "AccFamily.h"
#include "Families/FamilyList.h"
#include "FamilyTraits.h"
#include "FprFamily.h"
#include "FsuFamily.h"
#include "IoTFamily.h"
#include "NtpFamily.h"
#include "TslDev.h"
#include "UitFamily.h"

template <Family F>
using EventsOf = typename FamilyTraits<F>::Events;
template <Family F>
using StoredEventsOf = typename FamilyTraits<F>::StoredEvents;
template <Family F>
constexpr bool kPushesEvents = !std::is_same_v<EventsOf<F>, NoEvents>;
template <Family F>
constexpr bool kStoresEvents = !std::is_same_v<StoredEventsOf<F>, NoEvents>;

namespace families {
template <class Stored>
struct PageOf {
    using type = typename Stored::List;
};
template <>
struct PageOf<NoEvents> {
    using type = NoEvents;
};

// Each column within its record, of the width its cell reads.
template <class Record, size_t N>
constexpr bool columnsFit(const Column (&columns)[N]) {
    for (const Column& c : columns) {
        if (c.offset + c.size > sizeof(Record)) return false;
        switch (c.cell) {
            case Cell::Integer:
            case Cell::EventText:
            case Cell::SourceType:
            case Cell::Decimal:
                if (c.size != 4) return false;
                break;
            case Cell::Byte:
            case Cell::Direction:
                if (c.size != 1) return false;
                break;
            case Cell::Time:
                if (c.size != sizeof(Np_Time)) return false;
                break;
            case Cell::Text:
            case Cell::DeviceText:
            case Cell::Empty:
                break;
        }
    }
    return true;
}

template <Family F>
constexpr bool traitsHold() {
    if constexpr (kPushesEvents<F>) {
        using Events = EventsOf<F>;
        static_assert(columnsFit<typename Events::Record>(Events::columns),
                      "an event column lies outside its record, or reads another width than its field's");
    }
    if constexpr (kStoresEvents<F>) {
        static_assert(kPushesEvents<F>, "a family's stored events are the records it pushes");
        using List = typename StoredEventsOf<F>::List;
        static_assert(
            std::is_same_v<std::remove_extent_t<decltype(List::records)>, typename EventsOf<F>::Record>,
            "a page of stored events holds the family's event records");
    }
    return true;
}
}  // namespace families

// One page of the events a query reads back from family F; NoEvents for a
// family that stores none.
template <Family F>
using StoredPageOf = typename families::PageOf<StoredEventsOf<F>>::type;

constexpr int kFirstType = tsl::kFirstTypeCode;
constexpr int kTypeCount = static_cast<int>(tsl::kFamilyCount);

// By type code minus the first.
inline constexpr std::array<const char*, kTypeCount> kTypeNames = [] {
    std::array<const char*, kTypeCount> names{};
    tsl::ForEachFamily([&](auto family) {
        constexpr Family F = decltype(family)::value;
        static_assert(families::traitsHold<F>());
        names[tsl::PlaceOf(F)] = FamilyTraits<F>::name;
    });
    return names;
}();

constexpr bool knownType(int type) {
    return tsl::FamilyOf(type).has_value();
}

// Whether a device of `type` pushes events a page can subscribe to.
inline bool pushesEvents(int type) {
    bool pushes = false;
    tsl::WithFamily(type, [&](auto family) { pushes = kPushesEvents<decltype(family)::value>; });
    return pushes;
}

// Whether a query can read events back from a device of `type`.
inline bool storesEvents(int type) {
    bool stores = false;
    tsl::WithFamily(type, [&](auto family) { stores = kStoresEvents<decltype(family)::value>; });
    return stores;
}

// Whether the log of a device of `type` names the operating user.
inline bool logNamesUser(int type) {
    bool names = false;
    tsl::WithFamily(type, [&](auto family) { names = FamilyTraits<decltype(family)::value>::logNamesUser; });
    return names;
}

// Whether a subscription of a device of `type` is ended when another device
// becomes current: it has one, and does not keep it.
inline bool endsSubscriptionAtSwitch(int type) {
    bool ends = false;
    tsl::WithFamily(type, [&](auto family) {
        constexpr Family F = decltype(family)::value;
        if constexpr (kPushesEvents<F>) ends = !EventsOf<F>::keepsSubscription;
    });
    return ends;
}

// Ends the event subscription of the device at `handle` through its family's
// plain setter with no callback; 0 for a type without events.
inline int unsubscribeEvents(int type, int handle) {
    int result = 0;
    tsl::WithFamily(type, [&](auto family) {
        constexpr Family F = decltype(family)::value;
        if constexpr (kPushesEvents<F>) result = EventsOf<F>::unsubscribe(handle);
    });
    return result;
}
