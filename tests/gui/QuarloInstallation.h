// An installation of the built Quarlo program for process tests: the installation directory
// (QUARLO_PATH) with its icon and help pages, a home, a working folder, the registry files and the
// power log, all in a fresh folder; Start runs the program there under the test's display.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/GuiTest.h"
#include "support/TempHome.h"

namespace quarlo_test {

inline const char* const kQuarloTitle = "IVAK Quarlo Version 2.4.2.2611";

struct Installation {
  explicit Installation(const std::string& name) : root(MakeTempDir(name)) {
    namespace fs = std::filesystem;
    fs::create_directories(root + "/inst/icons");
    fs::create_directories(root + "/home");
    fs::create_directories(root + "/work");
    fs::copy_file(std::string(QUARLO_SOURCE_DIR) + "/icons/quarlo.ico",
                  root + "/inst/icons/quarlo.ico");
    fs::copy(std::string(QUARLO_SOURCE_DIR) + "/help", root + "/inst/help");
    env = {{"QUARLO_PATH", root + "/inst"},
           {"HOME", root + "/home"},
           {"XDG_CONFIG_HOME", root + "/home/.config"},
           {"QUARLO_REGISTRY_USER", root + "/registry-user.ini"},
           {"QUARLO_REGISTRY_MACHINE", root + "/registry-machine.ini"},
           {"QUARLO_POWER_LOG", root + "/power.log"},
           {"GDK_BACKEND", "x11"},
           {"NO_AT_BRIDGE", "1"}};
  }

  std::unique_ptr<ChildProcess> Start(const std::string& output) const {
    return std::make_unique<ChildProcess>(std::vector<std::string>{QUARLO_PROGRAM}, root + "/work",
                                          env, root + "/" + output);
  }

  std::string Settings() const { return root + "/inst/Quarlo.txt"; }
  std::string Log() const { return root + "/inst/Quarlo.log"; }
  std::string PowerLog() const { return root + "/power.log"; }
  std::string MachineRegistry() const { return root + "/registry-machine.ini"; }

  std::string root;
  std::map<std::string, std::string> env;
};

// Keys typed through XTEST into whatever has the X input focus, as the instrument's keys are, once
// the program has given `window` the focus within `timeoutMs` (nothing here gives it; with no
// window manager the program does). False, with nothing typed, when the focus never comes.
inline bool PressWhenFocused(unsigned long window, const std::string& keys, int timeoutMs = 20000) {
  const bool focused = RunUntil(
      [&] { return std::strtoul(CommandOutput("xdotool getwindowfocus").c_str(), nullptr, 10) == window; },
      timeoutMs);
  return focused &&
         std::system(("xdotool key --clearmodifiers " + keys + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace quarlo_test
