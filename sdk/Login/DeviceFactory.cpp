#include "Login/DeviceFactory.h"

#include "Acc/AccRows.h"
#include "Fpr/FprDevice.h"
#include "Fsu/FsuDevice.h"
#include "IoT/IoTRows.h"
#include "Ntp/NtpRows.h"
#include "Uit/UitRows.h"

namespace tsl {

std::shared_ptr<Device> CreateFamilyDevice(int type, const char* ip, uint32_t port) {
    switch (type) {
        case AccFamily::kType:
            return std::make_shared<AccDevice>(ip, port);
        case IoTFamily::kType:
            return std::make_shared<IoTDevice>(ip, port);
        case FsuFamily::kType:
            return std::make_shared<FsuDevice>(ip, port);
        case NtpFamily::kType:
            return std::make_shared<NtpDevice>(ip, port);
        case FprFamily::kType:
            return std::make_shared<FprDevice>(ip, port);
        case UitFamily::kType:
            return std::make_shared<UitDevice>(ip, port);
        default:
            return nullptr;
    }
}

}  // namespace tsl
