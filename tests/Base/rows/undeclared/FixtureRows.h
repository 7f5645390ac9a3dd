// Rows whose records hold passwords and codes they do not all declare
// secret: the walk of every row must name each such field, and no declared
// one nor an event's code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Base/Credentials.h"
#include "Base/Request.h"

namespace fixture {

struct FixtureFamily : tsl::FamilyTag<199> {};

#pragma pack(push, 1)
struct FixtureAccount {
    uint8_t index;
    char adminPassword[8];
    char pin[6];
};
struct FixtureDoor {
    uint8_t door;
    char duressPassword[8];
    char superPwd[8];
    char releaseCode[8];
    uint8_t antiPassback;
    int32_t eventCode;
};
struct FixtureDoorList {
    uint32_t count;
    FixtureDoor doors[4];
};
#pragma pack(pop)

}  // namespace fixture

// Only one of the door's codes; the others say, wrongly, that they hold none.
template <>
struct tsl::SecretsOf<fixture::FixtureDoor> {
    static constexpr std::array<SecretField, 1> fields{
        {{offsetof(fixture::FixtureDoor, duressPassword), sizeof(fixture::FixtureDoor::duressPassword)}}};
};

namespace tsl {
TSL_NO_SECRETS(fixture::FixtureAccount);
TSL_NO_SECRETS(fixture::FixtureDoorList);
}  // namespace tsl

namespace fixture {

constexpr tsl::Rows<FixtureFamily> kRows{};
constexpr auto kWriteAccount = kRows.Write<FixtureAccount>(tsl::Cmd<1>);
constexpr auto kReadDoor = kRows.KeyedRead<FixtureDoor>(tsl::Cmd<2>);
constexpr auto kListDoors = kRows.Query<FixtureAccount, FixtureDoorList>(tsl::Cmd<3>);
constexpr auto kClear = kRows.Bare(tsl::Cmd<4>);

}  // namespace fixture
