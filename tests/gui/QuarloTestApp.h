// The program's application object without its start-up, for window tests that need it (the exit
// flags, the language command): the tests make their own windows. It installs the program's hooks
// as start-up does (fixtures replace the ones they script).
#pragma once

#include "gui/app/QuarloApp.h"

namespace quarlo_test {

class QuarloTestApp : public QuarloApp {
 public:
  bool OnInit() override {
    InstallServices();
    return true;
  }
  int OnExit() override { return 0; }
};

}  // namespace quarlo_test
