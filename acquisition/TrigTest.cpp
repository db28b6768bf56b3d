// The trigger test's tick.
#include "acquisition/TrigTest.h"

#include "acquisition/AcquisitionController.h"

// Reads the trigger once per call and arms again on both the triggered and the quiet path.
TrigTestShow TrigTestTick(AcquisitionController& controller, std::int16_t& countdown) {
  if (!controller.IsAvailable()) return TrigTestShow::Unchanged;
  TrigTestShow show = TrigTestShow::Unchanged;
  if (controller.GetTrigStatus()) {
    controller.Disarm();
    countdown = kTrigTestQuietTicks;
    show = TrigTestShow::Triggered;
  } else {
    countdown = static_cast<std::int16_t>(countdown - 1);
    // After a trigger the count runs 4, 3, 2, 1, 0, so the fifth quiet tick reports Quiet.
    if (countdown == 0) show = TrigTestShow::Quiet;
  }
  controller.Arm();
  return show;
}
