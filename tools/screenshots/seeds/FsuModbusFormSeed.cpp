// The unit's Modbus page: an air conditioner on its first channel, its live
// values and its register group. The channel lists fill only when opened,
// so the reads ask for channel 0: the seed serves the first channel there.
#include "FsuModbusForm.h"
#include "Seeds.h"

namespace {

void fill(devsim::SimDevice& d) {
    for (const char* group : {"fsuModbusParams", "fsuModbusValues", "fsuRegisterParams", "fsuRegisterDesc"})
        if (std::optional<devsim::Bytes> first = d.GetRecord(group, {1})) {
            (*first)[0] = 0;
            d.PutRecord(group, {0}, *first);
        }
}

const bool seeded = shots::addSeed(
    {&FsuModbusForm::staticMetaObject, {"modbusGetButton", "dataGetButton", "regGetButton"}, fill});

}  // namespace
