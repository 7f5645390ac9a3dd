#include "DeviceHeld.h"

#include <utility>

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

void onDeviceSwitch(const QObject* context, std::function<void()> forget) {
    QObject::connect(&DeviceRegistry::instance(), &DeviceRegistry::currentChanged, context,
                     std::move(forget));
}

}  // namespace kit
