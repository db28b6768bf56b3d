// The program's own start-up (QuarloApp::OnInit, its main window included) installs every hook
// that the window tests' application object (QuarloTestApp) installs: the acquisition's message
// boxes, the status-code message box, the on-screen keyboard and the power control. Both install
// them through the same call; this program checks the start-up, the window tests check theirs
// (TestApplication.TheTestApplicationInstallsTheProgramsHooks).
#include <gtest/gtest.h>

#include <wx/config.h>

#include <string>
#include <vector>

#include "gui/app/QuarloApp.h"
#include "support/GuiTest.h"

// This program runs the real start-up.
wxApp* quarlo_test::MakeTestApp() { return new QuarloApp; }

TEST(ProgramStartUp, InstallsEveryHookOfTheWindowTestsApplication) {
  auto* app = dynamic_cast<QuarloApp*>(wxApp::GetInstance());
  ASSERT_NE(app, nullptr);
  ASSERT_NE(app->GetTopWindow(), nullptr) << "start-up made its main window";
  EXPECT_EQ(app->MissingServices(), std::vector<std::string>{});

  // The main window goes; the settings stay the application object's to delete.
  app->GetTopWindow()->Destroy();
  quarlo_test::PumpEvents(100);
  wxConfigBase::Set(nullptr);
}
