// Compiled, never run: each WRONG case is a wrong use of a request and must
// not build, for the reason its line names (a missing matching request by
// default); with no WRONG case every request gets its own records and rows
// and must.
#include <cstdint>

#include "Acc/AccRows.h"
#include "Base/DeviceTable.h"
#include "Fpr/FprRows.h"
#include "Fsu/FsuDevice.h"
#include "Fsu/FsuRows.h"

using namespace tsl;

int Requests(AccDevice& acc, FsuDevice& fsu, void* p) {
    int status = 0;
#if WRONG == 1  // a read into a smaller record
    status += acc.Perform(acc::kGetChannelInfo, static_cast<Np_AccFlashInfo*>(p));
#elif WRONG == 2   // a keyed read into a record of another family
    status += fsu.Perform(fsu::kGetUserData, static_cast<Np_Time*>(p));
#elif WRONG == 3   // a write of another record
    status += fsu.Perform(fsu::kSetUserData, *static_cast<Np_FsuIpBindParams*>(p));
#elif WRONG == 4   // a query whose reply record is another
    status += fsu.Perform(fsu::kGetRegisterDesc, Np_FsuRegisterKey{}, static_cast<Np_FsuRegisterParams*>(p));
#elif WRONG == 5   // a query whose request record is another
    status += fsu.Perform(fsu::kGetRegisterDesc, Np_EventQuery{}, static_cast<Np_FsuRegisterDesc*>(p));
#elif WRONG == 6   // a text read into a record
    status += acc.Perform(acc::kGetSystemInfo, static_cast<Np_AccFlashInfo*>(p));
#elif WRONG == 7   // the exports' road
    status += PerformOn<FsuDevice>(1, fsu::kGetUserData, static_cast<Np_Time*>(p));
#elif WRONG == 8   // a bare request given a record
    status += fsu.Perform(fsu::kClearUserData, *static_cast<Np_FsuUserData*>(p));
#elif WRONG == 9   // a 4-byte buffer where a 256-byte text is written
    char small[4];
    status += acc.Perform(acc::kGetSystemInfo, small);
#elif WRONG == 10  // a 4-byte counted text where a 256-byte text is written
    status += acc.Perform(acc::kGetSystemInfo, static_cast<Chars<4>*>(p));
#elif WRONG == 11  // a copied row's cmd changed; fails with: invalid use of (non-static )?member function
    auto row = fsu::kSetIpBindParams;
    row.cmd = 4003;
    status += fsu.Perform(row, *static_cast<Np_FsuIpBindParams*>(p));
#elif WRONG == 12  // a copied row overwritten by another; fails with: use of deleted function
    auto row = fsu::kClearIpBindParams;
    row = fsu::kClearUserData;
    status += fsu.Perform(row);
#elif WRONG == 13  // a copied row given another payload shape; fails with: has no member named .+payload
    auto row = fsu::kGetUserData;
    row.payload = Payload::None;
    status += fsu.Perform(row, static_cast<Np_FsuUserData*>(p));
#elif WRONG == 14  // a row made outside the builders; fails with: is private within this context
    const Row<FsuFamily, Np_FsuUserData, None, Payload::Whole> row(4006);
    status += fsu.Perform(row, *static_cast<Np_FsuUserData*>(p));
#elif WRONG == 15  // an FSU row on an access controller
    status += acc.Perform(fsu::kGetUserData, static_cast<Np_FsuUserData*>(p));
#elif WRONG == 16  // an FSU row on an access controller, the exports' road
    status += PerformOn<AccDevice>(1, fsu::kClearUserData);
#elif WRONG == 17  // a constant key wider than the row's; fails with: use of deleted function
    status += fsu.Perform(fsu::kDeleteUserData, 300);
#elif WRONG == 18  // a constant key that does not fit the row's width; fails with: narrowing conversion
    status += fsu.Perform(fsu::kDeleteUserData, uint8_t{300});
#elif WRONG == 19  // a row over a record that says nothing of its secrets; fails with: declares its secret
    struct DoorCodes {
        uint8_t door;
        char pin[8];
    };
    status += acc.Perform(Rows<AccFamily>{}.Write<DoorCodes>(Cmd<2100>), *static_cast<DoorCodes*>(p));
#elif WRONG == 20  // a command read as pushed; fails with: taken for a pushed event
    constexpr auto row = Rows<AccFamily>{}.Bare(Cmd<2800>);
    status += static_cast<int>(row.cmd());
#elif WRONG == 21  // a typed command read as pushed; fails with: taken for a pushed event
    constexpr auto row = Rows<FprFamily>{}.Read<Np_FprDeviceParams>(Cmd<TypedCommand<FprFamily>(56)>);
    status += static_cast<int>(row.cmd());
#else
    status += acc.Perform(acc::kGetChannelInfo, static_cast<Np_AccChannelInfo*>(p));
    status += fsu.Perform(fsu::kGetUserData, static_cast<Np_FsuUserData*>(p));
    status += fsu.Perform(fsu::kSetUserData, *static_cast<Np_FsuUserData*>(p));
    status += fsu.Perform(fsu::kGetRegisterDesc, Np_FsuRegisterKey{}, static_cast<Np_FsuRegisterDesc*>(p));
    status += acc.Perform(acc::kGetSystemInfo, static_cast<Chars<sizeof(Np_AccSystemInfo)>*>(p));
    status += PerformOn<FsuDevice>(1, fsu::kGetUserData, static_cast<Np_FsuUserData*>(p));
    status += PerformOn<AccDevice>(1, acc::kClearCardInfo);
    status += fsu.Perform(fsu::kClearUserData);
    status += fsu.Perform(fsu::kDeleteUserData, uint8_t{200});
    status += fsu.Perform(fsu::kDeleteUserData, *static_cast<uint8_t*>(p));
    // The common rows go to a device of any family.
    status += acc.Perform(kCommonRows.Bare(Cmd<1004>));
    status += fsu.Perform(kCommonRows.Bare(Cmd<1004>));
    status += PerformOn<FsuDevice>(1, kCommonRows.Bare(Cmd<1004>));
#endif
    return status;
}
