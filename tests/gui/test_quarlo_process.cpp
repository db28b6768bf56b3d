// The built Quarlo program as the operator starts it: one instance per user (a second start shows
// its error, ends with 255 and touches nothing), the start-up log, and the settings written when
// the main window is closed.
#include <gtest/gtest.h>

#include <wx/utils.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/GuiTest.h"
#include "support/TempHome.h"

using quarlo_test::ChildProcess;
using quarlo_test::ReadBytes;

namespace {

namespace fs = std::filesystem;

const char* const kTitle = "IVAK Quarlo Version 2.4.2.2611";

struct Installation {
  explicit Installation(const std::string& name) : root(quarlo_test::MakeTempDir(name)) {
    fs::create_directories(root + "/inst/icons");
    fs::create_directories(root + "/home");
    fs::create_directories(root + "/work");
    fs::copy_file(std::string(QUARLO_SOURCE_DIR) + "/icons/quarlo.ico",
                  root + "/inst/icons/quarlo.ico");
    env = {{"QUARLO_PATH", root + "/inst"},
           {"HOME", root + "/home"},
           {"XDG_CONFIG_HOME", root + "/home/.config"},
           {"QUARLO_REGISTRY_USER", root + "/registry-user.ini"},
           {"QUARLO_REGISTRY_MACHINE", root + "/registry-machine.ini"},
           {"QUARLO_POWER_LOG", root + "/power.log"},
           {"GDK_BACKEND", "x11"},
           {"NO_AT_BRIDGE", "1"}};
  }

  std::unique_ptr<ChildProcess> Start(const std::string& output) const {
    return std::make_unique<ChildProcess>(std::vector<std::string>{QUARLO_PROGRAM}, root + "/work",
                                          env, root + "/" + output);
  }

  std::string Settings() const { return root + "/inst/Quarlo.txt"; }
  std::string Log() const { return root + "/inst/Quarlo.log"; }

  std::string root;
  std::map<std::string, std::string> env;
};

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
    quarlo_test::PressKeys(box, "Return");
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
  EXPECT_FALSE(fs::exists(install.root + "/power.log"));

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
