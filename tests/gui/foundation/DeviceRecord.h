// A device record as the registry and list tests add them.
#pragma once

#include <string>

#include "Device.h"

namespace guitest {

inline Device record(const std::string& name, int type = 100) {
    Device d;
    d.name = name;
    d.ip = "127.0.0.1";
    d.port = 9100;
    d.type = type;
    d.username = "admin";
    d.password = "pw";
    return d;
}

}  // namespace guitest
