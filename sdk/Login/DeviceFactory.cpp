/*
 * Builds the device object for a type code. WithFamily calls the lambda with a family value, and
 * make_shared builds the class that DeviceOf names for that value. If the lambda never runs, the
 * empty pointer is returned.
 */
#include "Login/DeviceFactory.h"

#include "Acc/AccRows.h"
#include "Fpr/FprDevice.h"
#include "Fsu/FsuDevice.h"
#include "IoT/IoTRows.h"
#include "Ntp/NtpRows.h"
#include "Uit/UitRows.h"

namespace tsl {

std::shared_ptr<Device> CreateFamilyDevice(int type, const char* ip, uint32_t port) {
    std::shared_ptr<Device> device;
    WithFamily(type, [&](auto family) {
        device = std::make_shared<typename DeviceOf<decltype(family)::value>::type>(ip, port);
    });
    return device;
}

}  // namespace tsl
