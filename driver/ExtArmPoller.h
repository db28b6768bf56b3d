// The external-arm polling thread: while an external arm input mode is set it reads the
// instrument status every 100 ms and reports changes of the external arm input to the caller's
// ExtArmCallback.
#pragma once

#include "driver/kestrane.h"

// The exported gExtArmMode (read by the thread on every turn), gThreadStarted (1 from the start
// of the thread until it has been waited for or has ended by itself) and gTidExtArm belong to
// this module.

// Starts the thread with the callback when none runs; a running thread keeps its callback.
void ExtArmPollerStart(ExtArmCallback callback);

// Stops the thread and waits for it (not when called on the thread itself, which then ends at
// its next turn).
void ExtArmPollerStop();
