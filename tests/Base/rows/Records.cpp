// Compiled, never run: each WRONG case hands a request a record of another
// type and must not build; with no WRONG case every request gets its own
// records and must.
#include "Acc/AccDevice.h"
#include "Base/DeviceTable.h"
#include "Fsu/FsuDevice.h"
#include "Fsu/FsuOperations.h"

using namespace tsl;

int Requests(AccDevice& acc, FsuDevice& fsu, void* p) {
    int status = 0;
#if WRONG == 1  // a read into a smaller record
    status += acc.Perform(acc::kGetChannelInfo, static_cast<Np_AccFlashInfo*>(p));
#elif WRONG == 2  // a keyed read into a record of another family
    status += fsu.Perform(fsu::kGetUserData, static_cast<Np_Time*>(p));
#elif WRONG == 3  // a write of another record
    status += fsu.Perform(fsu::kSetUserData, *static_cast<Np_FsuIpBindParams*>(p));
#elif WRONG == 4  // a query whose reply record is another
    status += fsu.Perform(fsu::kGetRegisterDesc, Np_FsuRegisterKey{}, static_cast<Np_FsuRegisterParams*>(p));
#elif WRONG == 5  // a query whose request record is another
    status += fsu.Perform(fsu::kGetRegisterDesc, Np_EventQuery{}, static_cast<Np_FsuRegisterDesc*>(p));
#elif WRONG == 6  // a text read into a record
    status += acc.Perform(acc::kGetSystemInfo, static_cast<Np_AccFlashInfo*>(p));
#elif WRONG == 7  // the exports' road
    status += PerformOn<FsuDevice>(1, fsu::kGetUserData, static_cast<Np_Time*>(p));
#elif WRONG == 8  // a bare request given a record
    status += fsu.Perform(fsu::kClearUserData, *static_cast<Np_FsuUserData*>(p));
#else
    status += acc.Perform(acc::kGetChannelInfo, static_cast<Np_AccChannelInfo*>(p));
    status += fsu.Perform(fsu::kGetUserData, static_cast<Np_FsuUserData*>(p));
    status += fsu.Perform(fsu::kSetUserData, *static_cast<Np_FsuUserData*>(p));
    status += fsu.Perform(fsu::kGetRegisterDesc, Np_FsuRegisterKey{}, static_cast<Np_FsuRegisterDesc*>(p));
    status += acc.Perform(acc::kGetSystemInfo, static_cast<char*>(p));
    status += PerformOn<FsuDevice>(1, fsu::kGetUserData, static_cast<Np_FsuUserData*>(p));
    status += fsu.Perform(fsu::kClearUserData);
#endif
    return status;
}
