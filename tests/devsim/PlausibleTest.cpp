// The records a device of tessaly-devsim starts with, read through the SDK
// as a newcomer's first reads would: each must look like a device in
// service, so that a decoder returning zeros cannot pass for a working read.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "AccInService.h"
#include "Families/FamilyList.h"
#include "IoTInService.h"
#include "Plausible.h"
#include "SimFixture.h"
#include "Tessaly.h"

using namespace tsltest;

namespace {

// Copies sizeof(T) bytes, starting `offset` bytes into the record, into a fresh T. The field is
// read through memcpy and never through a reference to the member, whatever its alignment. Array
// entries pass offsetof plus index times element size, as in Load<uint16_t>(plan,
// offsetof(Np_PlanTemplate, holidayPlanIds) + 2 * i).
template <class T, class Record>
T Load(const Record& record, size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&record) + offset, sizeof value);
    return value;
}

// Reads a fixed char field up to its first zero byte or up to N, whichever comes first. A field
// filled to its last byte without a terminator gives N characters, and an all-zero field gives an
// empty string, which the checks below take as "not filled in".
template <size_t N>
std::string Text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Gives the host's local calendar time. localtime_r fills a caller-owned tm, so repeated calls
// share no static buffer. Device dates are compared against this, so they are expected in local
// time.
std::tm Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// Builds a host time_t from a device time. The year is stored as an offset from 1900 and the month
// counts from 0, so year 1900 + n gives tm_year n and month M gives tm_mon M - 1. tm_isdst -1 lets
// mktime work out daylight saving. mktime normalises rolled-over fields, so the difference of two
// results counts seconds across day and month ends.
std::time_t HostTime(const Np_Time& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Dated today and no later than now.
void ExpectToday(const Np_Time& t) {
    // Year, month and day must each equal the host's local date. The whole time, converted by
    // HostTime, must not be later than the host clock, so a record stamped even one second ahead
    // fails.
    const std::tm now = Now();
    EXPECT_EQ(t.year, now.tm_year + 1900);
    EXPECT_EQ(t.month, now.tm_mon + 1);
    EXPECT_EQ(t.day, now.tm_mday);
    EXPECT_LE(HostTime(t), std::time(nullptr));
}

// Any text inet_pton does not accept as dotted IPv4, such as empty, IPv6 or trailing characters,
// counts as not private.
bool PrivateIPv4(const std::string& text) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
    const uint32_t ip = ntohl(a.s_addr);
    return (ip >> 24) == 10 || (ip >> 20) == 0xAC1 || (ip >> 16) == 0xC0A8;
}

// Today's range, as the query page asks by default.
Np_EventQuery TodaysPage(int page) {
    // Covers the whole local day, from 00:00:00 to 23:59:59, with five records a page. The seventh
    // Np_Time field is 0 in both bounds. Callers pass 1 for the first page.
    const std::tm now = Now();
    const uint16_t year = static_cast<uint16_t>(now.tm_year + 1900);
    const uint8_t month = static_cast<uint8_t>(now.tm_mon + 1), day = static_cast<uint8_t>(now.tm_mday);
    Np_EventQuery q{};
    q.startTime = Np_Time{year, month, day, 0, 0, 0, 0};
    q.endTime = Np_Time{year, month, day, 23, 59, 59, 0};
    q.pageNo = page;
    q.pageSize = 5;
    return q;
}

// A stored list of today: `read(page, list)` fills one page. The first
// page is full and every record on it dated today; the last holds the rest.
template <class List>
void ExpectTodaysPages(const std::function<int(const Np_EventQuery&, List&)>& read) {
    List first{};
    ASSERT_EQ(read(TodaysPage(1), first), 0);
    // Together with the second page's count, this requires a total of 6 to 10. For example, a
    // total of 8 gives a full first page of 5 and a second page of 3.
    EXPECT_GT(first.total, 5) << "more than one page";
    EXPECT_EQ(first.pageNo, 1);
    // An ASSERT, not an EXPECT, so the loop below only runs when exactly five records came back.
    ASSERT_EQ(first.count, 5);
    for (int i = 0; i < first.count; ++i) ExpectToday(first.records[i].time);
    List second{};
    ASSERT_EQ(read(TodaysPage(2), second), 0);
    EXPECT_EQ(second.total, first.total);
    EXPECT_EQ(second.count, first.total - 5);
    // The two pages must not begin with identical first records, so a reader that ignores pageNo
    // and returns page 1 twice fails.
    EXPECT_NE(std::memcmp(&first.records[0], &second.records[0], sizeof first.records[0]), 0);

    Np_EventQuery lastYear = TodaysPage(1);
    // The start year is decremented first, and the end bound then reuses that already-decremented
    // year, so the range is January 1 to December 31 of last year. Everything stored for today
    // must fall outside it.
    lastYear.startTime = Np_Time{static_cast<uint16_t>(lastYear.startTime.year - 1), 1, 1, 0, 0, 0, 0};
    lastYear.endTime = Np_Time{lastYear.startTime.year, 12, 31, 23, 59, 59, 0};
    List none{};
    ASSERT_EQ(read(lastYear, none), 0);
    EXPECT_EQ(none.total, 0) << "nothing outside the range";
    EXPECT_EQ(none.count, 0);
}

// Pairs a family's login type code with that family's own reads, which run after CommonReads on
// the same handle.
struct Family {
    int type;
    std::function<void(int handle)> firstReads;
};

// Door 1 must echo the channel asked for and have a positive open duration. The first card the
// plausible set knows must come back with a user name and a positive employee number. Then the
// access event list must page as a day's list.
void AccReads(int h) {
    Np_AccChannelInfo door{};
    door.channel = 1;
    ASSERT_EQ(TSL_NET_Acc_GetChannelInfo(h, &door), 0);
    EXPECT_EQ(door.channel, 1);
    EXPECT_GT(door.openDuration, 0);
    Np_AccCardInfo card{};
    std::strcpy(card.cardNo, devsim::plausible::AccCards().front().cardNo);
    ASSERT_EQ(TSL_NET_Acc_GetCardInfo(h, &card), 0);
    EXPECT_FALSE(Text(card.userName).empty());
    // employeeNo is taken through Load, copying its four bytes out of the record.
    EXPECT_GT(Load<int32_t>(card, offsetof(Np_AccCardInfo, employeeNo)), 0);
    ExpectTodaysPages<Np_AccEventList>(
        [h](const Np_EventQuery& q, Np_AccEventList& l) { return TSL_NET_Acc_GetEvent(h, q, &l); });
}

// Input 1 and output 1 must each have a name. Input group 1 must echo its group and report itself
// online. The IoT events must page as a day's list.
void IoTReads(int h) {
    Np_IoTInputParams in{};
    in.channel = 1;
    ASSERT_EQ(TSL_NET_IoT_GetInputParams(h, &in), 0);
    EXPECT_FALSE(Text(in.name).empty());
    Np_IoTOutputParams out{};
    out.channel = 1;
    ASSERT_EQ(TSL_NET_IoT_GetOutputParams(h, &out), 0);
    EXPECT_FALSE(Text(out.name).empty());
    Np_IoTInputState state{};
    state.group = 1;
    ASSERT_EQ(TSL_NET_IoT_GetInputState(h, &state), 0);
    EXPECT_EQ(state.group, 1);
    EXPECT_NE(state.online, 0);
    ExpectTodaysPages<Np_IoTEventList>(
        [h](const Np_EventQuery& q, Np_IoTEventList& l) { return TSL_NET_IoT_GetEvent(h, q, &l); });
}

void FsuReads(int h) {
    Np_FsuAnalogParams analog{};
    analog.channel = 1;
    ASSERT_EQ(TSL_NET_FSU_GetAnalogParams(h, &analog), 0);
    EXPECT_FALSE(Text(analog.name).empty());
    // Both thresholds are read as floats through Load. Upper must exceed lower, so a zeroed
    // record, where both are 0, fails.
    EXPECT_GT(Load<float>(analog, offsetof(Np_FsuAnalogParams, upperThreshold)),
              Load<float>(analog, offsetof(Np_FsuAnalogParams, lowerThreshold)));
    Np_FsuInputParams input{};
    input.channel = 1;
    ASSERT_EQ(TSL_NET_FSU_GetInputParams(h, &input), 0);
    EXPECT_FALSE(Text(input.name).empty());
    Np_FsuModbusParams peripheral{};
    peripheral.channel = 1;
    ASSERT_EQ(TSL_NET_FSU_GetModbusParams(h, &peripheral), 0);
    EXPECT_FALSE(Text(peripheral.name).empty());
    EXPECT_GT(peripheral.dataLength, 0);
    Np_FsuModbusValues values{};
    values.channel = 1;
    ASSERT_EQ(TSL_NET_FSU_GetModbusData(h, &values), 0);
    // Channel 1's live values must carry exactly as many entries as its parameters declare in
    // dataLength, and the first value must have a name.
    EXPECT_EQ(values.validLength, peripheral.dataLength);
    EXPECT_NE(values.online, 0);
    EXPECT_FALSE(Text(values.names[0]).empty());
    Np_FsuRegisterParams group{};
    group.channel = 1;
    ASSERT_EQ(TSL_NET_FSU_GetRegisterParams(h, &group), 0);
    // The register group of channel 1 must name its first register.
    EXPECT_FALSE(Text(group.name[0]).empty());
    ExpectTodaysPages<Np_FsuEventList>(
        [h](const Np_EventQuery& q, Np_FsuEventList& l) { return TSL_NET_FSU_GetEvent(h, q, &l); });
}

// The NTP family has no event list checked here. Its location must have longitude and latitude
// text and at least one satellite.
void NtpReads(int h) {
    Np_NtpLocationInfo where{};
    ASSERT_EQ(TSL_NET_Ntp_GetDevicLocationInfo(h, &where), 0);
    EXPECT_FALSE(Text(where.longitude).empty());
    EXPECT_FALSE(Text(where.latitude).empty());
    EXPECT_GT(where.satelliteNum, 0);
}

void FprReads(int h) {
    Np_FprUserKey key{};
    // The key is the four characters 1001, copied without a terminator.
    std::memcpy(key.data, "1001", 4);
    auto user = std::make_unique<Np_FprUserData>();
    ASSERT_EQ(TSL_NET_FPR_GetUserData(h, key, user.get()), 0);
    // The reply must start with the same key bytes.
    EXPECT_EQ(std::memcmp(user->data, key.data, sizeof key.data), 0) << "the user the key names";
    // The user's name is read from just past the key bytes. strnlen stops at 32 bytes, and the
    // name must have at least one byte.
    const char* name = reinterpret_cast<const char*>(user->data + sizeof key.data);
    EXPECT_GT(strnlen(name, 32), 0u);
}

// The server address must be a private IPv4 address and the port, read through Load, must be
// positive. Then the UIT events must page as a day's list.
void UitReads(int h) {
    Np_UitServerInfo server{};
    ASSERT_EQ(TSL_NET_UIT_GetServerInfo(h, &server), 0);
    EXPECT_TRUE(PrivateIPv4(Text(server.address))) << Text(server.address);
    EXPECT_GT(Load<int32_t>(server, offsetof(Np_UitServerInfo, port)), 0);
    ExpectTodaysPages<Np_UitEventList>(
        [h](const Np_EventQuery& q, Np_UitEventList& l) { return TSL_NET_UIT_GetEvent(h, q, &l); });
}

// Each family's first reads; a family of the list without them does not build.
template <tsl::Family F>
struct FirstReads;
template <>
struct FirstReads<tsl::Family::Acc> {
    static constexpr auto of = AccReads;
};
template <>
struct FirstReads<tsl::Family::IoT> {
    static constexpr auto of = IoTReads;
};
template <>
struct FirstReads<tsl::Family::Fsu> {
    static constexpr auto of = FsuReads;
};
template <>
struct FirstReads<tsl::Family::Ntp> {
    static constexpr auto of = NtpReads;
};
template <>
struct FirstReads<tsl::Family::Fpr> {
    static constexpr auto of = FprReads;
};
template <>
struct FirstReads<tsl::Family::Uit> {
    static constexpr auto of = UitReads;
};

// Built once at static initialisation by visiting each family tsl::ForEachFamily offers, in its
// visiting order. decltype(family)::value is the template argument, so each visited object's type
// carries the family as a static value. tsl::TypeCode turns it into the login type used by the
// tests.
const std::vector<Family> kFamilies = [] {
    std::vector<Family> all;
    tsl::ForEachFamily([&](auto family) {
        all.push_back({tsl::TypeCode(family), FirstReads<decltype(family)::value>::of});
    });
    return all;
}();

// What every type answers first: clock, identity, network, buses, NTP, log.
void CommonReads(int h) {
    Np_Time time{};
    ASSERT_EQ(TSL_NET_DEV_GetTime(h, &time), 0);
    // The year may not be earlier than the host's. The month and day bounds reject a zeroed
    // record, whose month and day are 0.
    EXPECT_GE(time.year, Now().tm_year + 1900);
    EXPECT_GE(time.month, 1);
    EXPECT_LE(time.month, 12);
    EXPECT_GE(time.day, 1);
    EXPECT_LE(time.day, 31);
    // After both times are taken as local time, the device clock must be within five seconds of
    // the host clock.
    EXPECT_NEAR(static_cast<double>(HostTime(time)), static_cast<double>(std::time(nullptr)), 5)
        << "the host's local time";

    Np_DeviceInfo info{};
    ASSERT_EQ(TSL_NET_DEV_GetDeviceInfo(h, &info), 0);
    // All six identity text fields must be filled in.
    for (const std::string& field :
         {Text(info.serialNo), Text(info.deviceName), Text(info.deviceModel), Text(info.protocolVersion),
          Text(info.firmwareVersion), Text(info.hardwareVersion)})
        EXPECT_FALSE(field.empty());
    unsigned octets[6];
    char end = 0;
    // sscanf must convert exactly six hex pairs. The trailing %c makes it return 7 when anything
    // follows the sixth pair, and a missing pair gives fewer than 6.
    ASSERT_EQ(std::sscanf(info.mac, "%2x:%2x:%2x:%2x:%2x:%2x%c", &octets[0], &octets[1], &octets[2],
                          &octets[3], &octets[4], &octets[5], &end),
              6)
        << Text(info.mac);
    // The low two bits of the first octet must be binary 10: bit 1 set for a locally administered
    // address, bit 0 clear for unicast. A first octet of 0x02 passes, while 0x00 and 0x03 both
    // fail.
    EXPECT_EQ(octets[0] & 0x03, 0x02u) << "a locally administered unicast address: " << Text(info.mac);

    Np_DeviceNameInfo name{};
    ASSERT_EQ(TSL_NET_DEV_GetDeviceNameInfo(h, &name), 0);
    // The short name record must agree with the name and model in the full device information.
    EXPECT_EQ(Text(name.name), Text(info.deviceName));
    EXPECT_EQ(Text(name.model), Text(info.deviceModel));

    for (auto get : {TSL_NET_DEV_GetDeviceNetworkInfo, TSL_NET_DEV_GetDeviceNetworkInfo2}) {
        Np_DeviceNetworkInfo net{};
        ASSERT_EQ(get(h, &net), 0);
        EXPECT_TRUE(PrivateIPv4(Text(net.ip))) << Text(net.ip);
        EXPECT_TRUE(PrivateIPv4(Text(net.gateway))) << Text(net.gateway);
        EXPECT_EQ(Text(net.mask), "255.255.255.0");
        EXPECT_GT(Load<int32_t>(net, offsetof(Np_DeviceNetworkInfo, port)), 0);
    }

    Np_DeviceRs485Info bus{};
    ASSERT_EQ(TSL_NET_DEV_GetDeviceRs485Info(h, &bus), 0);
    // Upstream and downstream are copied into the loop's initializer list and checked alike.
    for (const Np_Rs485Port& port : {bus.upstream, bus.downstream}) {
        EXPECT_GE(port.baudRate, 1200);
        EXPECT_EQ(port.dataBits, 8);
        EXPECT_GE(port.stopBits, 1);
        EXPECT_LE(port.parity, 2);
    }

    Np_NtpInfo ntp{};
    ASSERT_EQ(TSL_NET_DEV_GetNtpInfo(h, &ntp), 0);
    EXPECT_EQ(ntp.enable, 1);
    EXPECT_TRUE(PrivateIPv4(Text(ntp.serverIp))) << Text(ntp.serverIp);
    // serverPort is read through Load and must be 123, the standard NTP port.
    EXPECT_EQ(Load<int32_t>(ntp, offsetof(Np_NtpInfo, serverPort)), 123);

    // The device log pages the same way as an event list.
    ExpectTodaysPages<Np_LogList>(
        [h](const Np_EventQuery& q, Np_LogList& l) { return TSL_NET_DEV_GetLog(h, q, &l); });
}

TEST(Plausible, FirstReadsOfEveryFamilyLookLikeADeviceInService) {
    // An ASSERT failing inside CommonReads or a family's reads returns only from that helper, so
    // the remaining reads and families still run. SCOPED_TRACE tags every failure with the
    // family's type code.
    for (const Family& family : kFamilies) {
        SCOPED_TRACE("type " + std::to_string(family.type));
        SimLogin device(family.type);
        ASSERT_GT(device.handle, 0);
        // The plausible records are applied to the simulated device behind the session before any
        // read.
        devsim::plausible::Apply(*device.device);
        CommonReads(device.handle);
        // Reads of the family's own records run on the same handle after the common ones.
        family.firstReads(device.handle);
    }
}

// A set time reads back as set and runs on from there; a record that is no
// date is refused and the clock keeps its time.
TEST(Plausible, TheClockRunsOnFromWhatWasSet) {
    SimLogin device(TSL_DEVICE_ACC);
    ASSERT_GT(device.handle, 0);
    // RunClock is applied before the set, so the read-back may lie up to three seconds after the
    // set time, which the bounds below allow.
    devsim::plausible::RunClock(*device.device);
    // Two seconds before the end of February. A read two seconds later is the first second of
    // March, and difftime of the HostTime values still gives 2.
    const Np_Time set{2031, 2, 28, 23, 59, 58, 0};
    ASSERT_EQ(TSL_NET_DEV_SetTime(device.handle, set), 0);
    // The record stored under "time" must hold exactly the bytes of the value set.
    EXPECT_EQ(device.device->GetRecord("time", {}), BytesOf(set));
    Np_Time read{};
    ASSERT_EQ(TSL_NET_DEV_GetTime(device.handle, &read), 0);
    const double since = std::difftime(HostTime(read), HostTime(set));
    EXPECT_GE(since, 0);
    EXPECT_LE(since, 3);

    // Month 13, February 30, hour 24 and an all-zero time must each be refused with
    // ERR_DEV_INVALID_PARAM.
    const Np_Time refused[] = {{2031, 13, 1, 0, 0, 0, 0},
                               {2031, 2, 30, 0, 0, 0, 0},
                               {2031, 1, 1, 24, 0, 0, 0},
                               {0, 0, 0, 0, 0, 0, 0}};
    for (const Np_Time& t : refused) {
        EXPECT_EQ(TSL_NET_DEV_SetTime(device.handle, t), ERR_DEV_INVALID_PARAM);
        ASSERT_EQ(TSL_NET_DEV_GetTime(device.handle, &read), 0);
        // After each refusal the clock must still be in the year that was set, so a refused write
        // never reached it.
        EXPECT_EQ(read.year, 2031);
    }
}

// Stored records change as the device is told and the lists empty when
// cleared, plausible records or not.
TEST(Plausible, WritesAndClearsStillTakeEffect) {
    SimLogin device(TSL_DEVICE_UIT);
    ASSERT_GT(device.handle, 0);
    devsim::plausible::Apply(*device.device);
    Np_DeviceNameInfo name{};
    // After the set, the read-back must match byte for byte, including the zero padding after each
    // string.
    std::strcpy(name.name, "西门用传");
    std::strcpy(name.model, "TSL-UT106");
    ASSERT_EQ(TSL_NET_DEV_SetDeviceNameInfo(device.handle, name), 0);
    Np_DeviceNameInfo read{};
    ASSERT_EQ(TSL_NET_DEV_GetDeviceNameInfo(device.handle, &read), 0);
    EXPECT_EQ(BytesOf(read), BytesOf(name));

    ASSERT_EQ(TSL_NET_DEV_ClearLog(device.handle), 0);
    Np_LogList log{};
    ASSERT_EQ(TSL_NET_DEV_GetLog(device.handle, TodaysPage(1), &log), 0);
    // Clearing the log writes one line of its own, so today's log then holds only that line.
    ASSERT_EQ(log.total, 1) << "the clear itself";
    EXPECT_EQ(Text(log.records[0].content), "清空日志");
    ASSERT_EQ(TSL_NET_DEV_ClearEvent(device.handle), 0);
    Np_UitEventList events{};
    ASSERT_EQ(TSL_NET_UIT_GetEvent(device.handle, TodaysPage(1), &events), 0);
    // Events, unlike the log, leave nothing behind after a clear.
    EXPECT_EQ(events.total, 0);
}

// ------------------------------------------------------------ access controller

// The ids a controller lists for one kind of its settings.
std::vector<int> IdsOf(int h, uint32_t kind) {
    Np_IdListQuery query{};
    query.kind = kind;
    Np_IdList list{};
    // Kinds are used in this file as follows: 0 linkages, 1 combinations, 2 plan templates, 3 week
    // plans, 4 holiday plans, 5 work modes. A failed read is reported, and the ids filled so far
    // are still returned.
    EXPECT_EQ(TSL_NET_DEV_GetIdList(h, query, &list), 0) << "kind " << kind;
    EXPECT_LE(list.count, sizeof list.ids);
    return std::vector<int>(list.ids, list.ids + std::min<size_t>(list.count, sizeof list.ids));
}

bool Holds(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Every record of a stored list, oldest first, read page by page.
template <class List, class Record = std::remove_reference_t<decltype(List{}.records[0])>>
std::vector<Record> AllRecords(const std::function<int(const Np_EventQuery&, List&)>& read) {
    std::vector<Record> all;
    // Pages run from 1 upward, five records each. The loop stops on an empty page or once the
    // gathered count reaches total: a total of 12 reads pages of 5, 5 and 2 and stops after the
    // third.
    for (int page = 1;; ++page) {
        Np_EventQuery q{};  // no start and no end
        q.pageNo = page;
        q.pageSize = 5;
        List list{};
        EXPECT_EQ(read(q, list), 0);
        // At most five records are taken from a page, even if count claims more.
        for (int i = 0; i < list.count && i < 5; ++i) all.push_back(list.records[i]);
        if (list.count <= 0 || int(all.size()) >= list.total) return all;
    }
}

// `call(record)` on a zeroed record, which `out` then holds as read.
template <class Record, class Call>
int ReadInto(devsim::Bytes& out, Call call) {
    // The record starts zeroed, so any byte the call leaves alone stays 0 in `out`. The call's
    // status is returned after the bytes are captured.
    Record r{};
    const int result = call(r);
    out = BytesOf(r);
    return result;
}

// Asks the reader at one bus address for its serial, into a zeroed 32-byte buffer. An empty result
// is what the tests below count as a reader that does not answer.
std::string ReaderSerial(int h, int address) {
    Np_AccReaderId query{};
    query.address = static_cast<uint8_t>(address);
    char serial[32] = {};
    EXPECT_EQ(TSL_NET_Acc_GetReaderId(h, query, serial), 0) << "address " << address;
    return std::string(serial, strnlen(serial, sizeof serial));
}

// What the controller's pages read first, each as its page's first press
// asks: a keyed read names the first id its list offers (door and reader 1
// where the page offers no list). The simulator echoes the key into a
// record it does not hold, so only what follows the key counts.
TEST(Plausible, AccessControllerPagesFirstReadsAreNotAllZero) {
    SimLogin device(TSL_DEVICE_ACC);
    ASSERT_GT(device.handle, 0);
    devsim::plausible::Apply(*device.device);
    const int h = device.handle;
    // Gives the first id the controller lists for a kind, or 0 when it lists none. In that case
    // the keyed read asks for id 0.
    const auto first = [h](uint32_t kind) {
        const std::vector<int> ids = IdsOf(h, kind);
        return ids.empty() ? 0 : ids.front();
    };
    using devsim::Bytes;
    // keyBytes is how many leading bytes of a record are the key the test wrote: 1 for a one-byte
    // door or id, 2 for a two-byte plan id. They are skipped because an echoed key alone would
    // make the record non-zero.
    const struct {
        const char* what;
        size_t keyBytes;
        std::function<int(Bytes&)> read;
    } reads[] = {
        {"parameters", 0,
         [&](Bytes& b) {
             return ReadInto<Np_AccDeviceInfo>(b, [&](auto& r) { return TSL_NET_Acc_GetDeviceInfo(h, &r); });
         }},
        {"storage", 0,
         [&](Bytes& b) {
             return ReadInto<Np_AccFlashInfo>(b, [&](auto& r) { return TSL_NET_Acc_GetFlashInfo(h, &r); });
         }},
        {"system text", 0,
         [&](Bytes& b) {
             // The system text goes into a zeroed 256-byte buffer, and all 256 bytes are kept, so
             // any non-zero byte in it counts.
             char text[256] = {};
             const int result = TSL_NET_Acc_GetSystemInfo(h, text);
             b.assign(text, text + sizeof text);
             return result;
         }},
        {"reader 1", 0,
         [&](Bytes& b) {
             // The reader's serial is the whole record, and this read always reports 0. An empty
             // serial gives a zero-length record, which the size check below rejects.
             const std::string serial = ReaderSerial(h, 1);
             b.assign(serial.begin(), serial.end());
             return 0;
         }},
        {"interlock of door 1", 1,
         [&](Bytes& b) {
             return ReadInto<Np_AccMultiLockInfo>(b, [&](auto& r) {
                 r.doorNo = 1;
                 return TSL_NET_Acc_GetMultiLockInfo(h, &r);
             });
         }},
        {"anti-passback", 0,
         [&](Bytes& b) {
             return ReadInto<Np_AccAntiInfo>(b, [&](auto& r) { return TSL_NET_Acc_GetAntiInfo(h, &r); });
         }},
        {"combination", 1,
         [&](Bytes& b) {
             return ReadInto<Np_AccMultiCardInfo>(b, [&](auto& r) {
                 // Each keyed read asks for the first listed id of its kind: combination from kind
                 // 1, linkage from 0, week plan from 3, holiday plan from 4, template from 2.
                 r.combinationId = static_cast<uint8_t>(first(1));
                 return TSL_NET_Acc_GetMultiCardInfo(h, &r);
             });
         }},
        {"linkage", 1,
         [&](Bytes& b) {
             return ReadInto<Np_AccLinkageInfo>(b, [&](auto& r) {
                 r.linkageId = static_cast<uint8_t>(first(0));
                 return TSL_NET_Acc_GetLinkageInfo(h, &r);
             });
         }},
        {"week plan", 2,
         [&](Bytes& b) {
             return ReadInto<Np_WeekPlan>(b, [&](auto& r) {
                 r.id = static_cast<uint16_t>(first(3));
                 return TSL_NET_DEV_GetWeekPlan(h, &r);
             });
         }},
        {"holiday plan", 2,
         [&](Bytes& b) {
             return ReadInto<Np_HolidayPlan>(b, [&](auto& r) {
                 r.id = static_cast<uint16_t>(first(4));
                 return TSL_NET_DEV_GetHolidayPlan(h, &r);
             });
         }},
        {"plan template", 2,
         [&](Bytes& b) {
             return ReadInto<Np_PlanTemplate>(b, [&](auto& r) {
                 r.id = static_cast<uint16_t>(first(2));
                 return TSL_NET_DEV_GetPlanTemplate(h, &r);
             });
         }},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.what);
        Bytes record;
        ASSERT_EQ(read.read(record), 0);
        // The record must be longer than its key, so begin() + keyBytes is a valid start and at
        // least one byte follows the key.
        ASSERT_GT(record.size(), read.keyBytes);
        EXPECT_TRUE(
            std::any_of(record.begin() + read.keyBytes, record.end(), [](uint8_t b) { return b != 0; }));
    }
}

// The storage page's figures are those of the cards, events and log the
// controller answers for, and its system text names the controller its
// device information describes, with the readers its bus answers from.
TEST(Plausible, AccessControllerStorageAndSystemTextAgreeWithItsRecords) {
    SimLogin device(TSL_DEVICE_ACC);
    ASSERT_GT(device.handle, 0);
    devsim::plausible::Apply(*device.device);
    const int h = device.handle;
    Np_AccFlashInfo flash{};
    ASSERT_EQ(TSL_NET_Acc_GetFlashInfo(h, &flash), 0);

    // Only known cards that come back with a user name count as held. The flash figure must equal
    // that count.
    size_t cards = 0;
    for (const Np_AccCardInfo& known : devsim::plausible::AccCards()) {
        Np_AccCardInfo card{};
        std::strcpy(card.cardNo, known.cardNo);
        ASSERT_EQ(TSL_NET_Acc_GetCardInfo(h, &card), 0);
        if (!Text(card.userName).empty()) ++cards;
    }
    EXPECT_EQ(flash.cardsIssued, cards);
    Np_EventQuery everything{};  // no start and no end
    everything.pageNo = 1;
    everything.pageSize = 5;
    Np_AccEventList events{};
    ASSERT_EQ(TSL_NET_Acc_GetEvent(h, everything, &events), 0);
    // Only page 1 is read: its total is the stored event count compared with eventsStored.
    EXPECT_EQ(flash.eventsStored, static_cast<uint32_t>(events.total));
    Np_LogList log{};
    ASSERT_EQ(TSL_NET_DEV_GetLog(h, everything, &log), 0);
    // Gives the smallest number of bytes the held records take. For example, 3 cards, 12 events
    // and 4 log lines need 3 card records, 12 event records and 4 log records by size. storageUsed
    // must be at least that and below storageSize.
    const uint64_t held = cards * sizeof(Np_AccCardInfo) + size_t(events.total) * sizeof(Np_AccEventInfo) +
                          size_t(log.total) * sizeof(Np_LogInfo);
    EXPECT_GE(flash.storageUsed, held) << "what it holds takes room";
    EXPECT_LT(flash.storageUsed, flash.storageSize);
    // Capacities are widened to 64 bits before multiplying, so capacity times record size is
    // computed without wrapping at 32 bits.
    EXPECT_LE(uint64_t(flash.cardCapacity) * sizeof(Np_AccCardInfo) +
                  uint64_t(flash.eventCapacity) * sizeof(Np_AccEventInfo),
              flash.storageSize)
        << "a full store fits";

    char system[256] = {};
    ASSERT_EQ(TSL_NET_Acc_GetSystemInfo(h, system), 0);
    const std::string text = Text(system);
    // Text stops at the first zero or at 256 bytes. A length below 256 means a terminator was
    // found inside the buffer.
    EXPECT_LT(text.size(), sizeof system) << "ends within its field";
    Np_DeviceInfo info{};
    ASSERT_EQ(TSL_NET_DEV_GetDeviceInfo(h, &info), 0);
    // Model, serial, firmware and hardware versions must each appear somewhere in the system text.
    for (const std::string& field : {Text(info.deviceModel), Text(info.serialNo), Text(info.firmwareVersion),
                                     Text(info.hardwareVersion)})
        EXPECT_NE(text.find(field), std::string::npos) << field << " in\n" << text;
    int readers = 0;
    // Readers are counted over bus addresses 1 to 8 by whether they return a serial. The system
    // text must contain the phrase built from that count, written in decimal.
    for (int address = 1; address <= 8; ++address) readers += !ReaderSerial(h, address).empty();
    EXPECT_GT(readers, 0);
    EXPECT_NE(text.find("读卡器：" + std::to_string(readers) + "个在线"), std::string::npos) << text;
}

// Every number one setting gives for another names one the controller
// lists and holds: templates their week and holiday plans, doors, work
// modes and combinations their template, combinations card groups that
// cards are in; interlocks go both ways and anti-passback readers answer.
TEST(Plausible, AccessControllerSettingsNameOnlyWhatItHolds) {
    SimLogin device(TSL_DEVICE_ACC);
    ASSERT_GT(device.handle, 0);
    devsim::plausible::Apply(*device.device);
    const int h = device.handle;
    // All three lists must be non-empty, since the checks below require every reference to land in
    // one of them.
    const std::vector<int> templates = IdsOf(h, 2), weeks = IdsOf(h, 3), holidays = IdsOf(h, 4);
    ASSERT_FALSE(templates.empty());
    ASSERT_FALSE(weeks.empty());
    ASSERT_FALSE(holidays.empty());

    for (int id : weeks) {
        Np_WeekPlan plan{};
        plan.id = static_cast<uint16_t>(id);
        ASSERT_EQ(TSL_NET_DEV_GetWeekPlan(h, &plan), 0);
        bool open = false;
        for (int day = 0; day < 7; ++day) {
            // Only each day's first segment is looked at. A day opens when that segment ends at a
            // later hour than it starts, so a zeroed segment, 0 to 0, is closed.
            const Np_TimeSegment first = plan.days[day].segments[0];
            open = open || first.endHour > first.startHour;
        }
        EXPECT_TRUE(open) << "week plan " << id << " opens on some day";
    }
    const int year = Now().tm_year + 1900;
    for (int id : holidays) {
        Np_HolidayPlan plan{};
        plan.id = static_cast<uint16_t>(id);
        ASSERT_EQ(TSL_NET_DEV_GetHolidayPlan(h, &plan), 0);
        EXPECT_EQ(plan.startDate.year, year) << "holiday plan " << id;
        EXPECT_GE(plan.startDate.month, 1);
        EXPECT_GE(plan.startDate.day, 1);
        // Dates become year×10000 + month×100 + day, so a single comparison orders them. Month 3,
        // day 5 adds 305 to the scaled year.
        const auto day = [](const Np_Date& d) { return d.year * 10000 + d.month * 100 + d.day; };
        EXPECT_LE(day(plan.startDate), day(plan.endDate));
    }
    for (int id : templates) {
        SCOPED_TRACE("template " + std::to_string(id));
        Np_PlanTemplate plan{};
        plan.id = static_cast<uint16_t>(id);
        ASSERT_EQ(TSL_NET_DEV_GetPlanTemplate(h, &plan), 0);
        EXPECT_FALSE(Text(plan.name).empty());
        EXPECT_TRUE(Holds(weeks, plan.weekPlanId)) << plan.weekPlanId;
        for (size_t i = 0; i < 24; ++i) {
            // Twenty-four two-byte holiday ids are read at 0, 2, …, 46 bytes past holidayPlanIds.
            // Id 0 marks an empty slot and is skipped.
            const auto holiday = Load<uint16_t>(plan, offsetof(Np_PlanTemplate, holidayPlanIds) + 2 * i);
            if (holiday != 0) {
                EXPECT_TRUE(Holds(holidays, holiday)) << holiday;
            }
        }
    }

    // Doors 1 to 4 must each name a listed template. For every door an interlock names, that
    // door's own interlock must name this door back.
    for (uint8_t door = 1; door <= 4; ++door) {
        Np_AccChannelInfo channel{};
        channel.channel = door;
        ASSERT_EQ(TSL_NET_Acc_GetChannelInfo(h, &channel), 0);
        EXPECT_TRUE(Holds(templates, channel.templateId)) << "door " << int(door);
        Np_AccMultiLockInfo lock{};
        lock.doorNo = door;
        ASSERT_EQ(TSL_NET_Acc_GetMultiLockInfo(h, &lock), 0);
        for (int i = 0; i < lock.count; ++i) {
            Np_AccMultiLockInfo other{};
            other.doorNo = lock.doors[i];
            ASSERT_EQ(TSL_NET_Acc_GetMultiLockInfo(h, &other), 0);
            bool back = false;
            for (int j = 0; j < other.count; ++j) back = back || other.doors[j] == door;
            EXPECT_TRUE(back) << "door " << int(other.doorNo) << " locks door " << int(door) << " back";
        }
    }
    for (int id : IdsOf(h, 5)) {
        Np_AccWorkModeParams mode{};
        mode.workModeId = static_cast<uint8_t>(id);
        ASSERT_EQ(TSL_NET_Acc_GetWorkModeParams(h, &mode), 0);
        EXPECT_TRUE(Holds(templates, mode.templateId)) << "work mode " << id;
    }

    // Group numbers are gathered from every known card, duplicates kept, with zero entries skipped
    // as empty. Every group a combination names must be among them.
    std::vector<int> groups;
    for (const Np_AccCardInfo& card : devsim::plausible::AccCards()) {
        Np_AccCardGroupInfo query{};
        std::strcpy(query.cardNo, card.cardNo);
        Np_AccCardGroupList list{};
        ASSERT_EQ(TSL_NET_Acc_GetCardGroupInfo(h, query, &list), 0);
        for (size_t i = 0; i < sizeof list.groups; ++i)
            if (list.groups[i] != 0) groups.push_back(list.groups[i]);
    }
    const std::vector<int> combinations = IdsOf(h, 1);
    EXPECT_FALSE(combinations.empty());
    for (int id : combinations) {
        SCOPED_TRACE("combination " + std::to_string(id));
        Np_AccMultiCardInfo rule{};
        rule.combinationId = static_cast<uint8_t>(id);
        ASSERT_EQ(TSL_NET_Acc_GetMultiCardInfo(h, &rule), 0);
        EXPECT_TRUE(Holds(templates, rule.templateId)) << rule.templateId;
        EXPECT_GE(rule.count, 2) << "more than one card";
        // At most five groups are read from a combination, whatever count says.
        for (int i = 0; i < rule.count && i < 5; ++i)
            EXPECT_TRUE(Holds(groups, rule.groups[i])) << int(rule.groups[i]);
    }
    EXPECT_FALSE(IdsOf(h, 0).empty()) << "linkage tasks";

    Np_AccAntiInfo anti{};
    ASSERT_EQ(TSL_NET_Acc_GetAntiInfo(h, &anti), 0);
    EXPECT_GE(anti.count, 2);
    // Each anti-passback reader address must answer with a serial.
    for (int i = 0; i < anti.count; ++i)
        EXPECT_FALSE(ReaderSerial(h, anti.readers[i]).empty()) << "reader " << int(anti.readers[i]);
}

// A controller's records name only the doors it has, those whose settings
// it holds and its system text counts: card rights, interlocks,
// combinations, work modes, linkages and events.
TEST(Plausible, AccessControllerRecordsNameOnlyItsDoors) {
    SimLogin device(TSL_DEVICE_ACC);
    ASSERT_GT(device.handle, 0);
    devsim::plausible::Apply(*device.device);
    const int h = device.handle;
    // A door the store does not hold reads back as its key alone.
    std::vector<int> doors;
    // Doors 1 to 16 are probed in ascending order.
    for (int door = 1; door <= 16; ++door) {
        Np_AccChannelInfo channel{};
        channel.channel = static_cast<uint8_t>(door);
        ASSERT_EQ(TSL_NET_Acc_GetChannelInfo(h, &channel), 0);
        const devsim::Bytes bytes = BytesOf(channel);
        // Byte 0 is the echoed channel number, so a door counts as held only when some later byte
        // is non-zero.
        if (std::any_of(bytes.begin() + 1, bytes.end(), [](uint8_t b) { return b != 0; }))
            doors.push_back(door);
    }
    ASSERT_FALSE(doors.empty());
    // Doors are gathered in ascending order starting from 1, so a last entry equal to the count
    // means there are no gaps. For example, {1, 2, 4} has a last entry of 4 but a size of 3, and
    // fails.
    EXPECT_EQ(doors.back(), int(doors.size())) << "doors numbered from 1";
    // counts[n] is the word the system text must carry, followed by 门, for n doors. Index 0 is
    // empty, and the ASSERT_LT keeps the door count inside the table's eight.
    const char* const counts[] = {"", "单", "双", "三", "四", "五", "六", "七", "八"};
    ASSERT_LT(doors.size(), std::size(counts));
    char system[256] = {};
    ASSERT_EQ(TSL_NET_Acc_GetSystemInfo(h, system), 0);
    EXPECT_NE(Text(system).find(std::string(counts[doors.size()]) + "门"), std::string::npos) << Text(system);

    for (const Np_AccCardInfo& known : devsim::plausible::AccCards()) {
        Np_AccCardInfo card{};
        std::strcpy(card.cardNo, known.cardNo);
        ASSERT_EQ(TSL_NET_Acc_GetCardInfo(h, &card), 0);
        for (int door = 1; door <= 16; ++door)
            if (Load<uint16_t>(card, offsetof(Np_AccCardInfo, doorRights) + 2 * (door - 1)) != 0) {
                EXPECT_TRUE(Holds(doors, door))
                    << "card " << Text(card.cardNo) << " has rights on door " << door;
            }
    }
    for (int door = 1; door <= 16; ++door) {
        Np_AccMultiLockInfo lock{};
        lock.doorNo = static_cast<uint8_t>(door);
        ASSERT_EQ(TSL_NET_Acc_GetMultiLockInfo(h, &lock), 0);
        // A door with interlocks must be held, and so must each door it interlocks with.
        if (lock.count > 0) {
            EXPECT_TRUE(Holds(doors, door)) << "interlock of door " << door;
        }
        for (int i = 0; i < lock.count; ++i) EXPECT_TRUE(Holds(doors, lock.doors[i])) << "interlocked door";
    }
    for (int id : IdsOf(h, 1)) {
        Np_AccMultiCardInfo rule{};
        rule.combinationId = static_cast<uint8_t>(id);
        ASSERT_EQ(TSL_NET_Acc_GetMultiCardInfo(h, &rule), 0);
        EXPECT_TRUE(Holds(doors, rule.doorNo)) << "combination " << id;
    }
    for (int id : IdsOf(h, 5)) {
        Np_AccWorkModeParams mode{};
        mode.workModeId = static_cast<uint8_t>(id);
        ASSERT_EQ(TSL_NET_Acc_GetWorkModeParams(h, &mode), 0);
        EXPECT_TRUE(Holds(doors, mode.channel)) << "work mode " << id;
    }
    for (int id : IdsOf(h, 0)) {
        Np_AccLinkageInfo task{};
        task.linkageId = static_cast<uint8_t>(id);
        ASSERT_EQ(TSL_NET_Acc_GetLinkageInfo(h, &task), 0);
        // Only an input or output whose source is 0 is treated as a door number; other sources are
        // not checked here.
        if (task.inputSource == 0) {
            EXPECT_TRUE(Holds(doors, task.inputNo)) << "linkage " << id;
        }
        if (task.outputSource == 0) {
            EXPECT_TRUE(Holds(doors, task.outputNo)) << "linkage " << id;
        }
    }
    const auto events = AllRecords<Np_AccEventList>(
        [h](const Np_EventQuery& q, Np_AccEventList& l) { return TSL_NET_Acc_GetEvent(h, q, &l); });
    EXPECT_FALSE(events.empty());
    // Every stored access event, on every page, must name a held door.
    for (const Np_AccEventInfo& e : events) EXPECT_TRUE(Holds(doors, e.doorNo)) << "event " << e.eventCode;
}

// A swipe names a card as the controller holds it: refused as unknown only
// when it holds none of that number, opened as the first card only by its
// first card, refused as expired only past the card's end.
TEST(Plausible, AccessEventsNameCardsAsTheControllerHoldsThem) {
    SimLogin device(TSL_DEVICE_ACC);
    ASSERT_GT(device.handle, 0);
    devsim::plausible::Apply(*device.device);
    const int h = device.handle;
    // The three event codes this test sorts swipes by.
    constexpr int32_t kFirstCard = 2, kUnknown = 5, kExpired = 6;
    const auto events = AllRecords<Np_AccEventList>(
        [h](const Np_EventQuery& q, Np_AccEventList& l) { return TSL_NET_Acc_GetEvent(h, q, &l); });
    std::set<int32_t> codes;
    for (const Np_AccEventInfo& e : events) {
        SCOPED_TRACE("event " + std::to_string(e.eventCode) + " of card " + Text(e.cardNo));
        codes.insert(e.eventCode);
        Np_AccCardInfo card{};
        // One byte fewer than cardNo holds is copied, so the last byte stays zero from the zeroed
        // record and Text stops within the field.
        std::memcpy(card.cardNo, e.cardNo, sizeof card.cardNo - 1);
        ASSERT_EQ(TSL_NET_Acc_GetCardInfo(h, &card), 0);
        const bool held = !Text(card.userName).empty();
        // A card counts as held when its lookup returns a user name. It must be held for every
        // event except the unknown-card code, and unheld for that one.
        EXPECT_EQ(held, e.eventCode != kUnknown);
        if (e.eventCode == kFirstCard) {
            // A first-card event must come from a card whose firstCard flag is 1.
            EXPECT_EQ(card.firstCard, 1);
        }
        if (held) {
            // For a held card, the event must be later than the card's validTo exactly when its
            // code is the expired one.
            EXPECT_EQ(HostTime(e.time) > HostTime(card.validTo), e.eventCode == kExpired);
        }
    }
    // Each of the three codes must occur at least once among all the events.
    EXPECT_TRUE(codes.count(kFirstCard) && codes.count(kUnknown) && codes.count(kExpired))
        << "a swipe of each kind";
}

// Every week plan has one entry per weekday, Sunday (0) to Saturday (6),
// and the first, the office's, opens on working days only.
TEST(Plausible, WeekPlansKeepTheirWeekdays) {
    SimLogin device(TSL_DEVICE_ACC);
    ASSERT_GT(device.handle, 0);
    devsim::plausible::Apply(*device.device);
    const std::vector<int> weeks = IdsOf(device.handle, 3);
    ASSERT_FALSE(weeks.empty());
    for (int id : weeks) {
        SCOPED_TRACE("week plan " + std::to_string(id));
        Np_WeekPlan plan{};
        plan.id = static_cast<uint16_t>(id);
        ASSERT_EQ(TSL_NET_DEV_GetWeekPlan(device.handle, &plan), 0);
        std::set<int> weekdays;
        // open is indexed by weekday and guarded to 0–6, so an out-of-range weekday shows up only
        // in the set comparison below.
        bool open[7] = {};
        for (const Np_PlanDay& day : plan.days) {
            weekdays.insert(day.weekday);
            const Np_TimeSegment first = day.segments[0];
            if (day.weekday <= 6) open[day.weekday] = first.endHour > first.startHour;
        }
        // The weekdays must be exactly 0 to 6. A repeated day fails, and so does a zeroed day
        // list, which gives the set {0}.
        EXPECT_EQ(weekdays, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
        // Only the first listed plan must be open exactly from Monday to Friday.
        if (id != weeks.front()) continue;
        for (int weekday = 0; weekday < 7; ++weekday)
            EXPECT_EQ(open[weekday], weekday >= 1 && weekday <= 5) << "weekday " << weekday << " (0 Sunday)";
    }
}

// The first read of each page of the IoT device, the FSU's base page and the
// fingerprint reader's information and parameters. A key the store does not
// hold reads back as a zero record carrying the key, so a reply must hold
// more than the record the page sent.
struct FirstRead {
    const char* what;
    // Fills `sent` with the record as passed in and `got` with the record as returned, then
    // returns the call's status.
    std::function<int(int handle, devsim::Bytes& sent, devsim::Bytes& got)> read;
};

template <class Record>
FirstRead ReadOf(const char* what, Record sent, int (*get)(int, Record*)) {
    return {what, [sent, get](int h, devsim::Bytes& out, devsim::Bytes& got) {
                Record r = sent;
                const int rc = get(h, &r);
                out = BytesOf(sent);
                got = BytesOf(r);
                return rc;
            }};
}

template <class Record>
Record Keyed(uint8_t key) {
    Record r{};
    std::memcpy(&r, &key, 1);
    return r;
}

TEST(Plausible, FirstReadsOfTheIoTFsuBaseAndFingerprintPagesHoldMoreThanTheirKey) {
    const struct {
        int type;
        std::vector<FirstRead> reads;
    } devices[] = {
        {TSL_DEVICE_IOT,
         {ReadOf("Modbus channel", Keyed<Np_IoTModbusParams>(1), TSL_NET_IoT_GetModbusParams),
          ReadOf("Modbus data", Keyed<Np_IoTModbusData>(1), TSL_NET_IoT_GetModbusData),
          ReadOf("register table", Keyed<Np_IoTRegisterParams>(1), TSL_NET_IoT_GetRegisterParams),
          ReadOf("alarm outputs", Np_IoTAlarmIoInfo{}, TSL_NET_IoT_GetAlarmIoInfo),
          ReadOf("work mode",
                 Keyed<Np_IoTWorkModeParams>(devsim::plausible::IoTWorkModes().front().workModeId),
                 TSL_NET_IoT_GetWorkModeParams),
          ReadOf("LoRa work mode",
                 Keyed<Np_IoTLoraWorkModeParams>(devsim::plausible::IoTLoraWorkModes().front().workModeId),
                 TSL_NET_IoT_GetLoraWorkModeParams)}},
        {TSL_DEVICE_FSU,
         {ReadOf("account 1", Keyed<Np_FsuUserData>(1), TSL_NET_FSU_GetUserData),
          ReadOf("IP binding", Np_FsuIpBindParams{}, TSL_NET_FSU_GetIpBindParams),
          ReadOf("MAC binding", Np_FsuMacBindParams{}, TSL_NET_FSU_GetMacBindParams),
          ReadOf("base parameters", Np_FsuDeviceInfo{}, TSL_NET_FSU_GetDeviceInfo)}},
        {TSL_DEVICE_FPR,
         {ReadOf("information", Np_FprDeviceInfo{}, TSL_NET_FPR_GetDeviceInfo),
          ReadOf("parameters", Np_FprDeviceParams{}, TSL_NET_FPR_GetDeviceParams)}},
    };
    // Each device type gets one session with its records applied. Its reads run in the listed
    // order on that handle, and each reply must differ from the record sent.
    for (const auto& device : devices) {
        SimLogin sim(device.type);
        ASSERT_GT(sim.handle, 0);
        devsim::plausible::Apply(*sim.device);
        for (const FirstRead& read : device.reads) {
            SCOPED_TRACE("type " + std::to_string(device.type) + ": " + read.what);
            devsim::Bytes sent, got;
            ASSERT_EQ(read.read(sim.handle, sent, got), 0);
            EXPECT_NE(got, sent);
        }
    }
}

// Records the IoT device shows on separate pages agree: the Modbus channel,
// its live values and its register table on the registers; the work modes
// on inputs and outputs the device has named.
TEST(Plausible, TheIoTDevicesModbusAndWorkModesAgreeWithItsChannels) {
    SimLogin device(TSL_DEVICE_IOT);
    ASSERT_GT(device.handle, 0);
    devsim::plausible::Apply(*device.device);
    Np_IoTModbusParams channel = Keyed<Np_IoTModbusParams>(1);
    auto data = Keyed<Np_IoTModbusData>(1);
    auto table = Keyed<Np_IoTRegisterParams>(1);
    ASSERT_EQ(TSL_NET_IoT_GetModbusParams(device.handle, &channel), 0);
    ASSERT_EQ(TSL_NET_IoT_GetModbusData(device.handle, &data), 0);
    ASSERT_EQ(TSL_NET_IoT_GetRegisterParams(device.handle, &table), 0);
    // registerCount must be positive, so the loop below checks at least one register.
    ASSERT_GT(channel.registerCount, 0);
    EXPECT_EQ(data.validLength, channel.registerCount);
    EXPECT_EQ(data.deviceType, channel.deviceType);
    for (int i = 0; i < channel.registerCount; ++i) {
        EXPECT_FALSE(Text(data.names[i]).empty()) << i;
        EXPECT_EQ(Text(table.names[i]), Text(data.names[i])) << i;
        EXPECT_EQ(Text(table.units[i]), Text(data.units[i])) << i;
        // registerA is read as an array of four-byte floats, one per register, and each must be
        // non-zero.
        EXPECT_NE(Load<float>(table, offsetof(Np_IoTRegisterParams, registerA) + 4 * i), 0.0f) << i;
    }

    // Work modes and LoRa work modes are read by the ids the plausible set keeps, gathered into
    // one vector, and checked alike below.
    std::vector<Np_IoTWorkModeParams> modes;
    for (const Np_IoTWorkModeParams& kept : devsim::plausible::IoTWorkModes()) {
        modes.push_back(Keyed<Np_IoTWorkModeParams>(kept.workModeId));
        ASSERT_EQ(TSL_NET_IoT_GetWorkModeParams(device.handle, &modes.back()), 0);
    }
    for (const Np_IoTLoraWorkModeParams& kept : devsim::plausible::IoTLoraWorkModes()) {
        modes.push_back(Keyed<Np_IoTLoraWorkModeParams>(kept.workModeId));
        ASSERT_EQ(TSL_NET_IoT_GetLoraWorkModeParams(device.handle, &modes.back()), 0);
    }
    for (const Np_IoTWorkModeParams& mode : modes) {
        SCOPED_TRACE("work mode " + std::to_string(mode.workModeId));
        int inputs = 0, outputs = 0;
        // Ports 1 to 64 map to enable flags 0 to 63. Each enabled input or output must have a
        // name, and each mode must enable at least one of each.
        for (uint8_t port = 1; port <= 64; ++port) {
            if (mode.inputEnable[port - 1]) {
                ++inputs;
                Np_IoTInputParams in{};
                in.channel = port;
                ASSERT_EQ(TSL_NET_IoT_GetInputParams(device.handle, &in), 0);
                EXPECT_FALSE(Text(in.name).empty()) << "input " << int(port);
            }
            if (mode.outputEnable[port - 1]) {
                ++outputs;
                Np_IoTOutputParams out{};
                out.channel = port;
                ASSERT_EQ(TSL_NET_IoT_GetOutputParams(device.handle, &out), 0);
                EXPECT_FALSE(Text(out.name).empty()) << "output " << int(port);
            }
        }
        EXPECT_GT(inputs, 0);
        EXPECT_GT(outputs, 0);
        // templateId is read through Load and must be among the ids listed under kind 2.
        const uint16_t planTemplate = Load<uint16_t>(mode, offsetof(Np_IoTWorkModeParams, templateId));
        EXPECT_TRUE(Holds(IdsOf(device.handle, 2), planTemplate)) << "plan template " << planTemplate;
    }
}

// What the IoT device and the FSU show live agrees with their event logs:
// an input or output is where its latest event left it, and one that is not
// at rest is one the device has named.
TEST(Plausible, LiveStatesAgreeWithTheLatestEvents) {
    {
        SCOPED_TRACE("IoT device");
        SimLogin device(TSL_DEVICE_IOT);
        ASSERT_GT(device.handle, 0);
        devsim::plausible::Apply(*device.device);
        const int h = device.handle;
        const auto named = [h](int channel, bool input) {
            if (input) {
                Np_IoTInputParams in{};
                in.channel = static_cast<uint8_t>(channel);
                return TSL_NET_IoT_GetInputParams(h, &in) == 0 && !Text(in.name).empty();
            }
            Np_IoTOutputParams out{};
            out.channel = static_cast<uint8_t>(channel);
            return TSL_NET_IoT_GetOutputParams(h, &out) == 0 && !Text(out.name).empty();
        };
        std::map<int, int> input, output;  // channel: latest event code
        // AllRecords returns events oldest first, so a later event overwrites an earlier one and
        // each map ends with the latest code per channel. Codes 1009 to 1011 are sorted as input
        // events, 1012 and 1013 as output events.
        for (const Np_LinkageEventInfo& e : AllRecords<Np_IoTEventList>(
                 [h](const Np_EventQuery&q, Np_IoTEventList&l) { return TSL_NET_IoT_GetEvent(h, q, &l); })) {
            if (e.eventCode >= 1009 && e.eventCode <= 1011) input[e.channel] = e.eventCode;
            if (e.eventCode == 1012 || e.eventCode == 1013) output[e.channel] = e.eventCode;
        }
        EXPECT_FALSE(input.empty());
        EXPECT_FALSE(output.empty());
        for (uint8_t group = 1; group <= 8; ++group) {
            Np_IoTInputState in{};
            in.group = group;
            ASSERT_EQ(TSL_NET_IoT_GetInputState(h, &in), 0);
            Np_IoTOutputState out{};
            out.group = group;
            ASSERT_EQ(TSL_NET_IoT_GetOutputState(h, &out), 0);
            for (int port = 0; port < 8; ++port) {
                // Channels run in groups of eight: group 2, port 3 is 8·1 + 3 + 1 = 12.
                const int channel = 8 * (group - 1) + port + 1;
                // State 1 is an input at rest. In an online group, an input elsewhere must have a
                // name, and so must an output whose state is non-zero.
                if (in.online && in.ports[port] != 1) {
                    EXPECT_TRUE(named(channel, true)) << "input " << channel << " not at rest";
                }
                if (out.ports[port] != 0) {
                    EXPECT_TRUE(named(channel, false)) << "output " << channel << " closed";
                }
                if (input.count(channel)) {
                    // An input with events must be at rest exactly when its latest code is 1010.
                    // An output must read 1 when its latest code is 1012, and 0 otherwise.
                    EXPECT_EQ(in.ports[port] == 1, input[channel] == 1010) << "input " << channel;
                }
                if (output.count(channel)) {
                    EXPECT_EQ(out.ports[port], output[channel] == 1012 ? 1 : 0) << "output " << channel;
                }
            }
        }
    }
    {
        SCOPED_TRACE("FSU");
        SimLogin device(TSL_DEVICE_FSU);
        ASSERT_GT(device.handle, 0);
        devsim::plausible::Apply(*device.device);
        const int h = device.handle;
        Np_FsuInputState in{};
        ASSERT_EQ(TSL_NET_FSU_GetInputState(h, &in), 0);
        Np_FsuOutputState out{};
        ASSERT_EQ(TSL_NET_FSU_GetOutputState(h, &out), 0);
        // The FSU reports 16 inputs and 17 outputs, under the same rest rule as the IoT device.
        for (size_t i = 0; i < 16; ++i)
            if (in.state[i] != 1) {
                EXPECT_FALSE(Text(in.name[i]).empty()) << "input " << i + 1 << " not at rest";
            }
        for (size_t i = 0; i < 17; ++i)
            if (out.state[i] != 0) {
                EXPECT_FALSE(Text(out.name[i]).empty()) << "output " << i + 1 << " closed";
            }
        std::map<int, int> input, output;  // channel: latest event code
        for (const Np_FsuEventInfo& e : AllRecords<Np_FsuEventList>(
                 [h](const Np_EventQuery&q, Np_FsuEventList&l) { return TSL_NET_FSU_GetEvent(h, q, &l); })) {
            // sourceType is read through Load. Source 2 is sorted as input events and source 3 as
            // output events; other sources are ignored.
            const int32_t source = Load<int32_t>(e, offsetof(Np_FsuEventInfo, sourceType));
            if (source == 2) input[e.channel] = e.eventCode;
            if (source == 3) output[e.channel] = e.eventCode;
        }
        EXPECT_FALSE(input.empty());
        EXPECT_FALSE(output.empty());
        for (const auto& [channel, code] : input) {
            // The channel must be in range before it indexes the states, and the ASSERT stops the
            // test before an out-of-range index is read.
            ASSERT_TRUE(channel >= 1 && channel <= 16) << channel;
            // An input must be at rest exactly when its latest code is 2101. An output must read 1
            // exactly when its latest code is 2200.
            EXPECT_EQ(in.state[channel - 1] == 1, code == 2101) << "input " << channel;
        }
        for (const auto& [channel, code] : output) {
            ASSERT_TRUE(channel >= 1 && channel <= 17) << channel;
            EXPECT_EQ(out.state[channel - 1], code == 2200 ? 1 : 0) << "output " << channel;
        }
    }
}

// An FSU with IP binding on admits only the bound hosts, so every host its
// own log shows at work there is bound.
TEST(Plausible, TheFsuBindsTheHostsItsLogShows) {
    SimLogin device(TSL_DEVICE_FSU);
    ASSERT_GT(device.handle, 0);
    devsim::plausible::Apply(*device.device);
    Np_FsuIpBindParams bind{};
    ASSERT_EQ(TSL_NET_FSU_GetIpBindParams(device.handle, &bind), 0);
    ASSERT_EQ(bind.enable, 1);
    std::set<std::string> bound;
    // Empty slots of the binding list are left out, so a log line with no IP never matches.
    for (const auto& ip : bind.ip)
        if (!Text(ip).empty()) bound.insert(Text(ip));
    int lines = 0;
    for (int page = 1;; ++page) {
        Np_LogList log{};
        ASSERT_EQ(TSL_NET_DEV_GetLog(device.handle, TodaysPage(page), &log), 0);
        for (int i = 0; i < log.count; ++i, ++lines)
            EXPECT_EQ(bound.count(Text(log.records[i].ipAddress)), 1u) << Text(log.records[i].ipAddress);
        // Stops on an empty page or once the lines read reach the log's total.
        if (log.count == 0 || lines >= log.total) break;
    }
    EXPECT_GT(lines, 0);
}

// The reader's own information names the device its common record does.
TEST(Plausible, TheFingerprintReadersInformationIsItsDevices) {
    SimLogin device(TSL_DEVICE_FPR);
    ASSERT_GT(device.handle, 0);
    devsim::plausible::Apply(*device.device);
    Np_DeviceInfo common{};
    ASSERT_EQ(TSL_NET_DEV_GetDeviceInfo(device.handle, &common), 0);
    Np_FprDeviceInfo info{};
    ASSERT_EQ(TSL_NET_FPR_GetDeviceInfo(device.handle, &info), 0);
    // info.data is read as text: the first 20 bytes are the serial and the next 16 the model, each
    // ending at its first zero.
    const char* text = reinterpret_cast<const char*>(info.data);
    EXPECT_EQ(std::string(text, strnlen(text, 20)), Text(common.serialNo));
    EXPECT_EQ(std::string(text + 20, strnlen(text + 20, 16)), Text(common.deviceModel));
}

}  // namespace

// ------------------------------------------------------------ logs and the FSU's Modbus

namespace {

// A device in service logged in to after it was given its records, as a
// user of tessaly-devsim logs in.
struct InService {
    std::shared_ptr<devsim::SimDevice> device;
    std::unique_ptr<devsim::SimServer> server;
    int handle = 0;
    Np_LoginInfo info{};
    // Records and live events are given to the device before the server starts and the login
    // happens, so the login's own log line comes after everything Apply left.
    explicit InService(int type) : device(std::make_shared<devsim::SimDevice>(static_cast<uint32_t>(type))) {
        devsim::plausible::Apply(*device);
        device->SetLiveEvents({true});
        server = std::make_unique<devsim::SimServer>(device);
        // Logs in over loopback with a 2000 timeout and keeps the login reply in info. A failed
        // login leaves handle not positive, which every test asserts on.
        handle = TSL_NET_DEV_Login(type, "127.0.0.1", server->Port(), "admin", "admin123", 2000, &info);
        EXPECT_GT(handle, 0);
    }
    // Only an opened session is logged out. Afterwards the members go in reverse order of
    // declaration, so the server is destroyed before the device.
    ~InService() {
        if (handle > 0) TSL_NET_DEV_Logout(handle);
    }
};

// Collects today's log page by page, in the order the device returns it, stopping on an empty page
// or once total lines are gathered. Callers take back() as the newest line.
std::vector<Np_LogInfo> WholeLog(int h) {
    std::vector<Np_LogInfo> lines;
    for (int page = 1;; ++page) {
        Np_LogList log{};
        EXPECT_EQ(TSL_NET_DEV_GetLog(h, TodaysPage(page), &log), 0);
        for (int i = 0; i < log.count; ++i) lines.push_back(log.records[i]);
        if (log.count == 0 || int(lines.size()) >= log.total) break;
    }
    return lines;
}

}  // namespace

// Each family's log is its own, and it goes on with what its user does: the
// login, a setting changed, a clear.
TEST(Plausible, EachFamilysLogIsItsOwnAndKeepsWhatItsUserDoes) {
    std::map<int, std::set<std::string>> contents;
    for (const Family& family : kFamilies) {
        SCOPED_TRACE("type " + std::to_string(family.type));
        InService device(family.type);
        ASSERT_GT(device.handle, 0);
        std::vector<Np_LogInfo> log = WholeLog(device.handle);
        ASSERT_GE(log.size(), 2u);
        // The login must be the last line, the newest. It is checked and then dropped, so each
        // family's content set holds only the lines that were there before.
        const Np_LogInfo& login = log.back();
        EXPECT_EQ(Text(login.content), "登录");
        EXPECT_EQ(login.logType, 1);
        EXPECT_EQ(Text(login.ipAddress), "127.0.0.1");
        EXPECT_EQ(Text(login.userName), "admin");
        ExpectToday(login.time);
        log.pop_back();
        for (const Np_LogInfo& line : log) contents[family.type].insert(Text(line.content));

        Np_DeviceNameInfo name{};
        std::strcpy(name.name, "二号设备");
        ASSERT_EQ(TSL_NET_DEV_SetDeviceNameInfo(device.handle, name), 0);
        // After the name change, the newest line must record it, with log type 2.
        const Np_LogInfo changed = WholeLog(device.handle).back();
        EXPECT_EQ(Text(changed.content), "修改设备名称");
        EXPECT_EQ(changed.logType, 2);

        ASSERT_EQ(TSL_NET_DEV_ClearLog(device.handle), 0);
        log = WholeLog(device.handle);
        // After the clear, only the clear's own line may remain.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(Text(log[0].content), "清空日志");
    }
    // Each pair of families is compared once, since a.first < b.first, and no two may have the
    // same set of log contents.
    for (const auto& a : contents) {
        for (const auto& b : contents) {
            if (a.first >= b.first) continue;
            EXPECT_NE(a.second, b.second) << a.first << " and " << b.first;
        }
    }
    // None of the fingerprint reader's log lines may mention NTP.
    for (const std::string& line : contents[TSL_DEVICE_FPR])
        EXPECT_EQ(line.find("NTP"), std::string::npos) << line;
}

// A family's own commands write their own lines: by the command, or by the
// record group its rule keeps, each in the family's words.
TEST(Plausible, AFamilysOwnCommandsWriteItsOwnLogLines) {
    const struct {
        int type;
        std::function<int(int)> act;
        const char* line;
    } cases[] = {
        {TSL_DEVICE_ACC, TSL_NET_Acc_ClearCardInfo, "清空卡"},
        {TSL_DEVICE_FSU, TSL_NET_FSU_ClearUserData, "清空用户"},
        {TSL_DEVICE_FPR, [](int h) { return TSL_NET_FPR_AddUserData(h, Np_FprUserData{}); }, "添加用户"},
        {TSL_DEVICE_UIT, [](int h) { return TSL_NET_UIT_SetManufInfo(h, Np_UitManufInfo{}); },
         "修改厂家信息"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        InService device(c.type);
        ASSERT_GT(device.handle, 0);
        // Each act runs on a fresh in-service device, and the newest log line must then be exactly
        // the case's text.
        ASSERT_EQ(c.act(device.handle), 0);
        EXPECT_EQ(Text(WholeLog(device.handle).back().content), c.line);
    }
}

// The unit's login names its channels per serial port, so the Modbus page
// lists them; the first holds the air conditioner, whose registers the
// register table exports row by row.
TEST(Plausible, TheUnitsModbusChannelsAndRegisterTableAgree) {
    InService device(TSL_DEVICE_FSU);
    ASSERT_GT(device.handle, 0);
    // Byte 122 of the login reply is read as the channel count per serial port. It must be at
    // least 1, and nine times it no more than 16: a count of 1 gives 9 and passes, while 2 gives
    // 18 and fails.
    const int perPort = device.info.data[122];
    ASSERT_GE(perPort, 1);
    EXPECT_LE(9 * perPort, 16) << "no more channels than the unit has peripherals";

    Np_FsuModbusParams first{};
    first.channel = 1;
    ASSERT_EQ(TSL_NET_FSU_GetModbusParams(device.handle, &first), 0);
    EXPECT_EQ(Text(first.name), "机房精密空调1");
    Np_FsuModbusValues values{};
    values.channel = 1;
    ASSERT_EQ(TSL_NET_FSU_GetModbusData(device.handle, &values), 0);
    EXPECT_EQ(values.validLength, first.dataLength);
    Np_FsuRegisterParams group{};
    group.channel = 1;
    ASSERT_EQ(TSL_NET_FSU_GetRegisterParams(device.handle, &group), 0);
    EXPECT_EQ(Text(group.name[0]), "回风温度");

    char folder[] = "/tmp/tsl-plausible-XXXXXX";
    // mkdtemp replaces the XXXXXX in place with a new unique directory, so parallel runs do not
    // share the file.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/table.csv";
    ASSERT_EQ(TSL_NET_FSU_ModbusExportCsv(device.handle, path.c_str()), 0);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The file and directory are removed once the lines are read, before the assertions, so a
    // failing ASSERT leaves nothing behind.
    std::remove(path.c_str());
    rmdir(folder);
    // One header line plus one row for each of channel 1's data entries.
    ASSERT_EQ(lines.size(), 1u + first.dataLength);
    // rfind(x, 0) == 0 tests whether the line starts with x.
    EXPECT_EQ(lines[0].rfind("通道名称,", 0), 0u) << lines[0];
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string name = Text(group.name[i - 1]);
        // Row i must carry register i's name between commas, so the rows follow the register
        // group's order.
        EXPECT_NE(lines[i].find("," + name + ","), std::string::npos) << lines[i];
        // Every row must start with the name of the first channel followed by a comma.
        EXPECT_EQ(lines[i].rfind("机房精密空调1,", 0), 0u) << lines[i];
    }
}
