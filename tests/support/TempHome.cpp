// Private temporary folder and environment for a test program.
#include "support/TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace quarlo_test {

// The static's initialiser does the work on the first call, so that call must come before any code
// reads these variables; later calls only hand back the same path.
const std::string& TempHome() {
  static const std::string home = [] {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/quarlo-test-XXXXXX";
    // mkdtemp replaces the six X's in place, so tmpl holds the real path only from here on.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    setenv("HOME", tmpl.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmpl + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (tmpl + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (tmpl + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", tmpl.c_str(), 1);
    setenv("QUARLO_REGISTRY_USER", (tmpl + "/registry-user.ini").c_str(), 1);
    setenv("QUARLO_REGISTRY_MACHINE", (tmpl + "/registry-machine.ini").c_str(), 1);
    setenv("QUARLO_POWER_LOG", (tmpl + "/power.log").c_str(), 1);
    std::filesystem::create_directories(tmpl + "/.config");
    return tmpl;
  }();
  return home;
}

std::string MakeTempDir(const std::string& name) {
  std::string dir = TempHome() + "/" + name;
  // A name used twice gives the same path: the second call deletes whatever the first user left
  // there.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace quarlo_test
