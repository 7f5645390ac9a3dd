// The fingerprint reader: its family and its requests as rows.
#pragma once

#include <cstdint>

#include "Base/CommonRecords.h"
#include "Base/Request.h"
#include "Families/FamilyList.h"
#include "TslFpr.h"

namespace tsl {

struct FprFamily : FamilyTag<TypeCode(Family::Fpr)> {};

TSL_NO_SECRETS(Np_FprChannelControl);
TSL_NO_SECRETS(Np_FprDeviceFixInfo);
TSL_NO_SECRETS(Np_FprDeviceInfo);
TSL_NO_SECRETS(Np_FprDeviceParams);
TSL_NO_SECRETS(Np_FprIOControl);
TSL_NO_SECRETS(Np_FprUserData);
TSL_NO_SECRETS(Np_FprUserKey);
TSL_NO_SECRETS(Np_FprUserList);
TSL_NO_SECRETS(Np_FprUserListQuery);

namespace fpr {
constexpr Rows<FprFamily> kRows{};
constexpr auto kAddUserData = kRows.Write<Np_FprUserData>(Cmd<TypedCommand<FprFamily>(1)>);
constexpr auto kSetUserData = kRows.Write<Np_FprUserData>(Cmd<TypedCommand<FprFamily>(2)>);
constexpr auto kDeleteUserData = kRows.Write<Np_FprUserKey>(Cmd<TypedCommand<FprFamily>(3)>);
constexpr auto kGetUserData = kRows.Query<Np_FprUserKey, Np_FprUserData>(Cmd<TypedCommand<FprFamily>(4)>);
constexpr auto kGetUserList =
    kRows.Query<Np_FprUserListQuery, Np_FprUserList>(Cmd<TypedCommand<FprFamily>(5)>);
constexpr auto kClearUserData = kRows.Bare(Cmd<TypedCommand<FprFamily>(6)>);
constexpr auto kGetDeviceParams = kRows.Read<Np_FprDeviceParams>(Cmd<TypedCommand<FprFamily>(7)>);
constexpr auto kSetDeviceParams = kRows.Write<Np_FprDeviceParams>(Cmd<TypedCommand<FprFamily>(8)>);
// The two pairs below share their codes; only the record length tells them
// apart, so a reply meant for the other record fails the length check.
constexpr auto kGetDeviceInfo = kRows.Read<Np_FprDeviceInfo>(Cmd<TypedCommand<FprFamily>(9)>);
constexpr auto kGetDeviceFixInfo = kRows.Read<Np_FprDeviceFixInfo>(Cmd<TypedCommand<FprFamily>(9)>);
constexpr auto kSetDeviceInfo = kRows.Write<Np_FprDeviceInfo>(Cmd<TypedCommand<FprFamily>(10)>);
constexpr auto kSetDeviceFixInfo = kRows.Write<Np_FprDeviceFixInfo>(Cmd<TypedCommand<FprFamily>(10)>);
constexpr auto kChannelControl = kRows.Write<Np_FprChannelControl>(Cmd<TypedCommand<FprFamily>(13)>);
constexpr auto kIOControl = kRows.Write<Np_FprIOControl>(Cmd<TypedCommand<FprFamily>(14)>);

}  // namespace fpr

}  // namespace tsl
