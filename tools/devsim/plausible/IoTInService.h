// IoT input/output devices (type 101) in service: a Modbus sensor, their inputs
// and outputs, and the work modes over them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "InService.h"
#include "TslIoT.h"

namespace devsim::plausible {

// IoT device's work modes, plain and LoRa ones, keyed by their ids.
std::vector<Np_IoTWorkModeParams> IoTWorkModes();
std::vector<Np_IoTLoraWorkModeParams> IoTLoraWorkModes();

template <>
struct InService<Family::IoT> {
    static constexpr Identity identity{"物联网关", "TSL-IO64"};
    static std::vector<LogLine> LogLines();
    using StoredEvent = Np_LinkageEventInfo;
    static void Add(SimDevice& d);
    static const char* GroupText(const std::string& group);
    static std::optional<Entry> EntryOf(const Request& r);
};

}  // namespace devsim::plausible
