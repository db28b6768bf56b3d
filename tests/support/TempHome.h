// A private temporary folder for a test program: HOME, the XDG folders, the registry files and
// the power log all point into it, so that no test touches the user's own files.
#pragma once
#include <string>

namespace quarlo_test {

// Makes the folder once per process and sets the environment; returns its path.
const std::string& TempHome();

// A fresh empty sub-folder of TempHome() for one test.
std::string MakeTempDir(const std::string& name);

}  // namespace quarlo_test
