// The built Quarlo program as the operator starts it: one instance per user (a second start shows
// its error, ends with 255 and touches nothing), the start-up log, the settings written when
// the main window is closed, and a reboot asked for from the File menu, handed on only once the
// main window is gone.
#include <gtest/gtest.h>

#include <wx/utils.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "QuarloInstallation.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/GuiTest.h"
#include "support/TempHome.h"

using quarlo_test::ChildProcess;
using quarlo_test::ReadBytes;

namespace {

namespace fs = std::filesystem;

const char* const kTitle = quarlo_test::kQuarloTitle;
using quarlo_test::Installation;

std::string Line(const std::string& text) { return "\n" + text + "\n"; }

}  // namespace

TEST(QuarloProcess, OneInstancePerUserAndSettingsWrittenOnClose) {
  Installation install("quarlo_process");
  auto first = install.Start("first.out");
  const unsigned long window = quarlo_test::WaitForWindow(first->Pid(), kTitle);
  ASSERT_NE(window, 0u) << ReadBytes(install.root + "/first.out");

  // Start-up wrote its log; the settings file waits for the first save.
  const std::string startupLog = ReadBytes(install.Log());
  EXPECT_NE(startupLog.find("Setting m_Uuid failed"), std::string::npos) << startupLog;
  EXPECT_EQ(startupLog.find("Started system monitor."), std::string::npos)
      << "the main window's lines belong to its log pane";
  EXPECT_FALSE(fs::exists(install.Settings()));
  const auto logTime = fs::last_write_time(install.Log());
  const std::string lockFile = install.root + "/home/Quarlo-" + wxGetUserId().ToStdString();
  EXPECT_TRUE(fs::exists(lockFile));

  // A second start of the same user: the error box, exit code 255, nothing touched.
  {
    auto second = install.Start("second.out");
    const unsigned long box = quarlo_test::WaitForWindow(second->Pid(), "Error");
    ASSERT_NE(box, 0u) << ReadBytes(install.root + "/second.out");
    EXPECT_TRUE(second->Running()) << "the error is shown before the program ends";
    EXPECT_TRUE(quarlo_test::PressWhenFocused(box, "Return")) << "the box never has the keys";
    EXPECT_EQ(second->Wait(15000), 255);
  }
  EXPECT_TRUE(first->Running());
  EXPECT_TRUE(fs::exists(lockFile)) << "the second start left the first one's instance name";
  EXPECT_EQ(ReadBytes(install.Log()), startupLog);
  EXPECT_EQ(fs::last_write_time(install.Log()), logTime);
  EXPECT_FALSE(fs::exists(install.Settings()));

  // Closing the main window saves the settings and ends the program cleanly.
  ASSERT_TRUE(quarlo_test::RequestClose(window));
  EXPECT_EQ(first->Wait(20000), 0) << ReadBytes(install.root + "/first.out");
  const std::string settings = ReadBytes(install.Settings());
  for (const char* line : {"Details=1", "Logging=0", "Toolbar=1", "PromptBeforeExit=1"}) {
    EXPECT_NE(settings.find(Line(line)), std::string::npos) << line << "\n" << settings;
  }
  EXPECT_NE(settings.find(Line("WorkingDir=" + install.root + "/work")), std::string::npos);
  // The instance name is free again; no exit command asked for a reboot or power-off.
  EXPECT_FALSE(fs::exists(lockFile));
  EXPECT_FALSE(fs::exists(install.PowerLog()));

  // The next start finds its settings: the toolbar switch comes back as saved.
  {
    std::string edited = settings;
    edited.replace(edited.find("Toolbar=1"), 9, "Toolbar=0");
    quarlo_test::WriteBytes(install.Settings(), edited);
  }
  auto again = install.Start("again.out");
  const unsigned long next = quarlo_test::WaitForWindow(again->Pid(), kTitle);
  ASSERT_NE(next, 0u);
  ASSERT_TRUE(quarlo_test::RequestClose(next));
  EXPECT_EQ(again->Wait(20000), 0);
  EXPECT_NE(ReadBytes(install.Settings()).find(Line("Toolbar=0")), std::string::npos);
}

TEST(QuarloProcess, RebootFromTheMenuHandedOnOnceTheWindowIsGone) {
  Installation install("quarlo_reboot");
  auto quarlo = install.Start("quarlo.out");
  const unsigned long window = quarlo_test::WaitForWindow(quarlo->Pid(), kTitle);
  ASSERT_NE(window, 0u) << ReadBytes(install.root + "/quarlo.out");

  // File, then up from the first item round to "Reboot system", the last item but one.
  ASSERT_TRUE(quarlo_test::PressWhenFocused(window, "alt+f"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  quarlo_test::CommandOutput("xdotool key --delay 200 Up Up Return");
  const unsigned long question = quarlo_test::WaitForWindow(quarlo->Pid(), "Shutdown");
  ASSERT_NE(question, 0u) << "the reboot question";
  EXPECT_FALSE(fs::exists(install.PowerLog())) << "nothing is handed on before the answer";

  // Yes is the question's default. From then on the request may only appear once the main
  // window has left the screen: the log is looked at before the window, so a request seen while
  // the window still shows was written while it showed.
  ASSERT_TRUE(quarlo_test::PressWhenFocused(question, "Return"));
  bool earlyRequest = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (quarlo->Running() && std::chrono::steady_clock::now() < deadline) {
    const bool requested = fs::exists(install.PowerLog());
    const bool shown = !quarlo_test::VisibleWindowsOf(quarlo->Pid()).empty();
    earlyRequest = earlyRequest || (requested && shown);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(quarlo->Wait(1000), 0) << ReadBytes(install.root + "/quarlo.out");
  EXPECT_FALSE(earlyRequest) << "the request was written while the main window still showed";
  EXPECT_EQ(ReadBytes(install.PowerLog()), "reboot\n");
  EXPECT_NE(ReadBytes(install.Settings()).find(Line("Toolbar=1")), std::string::npos)
      << "the settings are saved on the way out";
}
