#include "DeviceHeld.h"

#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

#include "DeviceRegistry.h"

namespace kit {

DeviceTag currentDevice() {
    DeviceRegistry& r = DeviceRegistry::instance();
    return DeviceTag{r.currentName(), r.currentHandle()};
}

bool repliesTo(const DeviceTag& device) {
    const DeviceTag now = currentDevice();
    return now.name == device.name && (now.handle == device.handle || now.handle <= 0);
}

namespace {

struct Forgetter {
    QPointer<const QObject> context;
    std::function<void()> forget;
};

// GUI thread only, as the registry's switch is.
std::vector<Forgetter>& forgetters() {
    static std::vector<Forgetter> list;
    return list;
}

void deviceSwitched() {
    auto& list = forgetters();
    list.erase(std::remove_if(list.begin(), list.end(), [](const Forgetter& f) { return !f.context; }),
               list.end());
    // A copy: a forget may add or end pages of its own.
    const std::vector<Forgetter> now = list;
    for (const Forgetter& f : now)
        if (f.context) f.forget();
}

}  // namespace

void onDeviceSwitch(const QObject* context, std::function<void()> forget) {
    static const bool installed =
        (QObject::connect(&DeviceRegistry::instance(), &DeviceRegistry::currentChanged, deviceSwitched),
         true);
    (void)installed;
    forgetters().push_back({context, std::move(forget)});
}

}  // namespace kit
