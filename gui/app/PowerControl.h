// Reboot and power-off of the instrument PC. The default records the request as a line
// ("reboot" or "poweroff") in the file $QUARLO_POWER_LOG, or in the log when the variable is not
// set; only a build with QUARLO_REAL_POWEROFF asks systemd (a fixed argument list, no shell).
#pragma once

#include <memory>

class PowerControl {
 public:
  enum class Request { Reboot, PowerOff };

  virtual ~PowerControl();
  // True when the request was handed on.
  virtual bool Perform(Request request) = 0;

  // The control this build uses.
  static std::unique_ptr<PowerControl> Create();
};

// What the end of the program does with the exit flags: reboot wins over power-off; neither
// flag does nothing. Returns whether a request was made and handed on.
bool PerformExitRequest(bool rebootOnExit, bool powerOffOnExit, PowerControl& control);
