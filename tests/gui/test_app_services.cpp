// Services of the application object: translation catalogs found where start-up and the language
// command look for them (numbers keep their decimal point), and the end-of-program power request.
#include <gtest/gtest.h>

#include <wx/intl.h>

#include <clocale>
#include <filesystem>
#include <memory>

#include "MainWindowFixture.h"
#include "display/StartupPaths.h"
#include "gui/app/PowerControl.h"
#include "gui/app/Translations.h"
#include "records/SettingsTestFiles.h"
#include "support/MoCatalog.h"

using quarlo_test::MainWindowFixture;
using quarlo_test::ReadBytes;
using quarlo_test::ScopedEnv;
using quarlo_test::WriteMoCatalog;

namespace {

class TranslationsTest : public MainWindowFixture {};

}  // namespace

TEST_F(TranslationsTest, CatalogsBesideAndInsideTheInstallationDirectory) {
  MakeFrame();
  // Start-up looks beside the installation directory, the language command inside it.
  const std::filesystem::path startup = dir + "/startup";
  const std::filesystem::path command = dir + "/command";
  WriteMoCatalog(startup / "locale/de/LC_MESSAGES/i18n.mo", {{"&File", "&Arkiv"}});
  WriteMoCatalog(command / "inst/locale/sv/LC_MESSAGES/i18n.mo",
                 {{"&File", "&Arkiv"}, {"&Edit", "&Redigera"}});
  std::filesystem::create_directories(startup / "inst");
  std::filesystem::create_directories(command / "inst");
  const wxString startupInstall = (startup / "inst").string();
  const wxString commandInstall = (command / "inst").string();

  bool found = false;
  std::unique_ptr<wxLocale> german(Translations::Create(
      wxLANGUAGE_GERMAN, StartupPaths::StartupCatalogDirectory(startupInstall), &found));
  EXPECT_TRUE(found);
  frame->CreateMenuBar();
  EXPECT_EQ(frame->GetMenuBar()->GetMenuLabel(0), "&Arkiv");
  EXPECT_EQ(frame->GetMenuBar()->GetMenuLabel(1), "&Edit");
  // The German locale is set, numbers are not: settings keep their decimal point.
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
  EXPECT_EQ(wxString::Format("%.2f", 1.5), "1.50");

  {
    std::unique_ptr<wxLocale> swedish(Translations::Create(
        "Swedish", "sv_SE", "C", true, StartupPaths::LanguageCatalogDirectory(commandInstall),
        &found));
    EXPECT_TRUE(found);
    frame->CreateMenuBar();
    EXPECT_EQ(frame->GetMenuBar()->GetMenuLabel(0), "&Arkiv");
    EXPECT_EQ(frame->GetMenuBar()->GetMenuLabel(1), "&Redigera");
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");

    // A language without a catalog anywhere: found is false and the texts stay English.
    std::unique_ptr<wxLocale> finnish(Translations::Create(
        "Finnish", "fi_FI", "C", false, StartupPaths::LanguageCatalogDirectory(commandInstall),
        &found));
    EXPECT_FALSE(found);
    frame->CreateMenuBar();
    EXPECT_EQ(frame->GetMenuBar()->GetMenuLabel(0), "&File");
  }
  german.reset();
  frame->CreateMenuBar();
  EXPECT_EQ(frame->GetMenuBar()->GetMenuLabel(0), "&File");
  EXPECT_EQ(frame->GetMenuBar()->GetMenuCount(), 7u);
}

TEST(PowerRequest, RebootWinsAndNothingWithoutAFlag) {
  const std::string dir = quarlo_test::MakeTempDir("power_request");
  const std::string log = dir + "/power.log";
  ScopedEnv variable("QUARLO_POWER_LOG", log);
  std::unique_ptr<PowerControl> power = PowerControl::Create();
  struct Case {
    bool reboot, powerOff;
    const char* written;  // nullptr: no file
  } cases[] = {
      {false, false, nullptr},
      {false, true, "poweroff\n"},
      {true, false, "reboot\n"},
      {true, true, "reboot\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(log);
    EXPECT_EQ(PerformExitRequest(c.reboot, c.powerOff, *power), c.written != nullptr);
    if (c.written) {
      EXPECT_EQ(ReadBytes(log), c.written) << c.reboot << c.powerOff;
    } else {
      EXPECT_FALSE(std::filesystem::exists(log));
    }
  }

  // Without the variable the request goes to the log; an unwritable file is a failure.
  {
    ScopedEnv unset("QUARLO_POWER_LOG", std::nullopt);
    settings_test::LogCatcher catcher;
    EXPECT_TRUE(PerformExitRequest(false, true, *power));
    EXPECT_TRUE(catcher.Contains("poweroff"));
  }
  ScopedEnv unwritable("QUARLO_POWER_LOG", dir + "/missing/power.log");
  settings_test::LogCatcher catcher;
  EXPECT_FALSE(PerformExitRequest(true, false, *power));
}
