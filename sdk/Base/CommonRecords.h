// The records of the operations every family answers, as their rows carry
// them: none holds a secret. Every family's rows and the common ones see
// these declarations through this one header.
#pragma once

#include "Base/Credentials.h"
#include "TslDev.h"

namespace tsl {

TSL_NO_SECRETS(Np_Time);
TSL_NO_SECRETS(Np_LoginInfo);
TSL_NO_SECRETS(Np_NtpInfo);
TSL_NO_SECRETS(Np_PlanTemplate);
TSL_NO_SECRETS(Np_WeekPlan);
TSL_NO_SECRETS(Np_HolidayPlan);
TSL_NO_SECRETS(Np_DeviceInfo);
TSL_NO_SECRETS(Np_DeviceNameInfo);
TSL_NO_SECRETS(Np_DeviceNetworkInfo);
TSL_NO_SECRETS(Np_DeviceRs485Info);
TSL_NO_SECRETS(Np_EventQuery);
TSL_NO_SECRETS(Np_IdList);
TSL_NO_SECRETS(Np_IdListQuery);
TSL_NO_SECRETS(Np_LogList);

}  // namespace tsl
