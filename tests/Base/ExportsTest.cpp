// The device table and the common operations through the exports.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "SimFixture.h"
#include "TslAcc.h"
#include "TslDev.h"

using namespace std::chrono_literals;
using devsim::Bytes;
using devsim::Fault;
using tsltest::BytesOf;
using tsltest::Patterned;
using tsltest::SimLogin;
using tsltest::WaitFor;

namespace {

// Builds a 32-byte request body holding the 16-bit id low byte first, the rest zero: Key16(0x0807)
// is 07 08 followed by 30 zero bytes. Key16(0x2345) is what the delete rows expect for 0x12345, so
// only the id's low 16 bits reach the wire.
Bytes Key16(uint16_t id) {
    Bytes b(32, 0);
    b[0] = static_cast<uint8_t>(id);
    b[1] = static_cast<uint8_t>(id >> 8);
    return b;
}

}  // namespace

// Handles 0, 257 and 9 were never given out by a login, so each per-handle export answers -1; Init
// and SetLogPath with a null path still return 0.
TEST(Frame, UnknownHandle) {
    Np_Time t;
    EXPECT_EQ(-1, TSL_NET_DEV_GetTime(0, &t));
    EXPECT_EQ(-1, TSL_NET_DEV_GetTime(257, &t));
    EXPECT_EQ(-1, TSL_NET_DEV_SetContext(9, nullptr));
    EXPECT_EQ(-1, TSL_NET_DEV_SetDisconnectCallback(9, std::function<void(int)>([](int) {})));
    EXPECT_EQ(-1, TSL_NET_DEV_StopUpgrade(9));
    EXPECT_EQ(0, TSL_NET_DEV_Init());
    EXPECT_EQ(0, TSL_NET_DEV_SetLogPath(nullptr));
}

// One row per common operation: what it sends and what it reads back.
TEST(CommonOperations, RequestsAndReplies) {
    // Logs in a simulated device of type 104; every request it receives must carry that type in
    // its header.
    SimLogin dev(104);
    const int h = dev.handle;
    auto week = Patterned<Np_WeekPlan>(1);
    auto holiday = Patterned<Np_HolidayPlan>(2);
    auto plan = Patterned<Np_PlanTemplate>(3);
    auto info = Patterned<Np_DeviceInfo>(4);
    auto name = Patterned<Np_DeviceNameInfo>(5);
    auto net = Patterned<Np_DeviceNetworkInfo>(6);
    auto rs485 = Patterned<Np_DeviceRs485Info>(7);
    auto ntp = Patterned<Np_NtpInfo>(8);
    auto time = Patterned<Np_Time>(9);
    auto idq = Patterned<Np_IdListQuery>(10);
    auto query = Patterned<Np_EventQuery>(11);
    // SetPassword is given 20 characters, yet the row expects only the first 15, in a 32-byte
    // zero-filled body.
    Bytes pw(32, 0);
    std::memcpy(pw.data(), "0123456789abcde", 15);
    // TestControl sends a 32-byte body whose first byte is 1 for on and 2 for off.
    Bytes testOn(32, 0), testOff(32, 0);
    testOn[0] = 1;
    testOff[0] = 2;

    using Out = uint8_t*;
    // Each row names the command expected on the wire, the export call writing into the shared out
    // buffer, the exact plain body it must send, and the record size the reply carries after four
    // leading zero bytes; zero means the export reads nothing back. GetNtpInfo must send 48 zero
    // bytes although out starts with 07 08, while the plan getters send those two bytes as their
    // key.
    struct Row {
        const char* name;
        uint32_t cmd;
        std::function<int(Out)> call;
        Bytes request;
        uint32_t replySize;
    } rows[] = {
        {"GetTime", 1008, [&](Out o) { return TSL_NET_DEV_GetTime(h, (Np_Time*)o); }, {}, 8},
        {"SetTime", 1009, [&](Out) { return TSL_NET_DEV_SetTime(h, time); }, BytesOf(time), 0},
        {"GetNtpInfo", 1010, [&](Out o) { return TSL_NET_DEV_GetNtpInfo(h, (Np_NtpInfo*)o); }, Bytes(48, 0),
         48},
        {"SetNtpInfo", 1011, [&](Out) { return TSL_NET_DEV_SetNtpInfo(h, ntp); }, BytesOf(ntp), 0},
        {"GetPlanTemplate", 1012, [&](Out o) { return TSL_NET_DEV_GetPlanTemplate(h, (Np_PlanTemplate*)o); },
         Key16(0x0807), 112},
        {"DeletePlanTemplate", 1013, [&](Out) { return TSL_NET_DEV_DeletePlanTemplate(h, 0x12345); },
         Key16(0x2345), 0},
        {"SetPlanTemplate", 1014, [&](Out) { return TSL_NET_DEV_SetPlanTemplate(h, plan); }, BytesOf(plan),
         0},
        {"ClearPlanTemplate", 1015, [&](Out) { return TSL_NET_DEV_ClearPlanTemplate(h); }, {}, 0},
        {"GetWeekPlan", 1016, [&](Out o) { return TSL_NET_DEV_GetWeekPlan(h, (Np_WeekPlan*)o); },
         Key16(0x0807), 320},
        {"DeleteWeekPlan", 1017, [&](Out) { return TSL_NET_DEV_DeleteWeekPlan(h, 7); }, Key16(7), 0},
        {"SetWeekPlan", 1018, [&](Out) { return TSL_NET_DEV_SetWeekPlan(h, week); }, BytesOf(week), 0},
        {"ClearWeekPlan", 1019, [&](Out) { return TSL_NET_DEV_ClearWeekPlan(h); }, {}, 0},
        {"GetHolidayPlan", 1020, [&](Out o) { return TSL_NET_DEV_GetHolidayPlan(h, (Np_HolidayPlan*)o); },
         Key16(0x0807), 80},
        {"DeleteHolidayPlan", 1021, [&](Out) { return TSL_NET_DEV_DeleteHolidayPlan(h, 0x12345); },
         Key16(0x2345), 0},
        {"SetHolidayPlan", 1022, [&](Out) { return TSL_NET_DEV_SetHolidayPlan(h, holiday); },
         BytesOf(holiday), 0},
        {"ClearHolidayPlan", 1023, [&](Out) { return TSL_NET_DEV_ClearHolidayPlan(h); }, {}, 0},
        {"GetDeviceInfo",
         1024,
         [&](Out o) { return TSL_NET_DEV_GetDeviceInfo(h, (Np_DeviceInfo*)o); },
         {},
         208},
        {"SetDeviceInfo", 10000, [&](Out) { return TSL_NET_DEV_SetDeviceInfo(h, info); }, BytesOf(info), 0},
        {"GetDeviceNameInfo",
         1025,
         [&](Out o) { return TSL_NET_DEV_GetDeviceNameInfo(h, (Np_DeviceNameInfo*)o); },
         {},
         80},
        {"SetDeviceNameInfo", 1026, [&](Out) { return TSL_NET_DEV_SetDeviceNameInfo(h, name); },
         BytesOf(name), 0},
        {"GetDeviceNetworkInfo",
         1027,
         [&](Out o) { return TSL_NET_DEV_GetDeviceNetworkInfo(h, (Np_DeviceNetworkInfo*)o); },
         {},
         80},
        {"SetDeviceNetworkInfo", 1028, [&](Out) { return TSL_NET_DEV_SetDeviceNetworkInfo(h, net); },
         BytesOf(net), 0},
        {"GetDeviceNetworkInfo2",
         1047,
         [&](Out o) { return TSL_NET_DEV_GetDeviceNetworkInfo2(h, (Np_DeviceNetworkInfo*)o); },
         {},
         80},
        {"SetDeviceNetworkInfo2", 1048, [&](Out) { return TSL_NET_DEV_SetDeviceNetworkInfo2(h, net); },
         BytesOf(net), 0},
        {"GetDeviceRs485Info",
         1042,
         [&](Out o) { return TSL_NET_DEV_GetDeviceRs485Info(h, (Np_DeviceRs485Info*)o); },
         {},
         48},
        {"SetDeviceRs485Info", 1043, [&](Out) { return TSL_NET_DEV_SetDeviceRs485Info(h, rs485); },
         BytesOf(rs485), 0},
        {"GetIdList", 1044, [&](Out o) { return TSL_NET_DEV_GetIdList(h, idq, (Np_IdList*)o); }, BytesOf(idq),
         288},
        {"GetLog", 1041, [&](Out o) { return TSL_NET_DEV_GetLog(h, query, (Np_LogList*)o); }, BytesOf(query),
         652},
        {"ClearLog", 1040, [&](Out) { return TSL_NET_DEV_ClearLog(h); }, {}, 0},
        {"ClearEvent", 1034, [&](Out) { return TSL_NET_DEV_ClearEvent(h); }, {}, 0},
        {"SetPassword", 1003, [&](Out) { return TSL_NET_DEV_SetPassword(h, "0123456789abcdefghij"); }, pw, 0},
        {"TestControl on", 1400, [&](Out o) { return TSL_NET_DEV_TestControl(h, true, (char*)o); }, testOn,
         256},
        {"TestControl off", 1400, [&](Out o) { return TSL_NET_DEV_TestControl(h, false, (char*)o); }, testOff,
         256},
    };
    // Rows with a record run twice, once with a reply of the exact size and once with a reply one
    // byte over; rows without one run once.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The payload counts up from 0x30 and wraps every 200 bytes, so it tops out at 0xF7: no
        // payload byte equals the 0xEE fill or the 07 08 key, and a byte copied to the wrong
        // offset shows. For GetTime the 8 bytes are 30 31 ... 37.
        Bytes answer(4 + row.replySize, 0);
        for (uint32_t i = 0; i < row.replySize; ++i) answer[4 + i] = static_cast<uint8_t>(0x30 + i % 200);
        dev.device->SetHandler(row.cmd, [answer](const devsim::Request&) { return answer; });
        // Cleared so RequestsFor sees only what this call sends; a second request, or none, fails
        // the size check.
        dev.server->ClearRequests();
        uint8_t out[1024];
        // The buffer starts as 0xEE sentinels with 07 08 in front, the key that the getters taking
        // one read from their record.
        std::memset(out, 0xEE, sizeof out);
        out[0] = 0x07;
        out[1] = 0x08;
        ASSERT_EQ(0, row.call(out));
        auto sent = dev.server->RequestsFor(row.cmd);
        ASSERT_EQ(1u, sent.size());
        // The body is compared whole, so a field sent with extra bytes or the wrong padding fails.
        EXPECT_EQ(row.request, sent[0].plain);
        EXPECT_EQ(104u, sent[0].head.type);
        if (row.replySize) {
            EXPECT_EQ(0, std::memcmp(out, answer.data() + 4, row.replySize));
        }
        // Checks the first byte past the record, e.g. out[8] for GetTime's 8 bytes; rows without a
        // reply check out[2], the first byte past the preset key.
        EXPECT_EQ(0xEE, out[row.replySize ? row.replySize : 2]) << "wrote past the record";
        if (row.replySize == 0) continue;
        // A reply one byte long leaves the record as it was, key included.
        Bytes longer = answer;
        // Four prefix bytes plus replySize plus one: the export must reject a reply whose size
        // differs from its record, answer -17 and copy nothing.
        longer.push_back(1);
        dev.device->SetHandler(row.cmd, [longer](const devsim::Request&) { return longer; });
        std::memset(out, 0xEE, sizeof out);
        out[0] = 0x07;
        out[1] = 0x08;
        EXPECT_EQ(-17, row.call(out));
        EXPECT_EQ(0x07, out[0]);
        EXPECT_EQ(0x08, out[1]);
        // ASSERT stops at the first copied byte instead of reporting every one.
        for (uint32_t i = 2; i < row.replySize; ++i) ASSERT_EQ(0xEE, out[i]);
    }
}

// No handlers are set here, so each set is stored by the simulated device and each get reads back
// from that store.
TEST(CommonOperations, SetThenGetRoundTrips) {
    SimLogin dev(100);
    const int h = dev.handle;
    auto week = Patterned<Np_WeekPlan>(21);
    week.id = 9;
    ASSERT_EQ(0, TSL_NET_DEV_SetWeekPlan(h, week));
    Np_WeekPlan weekBack{};
    // The get sends the id from its record, so it must be set before the call to fetch plan 9.
    weekBack.id = 9;
    ASSERT_EQ(0, TSL_NET_DEV_GetWeekPlan(h, &weekBack));
    EXPECT_EQ(BytesOf(week), BytesOf(weekBack));

    auto holiday = Patterned<Np_HolidayPlan>(22);
    holiday.id = 3;
    ASSERT_EQ(0, TSL_NET_DEV_SetHolidayPlan(h, holiday));
    Np_HolidayPlan holidayBack{};
    holidayBack.id = 3;
    ASSERT_EQ(0, TSL_NET_DEV_GetHolidayPlan(h, &holidayBack));
    EXPECT_EQ(BytesOf(holiday), BytesOf(holidayBack));
    ASSERT_EQ(0, TSL_NET_DEV_DeleteHolidayPlan(h, 3));
    // A deleted holiday plan is still read successfully: the reply keeps id 3 but its start year
    // comes back 0.
    ASSERT_EQ(0, TSL_NET_DEV_GetHolidayPlan(h, &holidayBack));
    EXPECT_EQ(3, holidayBack.id);
    EXPECT_EQ(0, holidayBack.startDate.year);

    auto net = Patterned<Np_DeviceNetworkInfo>(23);
    ASSERT_EQ(0, TSL_NET_DEV_SetDeviceNetworkInfo2(h, net));
    Np_DeviceNetworkInfo netBack{}, net1{};
    // The second form reads back what SetDeviceNetworkInfo2 stored, while the first form returns
    // different bytes, so the device keeps the two apart.
    ASSERT_EQ(0, TSL_NET_DEV_GetDeviceNetworkInfo2(h, &netBack));
    ASSERT_EQ(0, TSL_NET_DEV_GetDeviceNetworkInfo(h, &net1));
    EXPECT_EQ(BytesOf(net), BytesOf(netBack));
    EXPECT_NE(BytesOf(net), BytesOf(net1));

    ASSERT_EQ(0, TSL_NET_DEV_SetPassword(h, "new-password"));
    // A 12-character password is under the 15 that SetPassword sends, so it arrives whole.
    EXPECT_EQ("new-password", dev.device->Password());

    auto ntp = Patterned<Np_NtpInfo>(24);
    ASSERT_EQ(0, TSL_NET_DEV_SetNtpInfo(h, ntp));
    Np_NtpInfo ntpBack{};
    ASSERT_EQ(0, TSL_NET_DEV_GetNtpInfo(h, &ntpBack));
    EXPECT_EQ(BytesOf(ntp), BytesOf(ntpBack));
}

TEST(Disconnect, LostDeviceReportedOnceOnAPoolThreadThenRemoved) {
    SimLogin dev(100);
    // Statics let the capture-less lambda reach these values and keep them alive should the
    // callback run after the test body ends.
    static std::atomic<int> calls{0};
    static std::atomic<bool> onCaller{false};
    static std::thread::id caller;
    // Set on each run because a static keeps the value of an earlier run.
    caller = std::this_thread::get_id();
    ASSERT_EQ(0, TSL_NET_DEV_SetDisconnectCallback(dev.handle, std::function<void(int)>([](int) {
                                                       ++calls;
                                                       if (std::this_thread::get_id() == caller)
                                                           onCaller = true;
                                                   })));
    // Closing the server side loses the device without a logout.
    dev.server->CloseConnections();
    // GetTime takes a null out pointer on a live handle (it answers 0 further down), so -1 here
    // means the handle has left the table.
    ASSERT_TRUE(WaitFor([&] { return TSL_NET_DEV_GetTime(dev.handle, nullptr) == -1; }));
    EXPECT_EQ(1, calls.load());
    // The loss is reported from another thread, never from the test thread that registered the
    // callback.
    EXPECT_FALSE(onCaller.load());
    // The handle is already gone; it is zeroed, as after each test that ends the device, so
    // SimLogin is not given it again.
    dev.handle = 0;
}

TEST(Disconnect, LogoutNeverCallsTheCallback) {
    SimLogin dev(100);
    std::atomic<int> calls{0};
    TSL_NET_DEV_SetDisconnectCallback(dev.handle, std::function<void(int)>([&](int) { ++calls; }));
    EXPECT_EQ(0, TSL_NET_DEV_Logout(dev.handle));
    dev.handle = 0;
    // Leaves time for a late report from another thread to show up.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(0, calls.load());
}

// Reboot, Format and Restore end the session themselves: with the device closing after its reply,
// the callback must have run exactly once, on the calling thread, before the export returns.
// Fifteen rounds per command give a race between the reply and the closed connection room to show.
TEST(Disconnect, RemovingOperationsReportOnceOnTheCallersThread) {
    using Export = int (*)(int);
    const std::pair<uint32_t, Export> ops[] = {
        {1004, TSL_NET_DEV_Reboot}, {1005, TSL_NET_DEV_Format}, {1006, TSL_NET_DEV_Restore}};
    for (auto [cmd, op] : ops)
        for (int round = 0; round < 15; ++round) {
            SimLogin dev(100);
            devsim::CommandRule closing;
            closing.closeAfterReply = true;
            dev.device->SetRule(cmd, closing);
            std::atomic<int> calls{0};
            std::atomic<int> onCaller{0};
            const auto caller = std::this_thread::get_id();
            TSL_NET_DEV_SetDisconnectCallback(dev.handle, std::function<void(int)>([&](int) {
                                                  ++calls;
                                                  if (std::this_thread::get_id() == caller) ++onCaller;
                                              }));
            ASSERT_EQ(0, op(dev.handle));
            EXPECT_EQ(1, calls.load()) << cmd;
            EXPECT_EQ(1, onCaller.load()) << cmd;
            // The handle is removed by the time the export returns.
            EXPECT_EQ(-1, TSL_NET_DEV_GetTime(dev.handle, nullptr));
            // The closed connection is noticed afterwards; 20 ms later it still must not have
            // caused a second report.
            std::this_thread::sleep_for(20ms);
            EXPECT_EQ(1, calls.load()) << cmd;
            dev.handle = 0;
        }
}

// The disconnect callback of Reboot, Format and Restore passes the same gate
// as every other callback: a Cleanup meanwhile waits until it has returned.
TEST(Disconnect, RemovingOperationsReportInsideTheCleanupGate) {
    using Export = int (*)(int);
    // The export runs on its own thread so the test can call Cleanup while the 200 ms callback
    // sleeps; Cleanup must wait for it, so running is 0 when Cleanup returns.
    for (Export op : {TSL_NET_DEV_Reboot, TSL_NET_DEV_Format, TSL_NET_DEV_Restore}) {
        SimLogin dev(100);
        std::atomic<int> running{0};
        TSL_NET_DEV_SetDisconnectCallback(dev.handle, std::function<void(int)>([&](int) {
                                              ++running;
                                              std::this_thread::sleep_for(200ms);
                                              --running;
                                          }));
        std::thread caller([&] { EXPECT_EQ(0, op(dev.handle)); });
        ASSERT_TRUE(WaitFor([&] { return running.load() == 1; }));
        TSL_NET_DEV_Cleanup();
        EXPECT_EQ(0, running.load()) << "the callback ran on after Cleanup";
        caller.join();
        dev.handle = 0;
    }
}

TEST(Disconnect, RefusedRebootKeepsTheDevice) {
    SimLogin dev(100);
    // The device refuses with result code 30, which the export surfaces as -1030; a refused reboot
    // reports no loss and the handle still answers.
    dev.device->SetFault(1004, {Fault::ResultCode, 30});
    std::atomic<int> calls{0};
    TSL_NET_DEV_SetDisconnectCallback(dev.handle, std::function<void(int)>([&](int) { ++calls; }));
    EXPECT_EQ(-1030, TSL_NET_DEV_Reboot(dev.handle));
    EXPECT_EQ(0, calls.load());
    EXPECT_EQ(0, TSL_NET_DEV_GetTime(dev.handle, nullptr));
}

// Logout during the disconnect callback returns only once the callback has;
// the task that ran it, still removing, leaves the handle's next device be.
TEST(Disconnect, DelayedTaskNeverRemovesTheHandlesNextDevice) {
    SimLogin a(100);
    std::mutex m;
    std::condition_variable cv;
    bool inCallback = false, release = false;
    std::atomic<bool> returned{false};
    // The callback blocks until release is set, holding the report inside it.
    TSL_NET_DEV_SetDisconnectCallback(a.handle, std::function<void(int)>([&](int) {
                                          std::unique_lock<std::mutex> lock(m);
                                          inCallback = true;
                                          cv.notify_all();
                                          cv.wait(lock, [&] { return release; });
                                          returned = true;
                                      }));
    const int handle = a.handle;
    a.server->CloseConnections();
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 3s, [&] { return inCallback; }));
    }
    // Releases the callback 100 ms after Logout starts; Logout must wait that long, so returned is
    // already true when it comes back.
    std::thread releaser([&] {
        std::this_thread::sleep_for(100ms);
        std::lock_guard<std::mutex> lock(m);
        release = true;
        cv.notify_all();
    });
    EXPECT_EQ(0, TSL_NET_DEV_Logout(handle));
    EXPECT_TRUE(returned.load()) << "Logout returned while the callback ran";
    releaser.join();
    a.handle = 0;
    // The test requires the new login to be given the freed handle number.
    SimLogin b(101);
    ASSERT_EQ(handle, b.handle);
    // Gives the finished report time to act; had it removed its handle after all, b's GetTime
    // would fail.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(0, TSL_NET_DEV_GetTime(b.handle, nullptr));
}

// A callback set too late to ever be called is refused, never taken: the
// caller would otherwise keep a handle the next login is given.
TEST(Disconnect, WatchTooLateToBeCalledIsRefused) {
    {
        // Lost right after its login reply, before anyone watched.
        auto device = std::make_shared<devsim::SimDevice>(100);
        // The login reply is sent and then the connection closes, so the handle is lost before a
        // callback could be set.
        device->SetFault(1001, {Fault::CloseAfterReply});
        devsim::SimServer server(device);
        Np_LoginInfo info{};
        const int h = TSL_NET_DEV_Login(100, "127.0.0.1", server.Port(), "admin", "admin123", 2000, &info);
        ASSERT_GT(h, 0);
        // Waits until the loss has taken the handle out of the table; only then is the late
        // callback tried.
        ASSERT_TRUE(WaitFor([&] { return TSL_NET_DEV_GetTime(h, nullptr) == -1; }));
        EXPECT_EQ(-1, TSL_NET_DEV_SetDisconnectCallback(h, std::function<void(int)>([](int) {})));
    }
    {
        // Set while the loss is being reported, the handle still in the table.
        SimLogin dev(100);
        std::mutex m;
        std::condition_variable cv;
        bool inCallback = false, release = false;
        std::atomic<int> late{0};
        ASSERT_EQ(0, TSL_NET_DEV_SetDisconnectCallback(dev.handle, std::function<void(int)>([&](int) {
                                                           std::unique_lock<std::mutex> lock(m);
                                                           inCallback = true;
                                                           cv.notify_all();
                                                           cv.wait(lock, [&] { return release; });
                                                       })));
        dev.server->CloseConnections();
        {
            std::unique_lock<std::mutex> lock(m);
            ASSERT_TRUE(cv.wait_for(lock, 3s, [&] { return inCallback; }));
        }
        // The handle is still in the table while the first callback blocks, yet a new callback is
        // refused because the loss is already being reported.
        EXPECT_EQ(-1, TSL_NET_DEV_SetDisconnectCallback(dev.handle,
                                                        std::function<void(int)>([&](int) { ++late; })));
        {
            std::lock_guard<std::mutex> lock(m);
            release = true;
        }
        cv.notify_all();
        ASSERT_TRUE(WaitFor([&] { return TSL_NET_DEV_GetTime(dev.handle, nullptr) == -1; }));
        // Refused means never stored: the report in progress finished without calling it.
        EXPECT_EQ(0, late.load());
        dev.handle = 0;
    }
}

namespace {
// Atomic because the pointer-form callback runs on another thread while the test polls these
// values.
std::atomic<int> g_pointerCalls{0};
std::atomic<void*> g_pointerContext{nullptr};
void PointerCallback(int, void* context) {
    ++g_pointerCalls;
    g_pointerContext = context;
}
}  // namespace

// The context is read when the loss is reported, not when the callback is set: &first is in place
// at registration, replaced by &last, and &last arrives.
TEST(Disconnect, PointerFormReadsTheContextSetLast) {
    SimLogin dev(100);
    int first = 1, last = 2;
    TSL_NET_DEV_SetContext(dev.handle, &first);
    ASSERT_EQ(0, TSL_NET_DEV_SetDisconnectCallback(dev.handle, PointerCallback));
    TSL_NET_DEV_SetContext(dev.handle, &last);
    dev.server->CloseConnections();
    ASSERT_TRUE(WaitFor([&] { return g_pointerCalls.load() == 1; }));
    EXPECT_EQ(&last, g_pointerContext.load());
    dev.handle = 0;
}

// Cleanup ends both sessions without reporting either as lost; the 100 ms sleep leaves room for a
// late report to show.
TEST(Disconnect, CleanupReportsNothing) {
    SimLogin a(100), b(102);
    std::atomic<int> calls{0};
    for (int h : {a.handle, b.handle})
        TSL_NET_DEV_SetDisconnectCallback(h, std::function<void(int)>([&](int) { ++calls; }));
    EXPECT_EQ(0, TSL_NET_DEV_Cleanup());
    a.handle = b.handle = 0;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(0, calls.load());
}

// Once Cleanup or Logout has returned nothing reaches the caller any more: an
// event callback in progress has ended by then, and no new one starts.
TEST(Disconnect, NothingReachesTheCallerAfterItLetTheDeviceGo) {
    // Runs once ending the session with Cleanup and once with Logout.
    for (bool cleanup : {true, false}) {
        SCOPED_TRACE(cleanup ? "Cleanup" : "Logout");
        SimLogin dev(100);
        // Counters are shared_ptrs captured by value so a callback that outlives this iteration
        // still writes live memory.
        auto running = std::make_shared<std::atomic<int>>(0);
        auto calls = std::make_shared<std::atomic<int>>(0);
        ASSERT_EQ(0, TSL_NET_Acc_SetEventCallback(dev.handle, std::function<void(int, Np_AccEventInfo)>(
                                                                  [running, calls](int, Np_AccEventInfo) {
                                                                      ++*calls;
                                                                      ++*running;
                                                                      std::this_thread::sleep_for(200ms);
                                                                      --*running;
                                                                  })));
        // Pushes event 1800 with a payload of ones; the callback then sleeps 200 ms, long enough
        // for the test to call Cleanup or Logout while it runs.
        dev.server->Push(1800, Bytes(sizeof(Np_AccEventInfo), 1));
        ASSERT_TRUE(WaitFor([&] { return running->load() == 1; }));
        if (cleanup)
            TSL_NET_DEV_Cleanup();
        else
            TSL_NET_DEV_Logout(dev.handle);
        EXPECT_EQ(0, running->load()) << "a callback ran on after it returned";
        dev.handle = 0;
        int seen = calls->load();
        // An event pushed after the device was let go must not reach the callback.
        dev.server->Push(1800, Bytes(sizeof(Np_AccEventInfo), 2));
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(seen, calls->load());
        // Waits out any callback still running before the next case starts.
        WaitFor([&] { return running->load() == 0; });
    }
}
