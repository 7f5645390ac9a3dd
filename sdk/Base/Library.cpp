// What the library sets up when it is loaded and tears down, in a fixed
// order, when it is unloaded: devices first (their threads feed the pool and
// the logger), then the transfers running on threads of their own, the pool,
// the discovery sockets and last the logger.
// Unloading by dlclose runs the same sequence: nothing the library gives a
// thread keeps it loaded.
#include "Base/Codec.h"
#include "Base/DeviceTable.h"
#include "Base/Logger.h"
#include "Base/Manager.h"
#include "Base/NetworkAdapters.h"
#include "Base/ThreadPool.h"
#include "Base/Transfer.h"

namespace tsl {
namespace {

struct Library {
    Library() {
        // Objects touched here are built before, and so destroyed after, this one.
        LocalAdapters();
        Logger::Instance();
        DeviceTable::Instance();
        TransferThreads::Instance();
        // Every thread the teardown stops frees its cipher contexts as it ends.
        PrepareThreadCiphers();
    }
    ~Library() {
        CleanupDevices();
        TransferThreads::Instance().JoinAll();
        ThreadPool::ShutdownInstance();
        Manager::ShutdownInstance();
        Logger::Instance().Shutdown();
    }
};

Library g_library;

}  // namespace
}  // namespace tsl
