// Every kind of damaged stored value the program meets, one row each: the settings file (or the
// registry) as a crew's instrument left it, its owner loading it the way the program does (the
// main window's settings, the registry, the dialogs and windows that keep their own groups), the
// "Settings replaced" box that names each value not taken (file, key, stored text and what is
// used), and the file as the owner writes it back. Values that fit the instrument, its channel
// count not known yet, are taken and written back as they were, with no box.
#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/wfstream.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RecordWindowFixture.h"
#include "display/VelocityLine.h"
#include "display/ViewOptions.h"
#include "gui/app/GotoTraceDialogue.h"
#include "gui/geometry/LayoutGeometryHelper.h"
#include "gui/setup/NewAcquisitionDialog.h"
#include "gui/setup/QuickBackupDlg.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/RegistryConfig.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"

namespace {

using quarlo_test::PumpEvents;
using quarlo_test::ReadBytes;
using quarlo_test::WriteBytes;

// Who reads the stored text, and how the program writes it back.
enum class Owner {
  Layout,          // the main window's spread: loaded with the settings, saved with them
  ViewOptions,     // the main window's view defaults
  Acquisition,     // the main window's acquisition setup
  System,          // "/System" of the settings
  Registry,        // the registry's "/Config", read at start and never written back
  NewAcquisition,  // File > New's dialog, OK
  GotoTrace,       // Edit > Goto Trace's dialog, OK
  LayoutHelper,    // the layout geometry's helper dialog, OK
  QuickBackup,     // the quick backup dialog, OK
  VelocityLine,    // the velocity analyzer's line, kept when it goes
  RecordWindow,    // a record window's sashes, kept when it closes
};

struct Row {
  Owner owner;
  std::string text;                // the file's text
  std::vector<std::string> notes;  // "<key>=<stored>, <used> is used", in order; none: all taken
  std::vector<std::string> written;  // "<key>=<value>" the file holds afterwards; "#": a number
  int channels = 24;               // the instrument's known channel count; 0: not known yet
};

// A velocity line's view: 24 traces, rows 0 to 1000 of one sample each.
struct TwentyFourTraces : VelocityLineView {
  int TraceCount() const override { return 24; }
  int FirstRow() const override { return 0; }
  int LastRow() const override { return 1000; }
  int DecimationFactor() const override { return 1; }
};

class DamagedSettings : public quarlo_test::RecordWindowFixture {
 protected:
  void SetUp() override {
    RecordWindowFixture::SetUp();
    known = SystemConfig::GetInstance()->ChannelCountKnown();
    channels = SystemConfig::GetInstance()->NumberOfChannels;
  }
  void TearDown() override {
    SystemConfig::GetInstance()->SetKnownChannelCount(0);
    SystemConfig::GetInstance()->NumberOfChannels = channels;
    if (known) SystemConfig::GetInstance()->SetKnownChannelCount(channels);
    std::filesystem::remove(RegistryConfig::UserFilePath().ToStdString());
    RecordWindowFixture::TearDown();
  }

  // Loads the file through the row's owner and writes it back as the program does.
  void LoadAndWriteBack(const Row& row, wxFileConfig& file) {
    switch (row.owner) {
      case Owner::Layout: {
        CableLayout layout(24);
        layout.Load(&file);
        layout.Save(&file);
        break;
      }
      case Owner::ViewOptions: {
        ViewOptions options(true);
        options.Load(&file);
        options.Save(&file);
        break;
      }
      case Owner::Acquisition: {
        AcquisitionSetup setup;
        setup.Load(&file);
        setup.Save(&file);
        break;
      }
      case Owner::System: {
        SystemConfig system;
        system.Load(&file);
        system.Save(&file);
        break;
      }
      case Owner::Registry: {
        SystemConfig system;
        system.Save(config);
        break;
      }
      case Owner::NewAcquisition: {
        CableLayout layout(24);
        ViewOptions options(true);
        NewAcquisitionDialog dialog(parent, &layout, &options);
        EXPECT_TRUE(dialog.TransferDataFromWindow());
        break;
      }
      case Owner::GotoTrace: {
        GotoTraceDialogue dialog(parent, nullptr, "Goto Trace", "Trace number:");
        EXPECT_TRUE(dialog.TransferDataFromWindow());
        break;
      }
      case Owner::LayoutHelper: {
        LayoutGeometryHelper dialog(parent, 24);
        EXPECT_TRUE(dialog.TransferDataFromWindow());
        break;
      }
      case Owner::QuickBackup: {
        QuickBackupDlg dialog(parent);
        EXPECT_TRUE(dialog.TransferDataFromWindow());
        break;
      }
      case Owner::VelocityLine: {
        TwentyFourTraces view;
        const VelocityLine line(&view, nullptr, 0, 0, LinearUnit(UNIT_METERS));
        // The analyzer tells before the line shows.
        SettingsValues::ShowReplaced();
        break;
      }
      case Owner::RecordWindow: {
        RecordViewFrame* window = Open();
        PumpEvents(100);
        window->SaveFrameLayout(config);
        CloseAll();
        break;
      }
    }
  }

  bool known = false;
  int channels = 24;

  // The value a file holds under a full key path ("" when missing).
  static std::string Stored(const std::string& path, const std::string& key) {
    wxFileInputStream in(path);
    wxFileConfig saved(in);
    wxString value;
    saved.Read(wxString::FromUTF8(key), &value);
    return value.ToStdString();
  }
};

}  // namespace

TEST_F(DamagedSettings, EveryDamagedValueIsNamedInTheBoxAndWrittenBackAsUsed) {
  const std::vector<Row> rows = {
      // Positions that do not scan or are not finite stay what they were (a new spread's 0).
      {Owner::Layout, "[Layout]\nReceiver-5=X=nan Y=0 Z=0\n",
       {"/Layout/Receiver-5=X=nan Y=0 Z=0, X=0 Y=0 Z=0 is used"},
       {"/Layout/Receiver-5=X=0 Y=0 Z=0"}},
      {Owner::Layout, "[Layout]\nReceiver-7=X=12.5 Y=oops Z=0\n",
       {"/Layout/Receiver-7=X=12.5 Y=oops Z=0, X=0 Y=0 Z=0 is used"},
       {"/Layout/Receiver-7=X=0 Y=0 Z=0"}},
      {Owner::Layout, "[Layout]\nSourceLocation=X=1e999 Y=0 Z=0\n",
       {"/Layout/SourceLocation=X=1e999 Y=0 Z=0, X=0 Y=0 Z=0 is used"},
       {"/Layout/SourceLocation=X=0 Y=0 Z=0"}},
      // A roll-along of fewer than three numbers: the step it lacks is the default.
      {Owner::Layout, "[Layout]\nRollAlong=5 10\n", {"/Layout/RollAlong=5 10, 5 10 1 0 is used"},
       {"/Layout/RollAlong=5 10 1 0"}},
      // A trace-map entry of three numbers: the entry's default.
      {Owner::Layout, "[Layout/TraceMap]\nTraceMapItem-4=4,-1,1\n",
       {"/Layout/TraceMap/TraceMapItem-4=4,-1,1, 4,1,1,1 is used"},
       {"/Layout/TraceMap/TraceMapItem-4=4,1,1,1"}},
      // Colours of two numbers or out of 0..255 stay what they were.
      {Owner::System, "[System]\nPlotMarkerColour=7,8\n",
       {"/System/PlotMarkerColour=7,8, 65,230,230 is used"}, {"/System/PlotMarkerColour=65,230,230"}},
      {Owner::System, "[System]\nPlotBackgroundColour=300,0,0\n",
       {"/System/PlotBackgroundColour=300,0,0, 192,192,192 is used"},
       {"/System/PlotBackgroundColour=192,192,192"}},
      // The registry's switches that are no number: their defaults; the registry keeps its text.
      {Owner::Registry, "[Config]\nHighImpedanceEnable=abc\n",
       {"/Config/HighImpedanceEnable=abc, 1 is used"}, {"/Config/HighImpedanceEnable=abc"}},
      {Owner::Registry, "[Config]\nFullScreenModeEnable=yes\n",
       {"/Config/FullScreenModeEnable=yes, 1 is used"}, {"/Config/FullScreenModeEnable=yes"}},
      {Owner::Registry, "[Config]\nCalibratedDCRemoveEnable=1.5\n",
       {"/Config/CalibratedDCRemoveEnable=1.5, 0 is used"}, {"/Config/CalibratedDCRemoveEnable=1.5"}},
      // The noise-monitor graph's lower limit above its upper: both defaults.
      {Owner::Acquisition, "[Acquisition]\nNoiseMonitorGraphMin=-20\nNoiseMonitorGraphMax=-90\n",
       {"/Acquisition/NoiseMonitorGraphMin=-20, -100 is used",
        "/Acquisition/NoiseMonitorGraphMax=-90, -10 is used"},
       {"/Acquisition/NoiseMonitorGraphMin=-100", "/Acquisition/NoiseMonitorGraphMax=-10"}},
      // The dialogs' and windows' own groups.
      // A count past the 24 channels: the geophone channels (the trigger board takes the last two).
      {Owner::NewAcquisition, "[NewAcquisitionSession]\nNoOfTraces=99\n",
       {"/NewAcquisitionSession/NoOfTraces=99, 22 is used"}, {"/NewAcquisitionSession/NoOfTraces=22"}},
      {Owner::NewAcquisition, "[NewAcquisitionSession]\nAcquistionMode=7\n",
       {"/NewAcquisitionSession/AcquistionMode=7, 0 is used"},
       {"/NewAcquisitionSession/AcquistionMode=0"}},
      {Owner::GotoTrace, "[GotoTraceSession]\nGotoTrace=abc\n",
       {"/GotoTraceSession/GotoTrace=abc, 1 is used"}, {"/GotoTraceSession/GotoTrace=1"}},
      {Owner::LayoutHelper, "[LayoutGeometryHelper]\nAutoRow=7\n",
       {"/LayoutGeometryHelper/AutoRow=7, 1 is used"}, {"/LayoutGeometryHelper/AutoRow=1"}},
      {Owner::LayoutHelper, "[LayoutGeometryHelper]\nStart=X=1, Y=nan, Z=0\n",
       {"/LayoutGeometryHelper/Start=X=1, Y=nan, Z=0, X=0.00, Y=0.00, Z=0.00 is used"},
       {"/LayoutGeometryHelper/Start=X=0.00, Y=0.00, Z=0.00"}},
      {Owner::QuickBackup, "[QuickBackup]\nBackupMode=5\n", {"/QuickBackup/BackupMode=5, 0 is used"},
       {"/QuickBackup/BackupMode=0"}},
      {Owner::VelocityLine, "[VelocityAnalyzer]\nSampleDiff=12x\n",
       {"/VelocityAnalyzer/SampleDiff=12x, 100 is used"}, {"/VelocityAnalyzer/SampleDiff=100"}},
      {Owner::RecordWindow, "[ViewSettings]\nHorizontalSashPosition=abc\n",
       {"/ViewSettings/HorizontalSashPosition=abc, 85 % of the window's height is used"},
       {"/ViewSettings/HorizontalSashPosition=#"}},
      {Owner::RecordWindow, "[ViewSettings]\nVerticalSashPosition=-40\n",
       {"/ViewSettings/VerticalSashPosition=-40, 85 % of the window's width is used"},
       {"/ViewSettings/VerticalSashPosition=#"}},
      // Counts of the instrument's channels: a 28-channel layout while the count is not known is
      // taken whole; once 24 channels are known, a count above them records all receivers.
      {Owner::Layout, "[Layout/TraceMap]\nTraceMapItem-3=28,1,1,1\nNrOfActiveTraces=28\n",
       {},
       {"/Layout/TraceMap/TraceMapItem-3=28,1,1,1", "/Layout/TraceMap/NrOfActiveTraces=28"},
       0},
      {Owner::ViewOptions, "[RecordView]\nNrOfTracesToDisplay=28\n", {},
       {"/RecordView/NrOfTracesToDisplay=28"}, 0},
      {Owner::Layout, "[Layout/TraceMap]\nTraceMapItem-3=28,1,1,1\nNrOfActiveTraces=28\n",
       {"/Layout/TraceMap/TraceMapItem-3=28,1,1,1, 3,1,1,1 is used",
        "/Layout/TraceMap/NrOfActiveTraces=28, 24 is used"},
       {"/Layout/TraceMap/TraceMapItem-3=3,1,1,1", "/Layout/TraceMap/NrOfActiveTraces=24"}},
  };
  const std::string registry = RegistryConfig::UserFilePath().ToStdString();
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    SCOPED_TRACE("row " + std::to_string(r + 1) + ": " + row.text);
    SystemConfig::GetInstance()->SetKnownChannelCount(row.channels);
    SystemConfig::GetInstance()->NumberOfChannels = 24;
    // A file of its own for every row: the box tells each note once a run.
    const std::string path = dir + "/row" + std::to_string(r + 1) + ".txt";
    const std::string file = row.owner == Owner::Registry ? registry : path;
    std::filesystem::remove(registry);
    WriteBytes(path, "");
    WriteBytes(file, row.text);
    delete wxConfigBase::Set(nullptr);
    config = OpenSettingsFile(wxString::FromUTF8(path)).release();
    wxConfigBase::Set(config);
    SettingsValues::TakeReplaced();
    errors.clear();

    LoadAndWriteBack(row, *config);
    // What the program shows once the owner is loaded (its start, its dialog, its window): told
    // already by the dialogs and windows themselves, nothing more.
    SettingsValues::ShowReplaced();
    PumpEvents(30);
    ASSERT_TRUE(config->Flush());

    if (row.notes.empty()) {
      EXPECT_TRUE(errors.empty()) << errors.front().text;
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].caption, "Settings replaced");
      const std::string text = errors[0].text.ToStdString();
      const size_t at = text.find("\n" + file + ":\n");
      EXPECT_NE(at, std::string::npos) << text;
      for (const std::string& note : row.notes) {
        EXPECT_NE(text.find("\n" + note, at), std::string::npos) << note << "\nin\n" << text;
      }
    }
    for (const std::string& line : row.written) {
      const size_t split = line.find('=');
      const std::string key = line.substr(0, split), value = line.substr(split + 1);
      const std::string stored = Stored(file, key);
      if (value == "#") {
        int number = -1;
        EXPECT_TRUE(TextCodec::ParseInt(wxString(stored), &number) && number >= 0 && number <= 32767)
            << key << "=" << stored;
      } else {
        EXPECT_EQ(stored, value) << key << "\n" << ReadBytes(file);
      }
    }
  }
}
