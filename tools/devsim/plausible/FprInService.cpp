#include "FprInService.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devsim::plausible {

namespace {

// The user record's layout is the device's; this one holds the person
// number in its first 10 bytes (the key that reads it) and the name after.
constexpr size_t kFprKeySize = sizeof(Np_FprUserKey);
constexpr size_t kFprNameSize = 32;

// So do the information and the parameters: the information holds the
// identity the common record gives (serial number at 0, model at 20,
// firmware at 36, texts) and the counts of what the reader keeps (users at
// 68, fingerprints at 70, then the capacities for each, 16 bits each); the
// parameters hold the verification mode at 0 (3: fingerprint or card), the
// release in seconds at 1, the match level (1 to 5) at 2, the volume (0 to
// 10) at 3, the door sensor switch at 4 and its alarm delay in seconds at 5
// (16 bits).
constexpr size_t kFprSerialAt = 0, kFprModelAt = 20, kFprFirmwareAt = 36, kFprCountsAt = 68;
constexpr uint16_t kFprFingersPerUser = 2;

void AddFpr(SimDevice& d) {
    const struct {
        const char personNo[kFprKeySize];
        const char name[kFprNameSize];
    } users[] = {{"1001", "张伟"}, {"1002", "李娜"}, {"1003", "刘洋"}};
    for (const auto& u : users) {
        Bytes user(sizeof(Np_FprUserData), 0);
        std::memcpy(user.data(), u.personNo, sizeof u.personNo);
        std::memcpy(user.data() + kFprKeySize, u.name, sizeof u.name);
        d.PutRecord("fprUser", Bytes(user.begin(), user.begin() + kFprKeySize), user);
    }

    Np_DeviceInfo common{};
    if (const std::optional<Bytes> kept = d.GetRecord("deviceInfo", {}))
        std::memcpy(&common, kept->data(), std::min(sizeof common, kept->size()));
    Np_FprDeviceInfo info{};
    const auto text = [&info](size_t at, size_t size, const char* from, size_t limit) {
        std::memcpy(info.data + at, from, std::min(size - 1, strnlen(from, limit)));
    };
    text(kFprSerialAt, kFprModelAt - kFprSerialAt, common.serialNo, sizeof common.serialNo);
    text(kFprModelAt, kFprFirmwareAt - kFprModelAt, common.deviceModel, sizeof common.deviceModel);
    text(kFprFirmwareAt, kFprCountsAt - kFprFirmwareAt, common.firmwareVersion,
         sizeof common.firmwareVersion);
    const uint16_t userCount = sizeof users / sizeof users[0];
    const uint16_t counts[] = {userCount, uint16_t(userCount * kFprFingersPerUser), 3000, 6000};
    std::memcpy(info.data + kFprCountsAt, counts, sizeof counts);
    d.PutRecord("fprDeviceInfo", {}, BytesOf(info));

    Np_FprDeviceParams params{};
    params.data[0] = 3;
    params.data[1] = 5;
    params.data[2] = 3;
    params.data[3] = 6;
    params.data[4] = 1;
    const uint16_t alarmDelay = 30;
    std::memcpy(params.data + 5, &alarmDelay, sizeof alarmDelay);
    d.PutRecord("fprParams", {}, BytesOf(params));
}

}  // namespace

std::vector<LogLine> InService<Family::Fpr>::LogLines() {
    return {{kStationA, "admin", kLogSystem, 8, 2, "登录"},
            {kStationA, "admin", kLogConfig, 8, 6, "添加用户 1003"},
            {kStationA, "admin", kLogConfig, 8, 12, "修改设备参数"},
            {kStationB, "admin", kLogEvent, 9, 17, "门磁超时未关"},
            {kStationB, "admin", kLogSystem, 9, 40, "校时"},
            {kStationB, "admin", kLogConfig, 10, 3, "删除用户 1004"},
            {kStationA, "admin", kLogSystem, 10, 26, "远程开门"}};
}

void InService<Family::Fpr>::Add(SimDevice& d) {
    AddFpr(d);
}

const char* InService<Family::Fpr>::GroupText(const std::string& group) {
    static const std::map<std::string, const char*> names = {
        {"fprUser", "用户"},
        {"fprParams", "设备参数"},
    };
    return TextIn(names, group);
}

std::optional<Entry> InService<Family::Fpr>::EntryOf(const Request& r) {
    const uint32_t cmd = r.head.cmd;
    if (cmd >> 16 != TSL_DEVICE_FPR) return std::nullopt;
    switch (cmd & 0xffff) {
        case 1:
            return Entry{kLogConfig, "添加用户"};
        case 10:
            return Entry{kLogConfig, "修改设备信息"};
        case 13:
            return Entry{kLogSystem, "远程控制门"};
        case 14:
            return Entry{kLogSystem, "辅助输出控制"};
        default:
            return std::nullopt;
    }
}

}  // namespace devsim::plausible
