// GoogleTest main of the headless acquisition tests: a wxAppConsole on an explicit
// wxConsoleEventLoop (a GTK loop would need a display), every wx assert a failure of the running
// test, HOME and the XDG folders in a temporary folder, and a settings file there as the global
// configuration.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <filesystem>

#include "support/TempHome.h"
#include "support/WxAssertFailure.h"

int main(int argc, char** argv) {
  const std::string home = quarlo_test::TempHome();
  testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new wxAppConsole);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "wx could not be initialised\n");
    return 1;
  }
  wxSetAssertHandler(quarlo_test::FailOnWxAssert);
  wxConfigBase::DontCreateOnDemand();
  auto* settings = new wxFileConfig("Quarlo", "", home + "/Quarlo.txt", "", wxCONFIG_USE_LOCAL_FILE);
  settings->SetExpandEnvVars(false);
  wxConfigBase::Set(settings);
  wxLog::SetActiveTarget(new wxLogStderr);
  int rc = 0;
  {
    wxConsoleEventLoop loop;
    wxEventLoopActivator active(&loop);
    rc = RUN_ALL_TESTS();
    wxAppConsole::GetInstance()->ProcessPendingEvents();
  }
  delete wxConfigBase::Set(nullptr);
  wxEntryCleanup();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return rc;
}
