// GoogleTest main for suites on wxBase: wx is initialised once, every wx assert fails the
// running test, and HOME, the XDG folders and the registry files live in a temporary folder.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/init.h>
#include <wx/log.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "support/TempHome.h"
#include "support/WxAssertFailure.h"

int main(int argc, char** argv) {
  const std::string home = quarlo_test::TempHome();
  testing::InitGoogleTest(&argc, argv);
  wxInitializer init;
  if (!init.IsOk()) {
    fprintf(stderr, "wx could not be initialised\n");
    return 1;
  }
  wxSetAssertHandler(quarlo_test::FailOnWxAssert);
  // Tests set a global configuration of their own; none is made behind their back.
  wxConfigBase::DontCreateOnDemand();
  wxLog::SetActiveTarget(new wxLogStderr);
  int rc = RUN_ALL_TESTS();
  delete wxConfigBase::Set(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return rc;
}
