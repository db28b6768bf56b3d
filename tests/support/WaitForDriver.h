// Opening the driver library against a primary that is still starting: retried until it
// succeeds or the time is up.
#pragma once

#include "driver/kestrane.h"
#include "support/Eventually.h"

namespace quarlo_test {

inline bool WaitForDriver(int ms = 20000)
{
    return Eventually([] { return openDeviceDriver(); }, ms, 50);
}

}  // namespace quarlo_test
