// The TSL_NET_DEV_* exports: the device table, the operations every family
// shares, and the file transfers.
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "Base/CommonRecords.h"
#include "Base/DeviceTable.h"
#include "Base/Request.h"
#include "Base/Transfer.h"
#include "TslDev.h"

using namespace tsl;

namespace {

#pragma pack(push, 1)
// The 32-byte body of the set-password request: the text, cut by snprintf in
// TSL_NET_DEV_SetPassword to 15 characters and a terminator, then 16 reserved bytes that stay
// zero.
struct PasswordRequest {
    char password[16];
    uint8_t reserved[16];
};
// The 32-byte body of the test-control request; the state byte is the only one set, and every
// reserved byte keeps the zero of value initialisation.
struct TestControlRequest {
    uint8_t on;  // 1 on, 2 off
    uint8_t reserved[31];
};
#pragma pack(pop)
// Packing at 1 keeps both bodies at the 32 bytes the wire takes, so padding or an added field
// stops the build instead of shifting the body.
static_assert(sizeof(PasswordRequest) == 32 && sizeof(TestControlRequest) == 32, "password, test control");

}  // namespace

// All 32 bytes are the password field on the wire; only the text fills it.
template <>
struct tsl::SecretsOf<PasswordRequest> {
    // The one field starts at offset 0 and is sizeof(PasswordRequest) wide, so MaskSecrets turns
    // every byte of the record, the reserved ones too, into '*' before it is logged.
    static constexpr std::array<SecretField, 1> fields{{{0, sizeof(PasswordRequest)}}};
};
// The test-control record holds nothing secret, but it still has to say so: SecretsOf of an
// undeclared record fails its static_assert once a row carries it.
template <>
struct tsl::SecretsOf<TestControlRequest> : NoSecrets {};

namespace {

// Each row binds a command number to the shape of its exchange, as the exports below use them:
// Read fills a record, Write sends one, Query sends one and fills another, Indexed16 takes a
// 16-bit id and Bare sends no record.
constexpr auto kGetTime = kCommonRows.Read<Np_Time>(Cmd<1008>);
constexpr auto kSetTime = kCommonRows.Write<Np_Time>(Cmd<1009>);
constexpr auto kGetNtpInfo = kCommonRows.ZeroRead<Np_NtpInfo>(Cmd<1010>);
constexpr auto kSetNtpInfo = kCommonRows.Write<Np_NtpInfo>(Cmd<1011>);
constexpr auto kGetPlanTemplate = kCommonRows.KeyedRead16<Np_PlanTemplate>(Cmd<1012>);
constexpr auto kDeletePlanTemplate = kCommonRows.Indexed16(Cmd<1013>);
constexpr auto kSetPlanTemplate = kCommonRows.Write<Np_PlanTemplate>(Cmd<1014>);
constexpr auto kClearPlanTemplate = kCommonRows.Bare(Cmd<1015>);
constexpr auto kGetWeekPlan = kCommonRows.KeyedRead16<Np_WeekPlan>(Cmd<1016>);
constexpr auto kDeleteWeekPlan = kCommonRows.Indexed16(Cmd<1017>);
constexpr auto kSetWeekPlan = kCommonRows.Write<Np_WeekPlan>(Cmd<1018>);
constexpr auto kClearWeekPlan = kCommonRows.Bare(Cmd<1019>);
constexpr auto kGetHolidayPlan = kCommonRows.KeyedRead16<Np_HolidayPlan>(Cmd<1020>);
constexpr auto kDeleteHolidayPlan = kCommonRows.Indexed16(Cmd<1021>);
constexpr auto kSetHolidayPlan = kCommonRows.Write<Np_HolidayPlan>(Cmd<1022>);
constexpr auto kClearHolidayPlan = kCommonRows.Bare(Cmd<1023>);
constexpr auto kGetDeviceInfo = kCommonRows.Read<Np_DeviceInfo>(Cmd<1024>);
constexpr auto kSetDeviceInfo = kCommonRows.Write<Np_DeviceInfo>(Cmd<10000>);
constexpr auto kGetDeviceNameInfo = kCommonRows.Read<Np_DeviceNameInfo>(Cmd<1025>);
constexpr auto kSetDeviceNameInfo = kCommonRows.Write<Np_DeviceNameInfo>(Cmd<1026>);
constexpr auto kGetDeviceNetworkInfo = kCommonRows.Read<Np_DeviceNetworkInfo>(Cmd<1027>);
constexpr auto kSetDeviceNetworkInfo = kCommonRows.Write<Np_DeviceNetworkInfo>(Cmd<1028>);
// A second pair of commands over the same network record, reached through the exports ending in 2.
constexpr auto kGetDeviceNetworkInfo2 = kCommonRows.Read<Np_DeviceNetworkInfo>(Cmd<1047>);
constexpr auto kSetDeviceNetworkInfo2 = kCommonRows.Write<Np_DeviceNetworkInfo>(Cmd<1048>);
constexpr auto kGetDeviceRs485Info = kCommonRows.Read<Np_DeviceRs485Info>(Cmd<1042>);
constexpr auto kSetDeviceRs485Info = kCommonRows.Write<Np_DeviceRs485Info>(Cmd<1043>);
constexpr auto kGetIdList = kCommonRows.Query<Np_IdListQuery, Np_IdList>(Cmd<1044>);
constexpr auto kGetLog = kCommonRows.Query<Np_EventQuery, Np_LogList>(Cmd<1041>);
constexpr auto kClearLog = kCommonRows.Bare(Cmd<1040>);
constexpr auto kClearEvent = kCommonRows.Bare(Cmd<1034>);
// Its record is PasswordRequest, whose SecretsOf above masks the whole body in the log.
constexpr auto kSetPassword = kCommonRows.Write<PasswordRequest>(Cmd<1003>);
constexpr auto kReboot = kCommonRows.Bare(Cmd<1004>);
constexpr auto kFormat = kCommonRows.Bare(Cmd<1005>);
constexpr auto kRestore = kCommonRows.Bare(Cmd<1006>);
// The reply is declared as Chars<256>, the text handed back through the caller's buffer in
// TSL_NET_DEV_TestControl.
constexpr auto kTestControl = kCommonRows.Query<TestControlRequest, Chars<256>>(Cmd<1400>);

// Reboot, Format and Restore end the registration: the caller hears of it
// through its disconnect callback before the export returns.
int RunRemoving(int handle, decltype(kReboot) row) {
    // The removal is marked as this path's own before the command goes out, so the steps below can
    // settle which path reports the end of the registration.
    return WithDevice(handle, [&](Device& d) {
        d.removal().BeginOwn();
        int32_t status = d.Perform(row);
        // On failure the registration stays: EndOwn gives up this path's mark, and when it returns
        // true the disconnect is reported here through ReportDisconnect.
        if (status != 0) {
            if (d.removal().EndOwn()) d.ReportDisconnect();
            return status;
        }
        // Cleared before the events stop, as in Logout, so the disconnect hook does not run for a
        // device this path is already removing.
        d.SetDisconnectHook(nullptr);
        // Nothing of the login comes after its disconnect callback: the events
        // still waiting go, as at Logout.
        d.StopEvents();
        // Only the path that wins ClaimOwn calls the caller's callback, if one is set, and frees
        // the handle; the callback runs before Take, while the handle still names this device.
        if (d.removal().ClaimOwn()) {
            if (auto callback = d.removal().callback()) d.CallBack([&] { callback(handle); });
            DeviceTable::Instance().Take(handle, &d);
        }
        // Zero even when another path claimed the removal, since the command itself succeeded.
        return 0;
    });
}

// Wraps a C progress callback as a TransferProgress, or an empty one for null. The device is held
// weakly, so the wrapper keeps nothing alive; it reads the context at each call, and passes null
// once the device is gone.
TransferProgress Adapt(Device& device, TSL_ProgressCallback callback) {
    if (!callback) return {};
    std::weak_ptr<Device> weak = device.weak_from_this();
    return [weak, callback](int h, int value) {
        std::shared_ptr<Device> d = weak.lock();
        callback(h, value, d ? reinterpret_cast<void*>(static_cast<uintptr_t>(d->context())) : nullptr);
    };
}

// Runs the transfer on the calling thread and returns the method's own result.
int Transfer(int handle, TransferMethod method, const char* path, TransferProgress progress) {
    return WithDevice(handle, [&](Device& d) { return method(d, path, progress); });
}

// The progress function is moved on to StartTransferThread, whose result is what this returns.
int TransferAsync(int handle, TransferMethod method, const char* path, TransferProgress progress) {
    return WithDevice(handle,
                      [&](Device& d) { return StartTransferThread(d, method, path, std::move(progress)); });
}

// Sets the chosen flag of the device's TransferStops; exchange returns the old value, so the first
// stop gives 0 and a stop on a flag already set gives ERR_SDK_UNKNOWN.
int Stop(int handle, std::atomic<bool> TransferStops::*flag) {
    return WithDevice(
        handle, [&](Device& d) { return (d.transferStops().*flag).exchange(true) ? ERR_SDK_UNKNOWN : 0; });
}

}  // namespace

// Nothing to set up: returns 0 on every call.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_Init(void) {
    return 0;
}

TSL_EXTERN_C TSL_API int TSL_NET_DEV_Logout(int handle) {
    try {
        // Find rather than WithDevice: the local shared_ptr keeps the device alive through the
        // steps below, after Take has dropped it from the table.
        std::shared_ptr<Device> device = DeviceTable::Instance().Find(handle);
        if (!device) return ERR_INVALID_HANDLE;
        // Cleared before Logout, as in RunRemoving, so the hook does not run for the disconnect
        // that Logout itself brings about.
        device->SetDisconnectHook(nullptr);
        device->Logout();
        // Waits for the callbacks running now, a disconnect callback among
        // them, and turns every later one away, a disconnect task already on
        // its way among them: the caller may free what they use, and the next
        // login under this handle never meets one of them.
        device->CloseCallbacks();
        // From inside the callback of the path that claimed the removal, that
        // path frees the handle once its callback has returned.
        if (!device->removal().ClaimedOnThisThread()) DeviceTable::Instance().Take(handle, device.get());
        return 0;
    } catch (...) {
        // Any exception ends here as ERR_SDK_UNKNOWN, since none may cross the C boundary of the
        // export.
        return ERR_SDK_UNKNOWN;
    }
}

TSL_EXTERN_C TSL_API int TSL_NET_DEV_Cleanup(void) {
    try {
        // Whatever CleanupDevices throws stops here; the export returns 0 either way.
        CleanupDevices();
    } catch (...) {
    }
    return 0;
}

TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetContext(int handle, void* context) {
    return WithDevice(handle, [&](Device& d) {
        // Kept as a 64-bit integer; the callback adapters turn it back into void* each time they
        // run, so the last SetContext is what they pass.
        d.setContext(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(context)));
        return 0;
    });
}

TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetDisconnectCallback(int handle, TSL_DisconnectCallback callback) {
    return WithDevice(handle, [&](Device& d) {
        Device::HandleCallback adapter;
        if (callback) {
            // Reads the context at each call, so the last SetContext counts.
            std::weak_ptr<Device> weak = d.weak_from_this();
            // The adapter holds the device weakly, so the callback stored in it does not keep the
            // device alive; once the device is gone it passes a null context.
            adapter = [weak, callback](int h) {
                std::shared_ptr<Device> device = weak.lock();
                callback(
                    h, device ? reinterpret_cast<void*>(static_cast<uintptr_t>(device->context())) : nullptr);
            };
        }
        // A device whose loss is being reported now is gone for the caller.
        return d.removal().SetCallback(std::move(adapter)) ? 0 : ERR_INVALID_HANDLE;
    });
}

// The C++ form stores the function as given, with no context argument, and is refused the same way
// for a device whose loss is being reported.
TSL_API int TSL_NET_DEV_SetDisconnectCallback(int handle, std::function<void(int)> callback) {
    return WithDevice(handle, [&](Device& d) {
        return d.removal().SetCallback(std::move(callback)) ? 0 : ERR_INVALID_HANDLE;
    });
}

// Each export below passes its arguments with its row to PerformOn and returns PerformOn's status.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetTime(int handle, Np_Time* time) {
    return PerformOn(handle, kGetTime, time);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetTime(int handle, Np_Time time) {
    return PerformOn(handle, kSetTime, time);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetNtpInfo(int handle, Np_NtpInfo* info) {
    return PerformOn(handle, kGetNtpInfo, info);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetNtpInfo(int handle, Np_NtpInfo info) {
    return PerformOn(handle, kSetNtpInfo, info);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetPlanTemplate(int handle, Np_PlanTemplate* plan) {
    return PerformOn(handle, kGetPlanTemplate, plan);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_DeletePlanTemplate(int handle, int id) {
    // The id is cut to the 16 bits the row carries: 65537 is sent as 1, and -1 as 65535.
    return PerformOn(handle, kDeletePlanTemplate, static_cast<uint16_t>(id));
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetPlanTemplate(int handle, Np_PlanTemplate plan) {
    return PerformOn(handle, kSetPlanTemplate, plan);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ClearPlanTemplate(int handle) {
    return PerformOn(handle, kClearPlanTemplate);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetWeekPlan(int handle, Np_WeekPlan* plan) {
    return PerformOn(handle, kGetWeekPlan, plan);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_DeleteWeekPlan(int handle, int id) {
    // Same 16-bit cut as DeletePlanTemplate.
    return PerformOn(handle, kDeleteWeekPlan, static_cast<uint16_t>(id));
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetWeekPlan(int handle, Np_WeekPlan plan) {
    return PerformOn(handle, kSetWeekPlan, plan);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ClearWeekPlan(int handle) {
    return PerformOn(handle, kClearWeekPlan);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetHolidayPlan(int handle, Np_HolidayPlan* plan) {
    return PerformOn(handle, kGetHolidayPlan, plan);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_DeleteHolidayPlan(int handle, int id) {
    // Same 16-bit cut as DeletePlanTemplate.
    return PerformOn(handle, kDeleteHolidayPlan, static_cast<uint16_t>(id));
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetHolidayPlan(int handle, Np_HolidayPlan plan) {
    return PerformOn(handle, kSetHolidayPlan, plan);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ClearHolidayPlan(int handle) {
    return PerformOn(handle, kClearHolidayPlan);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetDeviceInfo(int handle, Np_DeviceInfo* info) {
    return PerformOn(handle, kGetDeviceInfo, info);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetDeviceInfo(int handle, Np_DeviceInfo info) {
    return PerformOn(handle, kSetDeviceInfo, info);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetDeviceNameInfo(int handle, Np_DeviceNameInfo* info) {
    return PerformOn(handle, kGetDeviceNameInfo, info);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetDeviceNameInfo(int handle, Np_DeviceNameInfo info) {
    return PerformOn(handle, kSetDeviceNameInfo, info);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetDeviceNetworkInfo(int handle, Np_DeviceNetworkInfo* info) {
    return PerformOn(handle, kGetDeviceNetworkInfo, info);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetDeviceNetworkInfo(int handle, Np_DeviceNetworkInfo info) {
    return PerformOn(handle, kSetDeviceNetworkInfo, info);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetDeviceNetworkInfo2(int handle, Np_DeviceNetworkInfo* info) {
    return PerformOn(handle, kGetDeviceNetworkInfo2, info);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetDeviceNetworkInfo2(int handle, Np_DeviceNetworkInfo info) {
    return PerformOn(handle, kSetDeviceNetworkInfo2, info);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetDeviceRs485Info(int handle, Np_DeviceRs485Info* info) {
    return PerformOn(handle, kGetDeviceRs485Info, info);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetDeviceRs485Info(int handle, Np_DeviceRs485Info info) {
    return PerformOn(handle, kSetDeviceRs485Info, info);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetIdList(int handle, Np_IdListQuery query, Np_IdList* list) {
    return PerformOn(handle, kGetIdList, query, list);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetLog(int handle, Np_EventQuery query, Np_LogList* list) {
    return PerformOn(handle, kGetLog, query, list);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ClearLog(int handle) {
    return PerformOn(handle, kClearLog);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ClearEvent(int handle) {
    return PerformOn(handle, kClearEvent);
}

TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetPassword(int handle, const char* password) {
    PasswordRequest request{};
    // snprintf always ends the text with a terminator, so a 20-character password is sent as its
    // first 15; a null pointer sends an empty one, and unused bytes keep the zero of value
    // initialisation.
    std::snprintf(request.password, sizeof request.password, "%s", password ? password : "");
    return PerformOn(handle, kSetPassword, request);
}

// Reboot, Format and Restore share RunRemoving, which ends the registration once the device has
// accepted the command.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_Reboot(int handle) {
    return RunRemoving(handle, kReboot);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_Format(int handle) {
    return RunRemoving(handle, kFormat);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_Restore(int handle) {
    return RunRemoving(handle, kRestore);
}

TSL_EXTERN_C TSL_API int TSL_NET_DEV_TestControl(int handle, bool on, char* text) {
    TestControlRequest request{};
    // On is sent as 1 and off as 2, never 0.
    request.on = on ? 1 : 2;
    // The reply reaches the caller's buffer through TextOf, sized by the row's Chars<256> reply.
    return PerformOn(handle, kTestControl, request, TextOf(kTestControl, text));
}

// Transfers, in both callback forms.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_StartUpgrade(int handle, const char* path, TSL_ProgressCallback cb) {
    // The device is needed here only so that Adapt can hold it weakly; the transfer then runs on
    // this thread.
    return WithDevice(handle, [&](Device& d) { return StartUpgrade(d, path, Adapt(d, cb)); });
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_StartUpgradeAsync(int handle, const char* path,
                                                       TSL_ProgressCallback cb) {
    // The outer WithDevice serves only Adapt; TransferAsync resolves the handle again itself.
    return WithDevice(handle,
                      [&](Device& d) { return TransferAsync(handle, &StartUpgrade, path, Adapt(d, cb)); });
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ExportConfigFile(int handle, const char* path, TSL_ProgressCallback cb) {
    return WithDevice(handle, [&](Device& d) { return ExportConfigFile(d, path, Adapt(d, cb)); });
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ExportConfigFileAsync(int handle, const char* path,
                                                           TSL_ProgressCallback cb) {
    return WithDevice(
        handle, [&](Device& d) { return TransferAsync(handle, &ExportConfigFile, path, Adapt(d, cb)); });
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ImportConfigFile(int handle, const char* path, TSL_ProgressCallback cb) {
    return WithDevice(handle, [&](Device& d) { return ImportConfigFile(d, path, Adapt(d, cb)); });
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ImportConfigFileAsync(int handle, const char* path,
                                                           TSL_ProgressCallback cb) {
    return WithDevice(
        handle, [&](Device& d) { return TransferAsync(handle, &ImportConfigFile, path, Adapt(d, cb)); });
}

// The std::function forms need no adapter: the handle-and-value callback goes to the transfer as
// given.
TSL_API int TSL_NET_DEV_StartUpgrade(int handle, const char* path, std::function<void(int, int)> cb) {
    return Transfer(handle, &StartUpgrade, path, std::move(cb));
}
TSL_API int TSL_NET_DEV_StartUpgradeAsync(int handle, const char* path, std::function<void(int, int)> cb) {
    return TransferAsync(handle, &StartUpgrade, path, std::move(cb));
}
TSL_API int TSL_NET_DEV_ExportConfigFile(int handle, const char* path, std::function<void(int, int)> cb) {
    return Transfer(handle, &ExportConfigFile, path, std::move(cb));
}
TSL_API int TSL_NET_DEV_ExportConfigFileAsync(int handle, const char* path,
                                              std::function<void(int, int)> cb) {
    return TransferAsync(handle, &ExportConfigFile, path, std::move(cb));
}
TSL_API int TSL_NET_DEV_ImportConfigFile(int handle, const char* path, std::function<void(int, int)> cb) {
    return Transfer(handle, &ImportConfigFile, path, std::move(cb));
}
TSL_API int TSL_NET_DEV_ImportConfigFileAsync(int handle, const char* path,
                                              std::function<void(int, int)> cb) {
    return TransferAsync(handle, &ImportConfigFile, path, std::move(cb));
}

TSL_EXTERN_C TSL_API int TSL_NET_DEV_StopUpgrade(int handle) {
    // Each stop sets only its own flag of TransferStops, leaving the other two as they are.
    return Stop(handle, &TransferStops::upgrade);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_StopExportConfigFile(int handle) {
    return Stop(handle, &TransferStops::exportConfig);
}
TSL_EXTERN_C TSL_API int TSL_NET_DEV_StopImportConfigFile(int handle) {
    return Stop(handle, &TransferStops::importConfig);
}
