// Record windows for window tests: a shot written with the SEG-2 writer and read back as the
// main window reads a record file (12 traces of 2000 samples at 250 us, delay -10 ms, arrivals
// moving out across the spread, trace 4 dead, trace 7 reversed, trace 9 on a DC offset, picks
// on traces 2, 5, 8 and 11), a three-file project whose second trace file belongs to another
// project, a settings file as the global configuration, and an MDI parent standing in for the
// main window.
#pragma once

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/mdi.h>
#include <wx/wfstream.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "display/ViewOptions.h"
#include "gui/record/FrequencyView.h"
#include "gui/record/TraceView.h"
#include "gui/record/RecordView.h"
#include "gui/record/RecordViewFrame.h"
#include "records/ErrorMessage.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "records/Uuid.h"
#include "support/FileBytes.h"
#include "support/GuiTest.h"
#include "support/TempHome.h"

namespace quarlo_test {

inline constexpr int kShotTraces = 12;
inline constexpr int kShotSamples = 2000;
inline constexpr double kShotInterval = 250e-6;
inline constexpr double kShotDelay = -0.010;
inline constexpr int kDeadTrace = 3;      // index of trace 4
inline constexpr int kReversedTrace = 6;  // trace 7
inline constexpr int kOffsetTrace = 8;    // trace 9
// The sample index of the first arrival on trace index i: 5 ms after time zero plus 3 ms a trace.
inline int ArrivalSample(int i) { return 40 + 20 + 12 * i; }
// The picks the fixture sets: trace index -> sample index.
inline const std::vector<std::pair<int, int>>& ShotPicks() {
  static const std::vector<std::pair<int, int>> picks = {
      {1, ArrivalSample(1)}, {4, ArrivalSample(4)}, {7, ArrivalSample(7)}, {10, ArrivalSample(10)}};
  return picks;
}

// One trace of the shot: a small deterministic noise and a decaying 40 Hz wavelet at its arrival.
inline SampleVector ShotSamples(int i) {
  SampleVector samples(kShotSamples);
  unsigned state = 12345u + 977u * static_cast<unsigned>(i);
  for (int k = 0; k < kShotSamples; ++k) {
    state = state * 1103515245u + 12345u;
    samples[k] = static_cast<double>((state >> 16) % 201) - 100.0;
    const int t = k - ArrivalSample(i);
    if (t >= 0) samples[k] += 40000.0 * std::exp(-t / 60.0) * std::sin(2 * M_PI * 40.0 * t * kShotInterval);
  }
  if (i == kDeadTrace) samples.assign(kShotSamples, 0.0);
  if (i == kReversedTrace) {
    for (double& x : samples) x = -x;
  }
  if (i == kOffsetTrace) {
    for (double& x : samples) x += 250000.0;
  }
  return samples;
}

// Writes the shot as a SEG-2 file.
inline void WriteShotFile(const std::string& path) {
  SeismicRecord record(nullptr, kShotTraces, false);
  for (int i = 0; i < kShotTraces; ++i) {
    Trace& trace = *record.Traces->Item(static_cast<unsigned>(i));
    trace.Samples = ShotSamples(i);
    trace.SampleInterval = kShotInterval;
    trace.Delay = kShotDelay;
    trace.StackCount = 1;
    trace.DescalingFactor = 1.0;
  }
  ASSERT_EQ(SEG2_File::SaveRecordFile(path, &record, false, true), STATUS_OK);
}

// Reads a record file as the main window does, named after the file, then sets the picks.
inline SeismicRecord* ReadShot(const std::string& path) {
  auto record = std::make_unique<SeismicRecord>(wxString(path), nullptr, 0, false);
  wxFileInputStream in(path);
  EXPECT_TRUE(in.IsOk());
  SEG2_File file(&in, nullptr, false);
  EXPECT_EQ(file.Read(record.get()), STATUS_OK);
  record->SetFileName(path);
  for (const auto& [trace, sample] : ShotPicks()) record->Traces->Item(trace)->Pick = sample;
  return record.release();
}

// Every message box of ShowErrorMessage, recorded instead of shown.
struct ShownError {
  wxString text;
  wxString caption;
  bool operator==(const ShownError&) const = default;
};
inline void PrintTo(const ShownError& error, std::ostream* out) {
  *out << "{\"" << error.text.utf8_str().data() << "\", \"" << error.caption.utf8_str().data() << "\"}";
}

class RecordWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = MakeTempDir(std::string(info->test_suite_name()) + "_" + info->name());
    settingsPath = dir + "/Quarlo.txt";
    WriteBytes(settingsPath, initialSettings);
    config = OpenSettingsFile(settingsPath).release();
    previousConfig = wxConfigBase::Set(config);
    previousPresenter = SetErrorMessagePresenter(
        [this](const wxString& text, const wxString& caption, MessageIcon) {
          errors.push_back({text, caption});
        });
    shotPath = dir + "/DAT_0007.sg2";
    WriteShotFile(shotPath);
    parent = new wxMDIParentFrame(nullptr, wxID_ANY, "Record windows", wxPoint(0, 0),
                                  wxSize(1000, 740));
    parent->Show();
    PumpEvents(50);
  }

  void TearDown() override {
    CloseAll();
    parent->Destroy();
    parent = nullptr;
    PumpEvents(30);
    SetErrorMessagePresenter(previousPresenter);
    delete wxConfigBase::Set(previousConfig);
  }

  // A record window of the shot (or of `record`), shown and painted once.
  RecordViewFrame* Open(SeismicRecord* record = nullptr, ViewOptions* options = nullptr) {
    if (!record) record = ReadShot(shotPath);
    if (!options) options = new ViewOptions(true);
    auto* window = new RecordViewFrame(parent, record->RecordName + ".sg2", record, options,
                                       record->RecordName);
    window->PushEventHandlers();
    window->Show();
    EXPECT_TRUE(RunUntil([window] { return window->recordView->initialised; }));
    PumpEvents(50);
    return window;
  }

  // Destroys every record window as the toolkit does after a close.
  void CloseAll() {
    for (wxWindow* child : parent->GetChildren()) {
      if (auto* frame = dynamic_cast<wxMDIChildFrame*>(child)) frame->Destroy();
    }
    if (wxWindow* client = parent->GetClientWindow()) {
      for (wxWindow* child : client->GetChildren()) {
        if (auto* frame = dynamic_cast<wxMDIChildFrame*>(child)) frame->Destroy();
      }
    }
    PumpEvents(50);
  }

  // Gives a window the keyboard focus and waits until it has it.
  static void Focus(wxWindow* window) {
    window->SetFocus();
    EXPECT_TRUE(RunUntil([window] { return wxWindow::FindFocus() == window; }))
        << window->GetName();
    PumpEvents(30);
  }

  // A settings value as the settings file holds it after a flush ("" when missing).
  wxString Setting(const wxString& group, const wxString& key) {
    config->Flush();
    wxFileInputStream in(settingsPath);
    wxFileConfig saved(in);
    saved.SetPath(group);
    return saved.Read(key, wxString());
  }

  std::string initialSettings;
  std::string dir;
  std::string settingsPath;
  std::string shotPath;
  wxFileConfig* config = nullptr;
  wxConfigBase* previousConfig = nullptr;
  ErrorMessagePresenter previousPresenter;
  std::vector<ShownError> errors;
  wxMDIParentFrame* parent = nullptr;
};

}  // namespace quarlo_test
