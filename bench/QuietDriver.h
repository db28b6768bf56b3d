// The start of the benchmarks that drive the acquisition controller: wxWidgets initialised for
// the program's lifetime, no settings file created on demand, the toolkit's log and the driver
// library's log silent.
#pragma once

#include <wx/config.h>
#include <wx/init.h>
#include <wx/log.h>

#include "driver/kestrane.h"

namespace bench {

class QuietDriver {
 public:
  QuietDriver() {
    wxConfigBase::DontCreateOnDemand();
    wxLog::EnableLogging(false);
    log_level_mask = 0;
  }
  QuietDriver(const QuietDriver&) = delete;
  QuietDriver& operator=(const QuietDriver&) = delete;

 private:
  wxInitializer init_;
};

}  // namespace bench
