// A main window on a settings file of its own, for window tests: the file is the global
// configuration while the test runs, and the window is destroyed (and the settings saved) at the
// end unless the test did that itself.
#pragma once

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/fileconf.h>

#include <filesystem>
#include <string>

#include "gui/app/QuarloFrame.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "support/FileBytes.h"
#include "support/GuiTest.h"
#include "support/ScopedEnv.h"
#include "support/TempHome.h"

namespace quarlo_test {

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = MakeTempDir(std::string("main_window_") + info->name());
    // A window of its own size unless a test asks for the instrument's full screen.
    SystemConfig::GetInstance()->FullScreenModeEnable = 0;
    // The instrument's channel count is known, as its registry holds it (a test of a registry
    // without one makes it unknown itself).
    channelCountKnown = SystemConfig::GetInstance()->ChannelCountKnown();
    SystemConfig::GetInstance()->SetKnownChannelCount(SystemConfig::GetInstance()->NumberOfChannels);
    settingsPath = dir + "/Quarlo.txt";
    std::filesystem::create_directories(dir + "/icons");
    std::filesystem::copy_file(std::string(QUARLO_SOURCE_DIR) + "/icons/quarlo.ico",
                               dir + "/icons/quarlo.ico",
                               std::filesystem::copy_options::overwrite_existing);
    WriteBytes(settingsPath, initialSettings);
    config = OpenSettingsFile(settingsPath).release();
    previousConfig = wxConfigBase::Set(config);
  }

  void TearDown() override {
    DestroyFrame();
    delete wxConfigBase::Set(previousConfig);
    if (!channelCountKnown) SystemConfig::GetInstance()->SetKnownChannelCount(0);
  }

  QuarloFrame* MakeFrame() {
    frame = new QuarloFrame(nullptr, wxID_ANY, "IVAK Quarlo Version 2.4.2.2611",
                            wxDefaultPosition, wxSize(800, 600), dir);
    frame->Show();
    PumpEvents(100);
    return frame;
  }

  // Destroy as the toolkit does after a close, then let the deletion run.
  void DestroyFrame() {
    if (!frame) return;
    frame->Destroy();
    frame = nullptr;
    PumpEvents(50);
  }

  // Sends a menu command to the frame as the menu does, the check item toggled first.
  void Toggle(int id) {
    wxMenuItem* item = frame->GetMenuBar()->FindItem(id);
    ASSERT_NE(item, nullptr);
    item->Check(!item->IsChecked());
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetInt(item->IsChecked());
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    PumpEvents(50);
  }

  // The update-UI pass the toolkit runs when a menu opens.
  void UpdateMenus() {
    wxUpdateUIEvent event(frame->GetId());
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
  }

  std::string initialSettings;  // the settings file's content before the window exists
  std::string dir;
  std::string settingsPath;
  wxFileConfig* config = nullptr;
  wxConfigBase* previousConfig = nullptr;
  QuarloFrame* frame = nullptr;
  bool channelCountKnown = false;  // before the test
  ScopedWorkingDirectory cwd;  // Load changes into the saved working directory
};

}  // namespace quarlo_test
