// What a simulated device of the family answers and pushes (FprCommands.cpp).
#pragma once

#include "DevSim.h"
#include "Families/FamilyList.h"

namespace devsim {

template <>
struct FamilyCommands<tsl::Family::Fpr> {
    static void Add(SimDevice& device);
};

}  // namespace devsim
