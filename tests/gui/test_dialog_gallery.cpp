// The dialog gallery: every setup and geometry dialog opened on canned data (a layout, an
// acquisition set-up, a standard record and a project record, the fake driver behind the
// instrument), each page of a property sheet and each form of a dialog once. For each the
// screenshot goes to build/screens/<name>.png, taken on the instrument's 800 x 600 screen, which
// the dialog must fit, and its control tree (with the cells of its grids) must equal
// tests/data/golden/gallery/<name>.txt. A dialog joins the gallery with one line of kGallery.
#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/cmndata.h>
#include <wx/grid.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "FakeKestrane.h"
#include "acquisition/AcquisitionController.h"
#include "gui/app/GotoTraceDialogue.h"
#include "gui/app/VirtualKeyboard.h"
#include "gui/geometry/LayoutGeometryDialog.h"
#include "gui/record/NoiseMonitorDialog.h"
#include "gui/record/PickfileDialog.h"
#include "gui/record/TextfileViewer.h"
#include "gui/record/ViewOptionDialog.h"
#include "gui/geometry/LayoutGeometryHelper.h"
#include "display/ViewOptions.h"
#include "gui/geometry/ReceiverSpreadDialog.h"
#include "gui/geometry/ReceiverSpreadHelper.h"
#include "gui/geometry/RecordGeometryDialog.h"
#include "display/DriveLister.h"
#include "gui/setup/AcquisitionSetupDialog.h"
#include "gui/setup/FileManager.h"
#include "gui/setup/FilterDialog.h"
#include "gui/setup/HeaderInfoDialog.h"
#include "gui/setup/NewAcquisitionDialog.h"
#include "gui/setup/PreferencesDialog.h"
#include "gui/setup/PreferencesHost.h"
#include "gui/setup/QuickBackupDlg.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/FirFilter.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "records/Trace.h"
#include "records/TraceArray.h"
#include "support/DialogTest.h"
#include "support/GuiTest.h"
#include "tests/display/GeometryProject.h"

namespace {

constexpr int kChannels = 24;

// The canned data every dialog of the gallery is opened on. A 24-channel instrument (12
// channels per group) of geophone channels only, no trigger board; the layout's trace map has channels 1 to 24 with the second group
// reversed, two negative polarities, one trace not stacked and one off; a standard record of 24
// traces with those maps; a common-offset project record of 48 traces of which 24 are stored,
// the next 24 with the stack flag set.
class GalleryData {
 public:
  GalleryData()
      : savedChannels_(SystemConfig::GetInstance()->NumberOfChannels),
        savedSamples_(SystemConfig::GetInstance()->MaxSamplesPerTrace) {
    SystemConfig::GetInstance()->NumberOfChannels = kChannels;
    SystemConfig::GetInstance()->SetGeophoneChannels(kChannels);
    SystemConfig::GetInstance()->MaxSamplesPerTrace = 64;
    fake_kestrane::Reset();
    AcquisitionController::DestroyInstanceForTests();
    AcquisitionController::GetInstance();

    layout.NrOfActiveTraces = kChannels;
    layout.TraceMap.clear();
    for (int n = 1; n <= kChannels; ++n) {
      const int channel = n <= 12 ? n : 37 - n;
      layout.TraceMap.emplace_back(channel, n == 4 || n == 17 ? -1 : 1, n != 6, n != 9);
    }
    layout.RollAlongFirst = 1;
    layout.RollAlongLast = kChannels;

    setup.SampleInterval = 200;
    setup.NoOfSamples = 2048;
    setup.Delay = -10;
    setup.NoOfStacks = 4;
    setup.StackingMode = STACK_AUTO;
    setup.TrigInputMode = SETUP_TRIG_TTL_FALLING;
    setup.TrigInputLevel = 30;

    record = std::make_unique<SeismicRecord>(&layout, kChannels, false);
    for (unsigned i = 0; i < kChannels; ++i) record->Traces->Item(i)->MapItem = layout.TraceMap[i];
    record->Header.Instrument = "IVAK Quarlo 1001";
    record->Header.JobID = "Dam north";
    record->Header.Client = "County roads";
    record->Header.Company = "IVAK";
    record->Header.Observer = "M. Keller";
    record->Header.AddNote("Line 3, hammer 8 kg");

    projectLayout.MeasureMode = MEASURE_COMMON_OFFSET;
    projectLayout.NrOfActiveTraces = kChannels;
    project = std::make_unique<SeismicRecord>(&projectLayout, 2 * kChannels, true);
    project->Traces->TraceFileCount = kChannels;
    for (unsigned i = 0; i < 2 * kChannels; ++i) {
      Trace& trace = *project->Traces->Item(i);
      trace.MapItem = TraceMapItem(static_cast<int>(i % kChannels) + 1, 1, i >= kChannels, true);
    }
  }

  ~GalleryData() {
    AcquisitionController::DestroyInstanceForTests();
    SystemConfig::GetInstance()->SetGeophoneChannels(0);
    SystemConfig::GetInstance()->NumberOfChannels = savedChannels_;
    SystemConfig::GetInstance()->MaxSamplesPerTrace = savedSamples_;
  }

  CableLayout layout{kChannels};
  CableLayout projectLayout{kChannels};
  AcquisitionSetup setup;
  std::unique_ptr<SeismicRecord> record;
  std::unique_ptr<SeismicRecord> project;
  ViewOptions views{true};
  FirFilter filter{FirFilter::BAND_PASS, 3, 100, 100, 10, 120, 51};
  // A common-offset project on disk (trace files and trace_info.txt), made by the entries that
  // need one.
  std::unique_ptr<geometry_test::GeometryProject> projectOnDisk;

 private:
  int savedChannels_;
  int savedSamples_;
};

// How each dialog of the gallery is opened; the dialog is deleted after its picture and dump.
using OpenDialog = std::function<wxDialog*(GalleryData&)>;

wxDialog* AcquisitionSetupPage(GalleryData& d, unsigned page) {
  return new AcquisitionSetupDialog(&d.setup, nullptr, nullptr, page, false, d.layout);
}

// The main window as the preferences dialog sees it: no window of its own, prompt on exit, a
// file record.
class GalleryPreferencesHost : public PreferencesHost {
 public:
  wxWindow* GetWindow() override { return nullptr; }
  bool GetPromptBeforeExit() override { return true; }
  void SetPromptBeforeExit(bool) override {}
  wxPrintData& GetPrintData() override { return printData_; }
  wxPageSetupDialogData& GetPageSetupData() override { return pageSetupData_; }
  bool HasProjectRecord() override { return false; }

 private:
  wxPrintData printData_;
  wxPageSetupDialogData pageSetupData_;
};

wxDialog* PreferencesPage(size_t page) {
  static GalleryPreferencesHost host;
  auto* dialog = new PreferencesDialog(&host);
  dialog->GetBookCtrl()->SetSelection(page);
  return dialog;
}

// Two folders every machine has stand in for the backup drives; the mounts table is empty.
wxDialog* QuickBackup() {
  DriveLister lister("/dev/null");
  lister.AddRoot("/tmp");
  lister.AddRoot("/var/tmp");
  return new QuickBackupDlg(nullptr, lister);
}

struct GalleryEntry {
  const char* name;  // screenshot and golden file
  OpenDialog open;
};

// The main window's commands open these with the same arguments (Setup menu, Edit menu).
const GalleryEntry kGallery[] = {
    {"gallery_acquisition_setup_setup", [](GalleryData& d) { return AcquisitionSetupPage(d, 0); }},
    {"gallery_acquisition_setup_trig", [](GalleryData& d) { return AcquisitionSetupPage(d, 1); }},
    {"gallery_acquisition_setup_noise", [](GalleryData& d) { return AcquisitionSetupPage(d, 2); }},
    {"gallery_acquisition_setup_filters",
     [](GalleryData& d) { return AcquisitionSetupPage(d, 3); }},
    {"gallery_receiver_spread_layout", [](GalleryData& d) -> wxDialog* {
       return new ReceiverSpreadDialog(&d.layout, nullptr, &d.layout.TraceMap, kChannels, 0, 15, 0);
     }},
    {"gallery_receiver_spread_acquisition", [](GalleryData& d) -> wxDialog* {
       return new ReceiverSpreadDialog(&d.layout, nullptr, d.record->Traces.get(),
                                       &d.layout.TraceMap, kChannels, 0, 15, 0);
     }},
    {"gallery_receiver_spread_project_armed", [](GalleryData& d) -> wxDialog* {
       auto* dialog = new ReceiverSpreadDialog(&d.projectLayout, nullptr, d.project->Traces.get(),
                                               &d.projectLayout.TraceMap, kChannels, kChannels, 7,
                                               0);
       dialog->SetTraceMapMode(true);
       return dialog;
     }},
    {"gallery_receiver_spread_record", [](GalleryData& d) -> wxDialog* {
       return new ReceiverSpreadDialog(&d.layout, nullptr, d.record->Traces.get(), kChannels, 0, 1,
                                       0);
     }},
    {"gallery_receiver_spread_helper", [](GalleryData& d) -> wxDialog* {
       return new ReceiverSpreadHelper(nullptr, &d.layout.TraceMap);
     }},
    {"gallery_layout_geometry", [](GalleryData& d) -> wxDialog* {
       return new LayoutGeometryDialog(&d.layout, nullptr, nullptr, kChannels, 0);
     }},
    {"gallery_layout_geometry_project", [](GalleryData& d) -> wxDialog* {
       return new LayoutGeometryDialog(&d.projectLayout, nullptr, d.project.get(), kChannels,
                                       kChannels);
     }},
    {"gallery_layout_helper",
     [](GalleryData&) -> wxDialog* { return new LayoutGeometryHelper(nullptr, kChannels); }},
    {"gallery_record_geometry", [](GalleryData& d) -> wxDialog* {
       return new RecordGeometryDialog(nullptr, "REC0001", d.record->Traces.get(), d.record.get());
     }},
    {"gallery_record_geometry_project", [](GalleryData& d) -> wxDialog* {
       d.projectOnDisk = std::make_unique<geometry_test::GeometryProject>("gallery_project", 12);
       for (unsigned i = 0; i < 12; ++i) {
         d.projectOnDisk->Store(i, i == 2 ? "LAT 47.376887 LONG 8.541694 ALT 408.000000m" : "N/A");
       }
       geometry_test::GeometryProject& p = *d.projectOnDisk;
       return new RecordGeometryDialog(nullptr, "co0001.prj", p.record.Traces.get(), &p.record);
     }},
    {"gallery_new_acquisition",
     [](GalleryData& d) -> wxDialog* { return new NewAcquisitionDialog(nullptr, &d.layout, &d.views); }},
    {"gallery_header_info",
     [](GalleryData& d) -> wxDialog* { return new HeaderInfoDialog(nullptr, &d.record->Header); }},
    {"gallery_fir_filter", [](GalleryData& d) -> wxDialog* { return new FilterDialog(nullptr, &d.filter, 0); }},
    {"gallery_preferences_general", [](GalleryData&) { return PreferencesPage(0); }},
    {"gallery_preferences_colours", [](GalleryData&) { return PreferencesPage(1); }},
    {"gallery_preferences_printout", [](GalleryData&) { return PreferencesPage(2); }},
    {"gallery_preferences_hardware", [](GalleryData&) { return PreferencesPage(3); }},
    {"gallery_quick_backup", [](GalleryData&) { return QuickBackup(); }},
    {"gallery_file_manager",
     [](GalleryData&) -> wxDialog* { return new FileManager(nullptr, wxID_ANY, "File Manager"); }},
    // The record windows' and the main window's other dialogs.
    {"gallery_view_options",
     [](GalleryData& d) -> wxDialog* { return new ViewOptionDialog(nullptr, &d.views, d.layout); }},
    {"gallery_goto_trace", [](GalleryData& d) -> wxDialog* {
       return new GotoTraceDialogue(nullptr, d.project.get(), "Goto trace", "Go to trace number");
     }},
    {"gallery_pick_file", [](GalleryData&) -> wxDialog* {
       static wxString name = "DAT_0007", extension = "fir";
       return new PickfileDialog(nullptr, "/tmp", &name, &extension, 0);
     }},
    {"gallery_text_viewer", [](GalleryData&) -> wxDialog* {
       // A log of many long lines: the viewer scrolls it.
       std::string text;
       for (int i = 1; i <= 200; ++i) {
         text += "12:00:" + std::to_string(i % 60) + ": Saving file /media/card/survey/DAT_" +
                 std::to_string(1000 + i) + ".sg2 with its 28 traces of 4096 samples each\n";
       }
       return new TextfileViewer(nullptr, "/media/card/survey/Quarlo.log", text);
     }},
    {"gallery_on_screen_keyboard",
     [](GalleryData&) -> wxDialog* { return new VirtualKeyboard(nullptr); }},
    {"gallery_noise_monitor", [](GalleryData& d) -> wxDialog* {
       static int graphMin = -20, graphMax = 100, peakHold = 5, threshold = 40;
       return new NoiseMonitorDialog(nullptr, d.record->Traces.get(), &graphMin, &graphMax, &peakHold,
                                     &threshold, &d.layout, false);
     }},
};

// A grid's labels and cells, one line per row; a read-only cell in brackets.
std::string DumpGrid(wxGrid* grid) {
  std::ostringstream out;
  out << "grid " << grid->GetId() << " rows=" << grid->GetNumberRows()
      << " cols=" << grid->GetNumberCols() << " cursor=" << grid->GetGridCursorRow() << ','
      << grid->GetGridCursorCol() << "\n  columns:";
  for (int col = 0; col < grid->GetNumberCols(); ++col)
    out << " \"" << grid->GetColLabelValue(col).utf8_string() << '"';
  out << '\n';
  for (int row = 0; row < grid->GetNumberRows(); ++row) {
    out << "  \"" << grid->GetRowLabelValue(row).utf8_string() << "\"";
    for (int col = 0; col < grid->GetNumberCols(); ++col) {
      const std::string text = grid->GetCellValue(row, col).utf8_string();
      out << ' ' << (grid->IsReadOnly(row, col) ? "[" + text + "]" : text);
    }
    out << '\n';
  }
  return out.str();
}

void DumpGrids(wxWindow* window, std::string& out) {
  if (auto* grid = dynamic_cast<wxGrid*>(window)) out += DumpGrid(grid);
  for (wxWindow* child : window->GetChildren()) DumpGrids(child, out);
}

class DialogGallery : public ::testing::TestWithParam<GalleryEntry> {};

TEST_P(DialogGallery, ShowsItsCannedDataAsItsGoldenFileSays) {
  GalleryData data;
  const GalleryEntry& entry = GetParam();
  wxDialog* dialog = entry.open(data);
  ASSERT_NE(dialog, nullptr);
  const std::string path = quarlo_test::SaveDialogScreenshot(dialog, entry.name);
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  std::string dump = quarlo_test::DumpControls(dialog);
  DumpGrids(dialog, dump);
  quarlo_test::ExpectMatchesGolden(
      dump, std::string(QUARLO_TEST_DATA) + "/golden/gallery/" + entry.name + ".txt");
  delete dialog;
  quarlo_test::PumpEvents(10);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogGallery, ::testing::ValuesIn(kGallery),
                         [](const ::testing::TestParamInfo<GalleryEntry>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
