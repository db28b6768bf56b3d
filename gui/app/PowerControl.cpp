// Reboot and power-off through the platform, and the end-of-program rule.
#include "gui/app/PowerControl.h"

#include <wx/log.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef QUARLO_REAL_POWEROFF
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Turns the exit flags into at most one request and hands it to a PowerControl. Both kinds share
// the word chosen here: one writes it down, the other passes it to systemctl as its verb. The
// build decides which kind Create returns.
const char* RequestName(PowerControl::Request request) {
  return request == PowerControl::Request::Reboot ? "reboot" : "poweroff";
}

// Writes the request into $QUARLO_POWER_LOG (one line, appended), or into the log.
class RecordedPowerControl : public PowerControl {
 public:
  bool Perform(Request request) override {
    const char* path = std::getenv("QUARLO_POWER_LOG");
    // An empty variable counts as not set.
    if (!path || !*path) {
      wxLogMessage("Power request: %s", RequestName(request));
      return true;
    }
    FILE* file = std::fopen(path, "a");
    if (!file) {
      wxLogError("Power request %s: cannot open %s (%s)", RequestName(request), path,
                 std::strerror(errno));
      return false;
    }
    const bool written = std::fprintf(file, "%s\n", RequestName(request)) > 0;
    // Closed even after a failed write; the result counts too, since buffered text may fail to
    // reach the disk only here.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
  }
};

#ifdef QUARLO_REAL_POWEROFF
// systemctl reboot / systemctl poweroff, run without a shell.
class SystemdPowerControl : public PowerControl {
 public:
  bool Perform(Request request) override {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
      char* const argv[] = {const_cast<char*>("systemctl"), const_cast<char*>(RequestName(request)),
                            nullptr};
      execv("/usr/bin/systemctl", argv);
      // Reached only when execv fails: _exit skips the exit handlers and stdio buffers copied from
      // the parent, and 127 makes Perform return false.
      _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
      // A signal may interrupt the wait, which is then repeated.
      if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};
#endif

}  // namespace

PowerControl::~PowerControl() = default;

std::unique_ptr<PowerControl> PowerControl::Create() {
#ifdef QUARLO_REAL_POWEROFF
  return std::make_unique<SystemdPowerControl>();
#else
  return std::make_unique<RecordedPowerControl>();
#endif
}

bool PerformExitRequest(bool rebootOnExit, bool powerOffOnExit, PowerControl& control) {
  if (rebootOnExit) return control.Perform(PowerControl::Request::Reboot);
  if (powerOffOnExit) return control.Perform(PowerControl::Request::PowerOff);
  // The same false as a failed Perform gives.
  return false;
}
