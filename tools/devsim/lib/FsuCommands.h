// What a simulated device of the family answers and pushes (FsuCommands.cpp).
#pragma once

#include "DevSim.h"
#include "Families/FamilyList.h"

namespace devsim {

template <>
struct FamilyCommands<tsl::Family::Fsu> {
    static void Add(SimDevice& device);
};

}  // namespace devsim
