// The external-arm polling thread: while an external arm input mode is set it reads the
// instrument status every 100 ms and reports changes of the external arm input to the caller's
// ExtArmCallback.
#pragma once

#include <atomic>

#include "driver/kestrane.h"

// The external arm input mode last set (ARM_INPUT_*); read by the thread on every turn.
extern std::atomic<int> gExtArmMode;

// 1 from the start of the thread until it has been waited for or has ended by itself.
extern std::atomic<unsigned char> gThreadStarted;

// Starts the thread with the callback when none runs; a running thread keeps its callback.
void ExtArmPollerStart(ExtArmCallback callback);

// Stops the thread and waits for it (not when called on the thread itself, which then ends at
// its next turn).
void ExtArmPollerStop();
