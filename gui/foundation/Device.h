// The desktop program's record of one device: what the user entered, the
// login handle while it is logged in and the tail of its last login reply.
// Its row in the window's tree is the window's own.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int kInfoBlockSize = 73;
constexpr int kInfoBlockOffset = 55;  // where the block starts in the 128-byte login reply
using InfoBlock = std::array<uint8_t, kInfoBlockSize>;

struct Device {
    std::string name;  // UTF-8; the registry key
    std::string ip;
    int32_t port = 0;
    int32_t type = 0;
    std::string username;
    std::string password;  // in clear: saved lists rely on it
    int32_t handle = 0;    // 0 while not logged in
    InfoBlock infoBlock{};
};

// Which device a record reaches: another address or port is another device,
// whatever the name says.
inline bool samePlace(const Device& a, const Device& b) {
    return a.ip == b.ip && a.port == b.port;
}
// What a login is made with: the place, the user and the password.
inline bool sameLogin(const Device& a, const Device& b) {
    return samePlace(a, b) && a.username == b.username && a.password == b.password;
}
