// One tick of the trigger test that the acquisition setup dialog runs on its Trig page every
// 200 ms: the trigger status read, a trigger answered with a disarm, and the instrument armed
// again. The countdown of quiet ticks decides when the indicator stops showing the last trigger.
#pragma once

#include <cstdint>

class AcquisitionController;

// What the indicator shows after a tick.
enum class TrigTestShow {
  Unchanged,  // no instrument, or a quiet tick that ends nothing
  Triggered,  // a trigger came
  Quiet,      // the last trigger is kTrigTestQuietTicks ticks old
};

constexpr std::int16_t kTrigTestQuietTicks = 5;

// Without a usable instrument nothing is called and nothing changes. Otherwise: a trigger
// disarms the instrument and sets `countdown` to kTrigTestQuietTicks; a quiet tick counts it
// down (16-bit, wrapping: before the first trigger it runs below 0); then the instrument is armed
// (nothing when it is armed already or its boards are not online).
TrigTestShow TrigTestTick(AcquisitionController& controller, std::int16_t& countdown);
