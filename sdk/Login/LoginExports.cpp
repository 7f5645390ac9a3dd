// Login: where the device table meets the families. The only export that
// needs to know every family class, so the core itself needs none of them.
#include <memory>

#include "Base/DeviceTable.h"
#include "Base/ThreadPool.h"
#include "Login/DeviceFactory.h"
#include "TslDev.h"

using namespace tsl;

TSL_EXTERN_C TSL_API int TSL_NET_DEV_Login(int deviceType, const char* ip, int port, const char* user,
                                           const char* password, int timeoutMs, Np_LoginInfo* info) {
    try {
        // A type no family of the list has is refused here, before anything
        // is sent.
        std::shared_ptr<Device> device = CreateFamilyDevice(deviceType, ip, static_cast<uint32_t>(port));
        if (!device) return ERR_DEVICE_TYPE;
        // Cut to 16 bits, 65536 + p would log in on port p.
        if (port < 1 || port > 65535) return ERR_CONNECT_TIMEOUT;
        device->setTimeoutMs(timeoutMs);
        if (device->Connect() != 0) return ERR_CONNECT_TIMEOUT;
        int32_t status = device->Login(user, password, info);
        if (status != 0) return status < 0 ? status : ERR_SDK_UNKNOWN;
        // The device's events and the report of its loss need a worker: one
        // that cannot be started is this login's failure, not a process
        // ended later on the receive thread.
        if (ThreadPool::Instance().StartWorkers() == 0) return ERR_SDK_UNKNOWN;
        // 0 when no handle is free; the device then closes as it goes.
        return DeviceTable::Instance().Insert(device);
    } catch (...) {
        return ERR_SDK_UNKNOWN;
    }
}
