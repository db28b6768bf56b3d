// GoogleTest main for window tests: the tests run inside a real wxApp on the display of
// xvfb-run (GTK on X11), every wx assert fails the running test, and HOME, the XDG folders, the
// registry files and the power log live in a temporary folder. The machine's registry holds the
// channel count of a 24-channel instrument, as an instrument's does.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/GuiTest.h"
#include "support/TempHome.h"
#include "support/WxAssertFailure.h"

namespace {

class GuiTestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
  // The tests' own windows stay up after a test; the application does not end with them.
  int OnExit() override { return 0; }
};

}  // namespace

// The default; a test program's own definition takes its place.
__attribute__((weak)) wxApp* quarlo_test::MakeTestApp() { return new GuiTestApp; }

int main(int argc, char** argv) {
  const std::string home = quarlo_test::TempHome();
  std::ofstream(std::getenv("QUARLO_REGISTRY_MACHINE")) << "[Config]\nNumberOfChannels=24\n";
  setenv("GDK_BACKEND", "x11", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  testing::InitGoogleTest(&argc, argv);
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "window tests need a display: run them under xvfb-run\n");
    return 1;
  }
  wxApp::SetInstance(quarlo_test::MakeTestApp());
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    fprintf(stderr, "wx could not be initialised\n");
    return 1;
  }
  wxTheApp->SetExitOnFrameDelete(false);
  wxSetAssertHandler(quarlo_test::FailOnWxAssert);
  wxConfigBase::DontCreateOnDemand();
  wxLog::SetActiveTarget(new wxLogStderr);
  wxInitAllImageHandlers();
  int rc = RUN_ALL_TESTS();
  quarlo_test::PumpEvents(20);
  delete wxConfigBase::Set(nullptr);
  wxTheApp->OnExit();
  wxEntryCleanup();
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return rc;
}
