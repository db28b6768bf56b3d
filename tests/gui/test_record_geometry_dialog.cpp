// The record geometry dialog under Xvfb. Record mode: locations typed into the grid change only
// their traces in memory (a text that is no number of the coordinates' range refused by name),
// the cells show what is stored, Space fills the receiver's X, Y and Z from the layout helper. Project
// mode over a fixture project (trace files by the records library, one of another project, one
// missing; trace_info.txt with "N/A", "- - -" and six-word GPS rows, a row cut after its GPS
// column, a row with "nan"): OK rewrites every valid row's file (".bak" equal to the old bytes by
// cmp), replaces its table line in place and leaves the bad, foreign and missing files alone;
// Cancel changes nothing. The remembered focus, the control tree and the screenshots.
#include <gtest/gtest.h>

#include <wx/filefn.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "display/QuarloIds.h"
#include "gui/geometry/RecordGeometryDialog.h"
#include "records/Trace.h"
#include "records/TraceArray.h"
#include "tests/display/GeometryProject.h"
#include "tests/gui/GeometryDialogTest.h"
#include "tests/gui/GridScrollBarProbe.h"
#include "tests/gui/RefusedEntries.h"

using namespace geometry_gui_test;
using geometry_test::GeometryProject;
using quarlo_test::ClickButton;
using quarlo_test::ReadBytes;
using quarlo_test::ShowModalWith;

namespace {

enum { SHOT_X = 1, SHOT_Y, SHOT_Z, REC_X, REC_Y, REC_Z };

// Opens the dialog on the project's record and runs `steps` inside its modal loop.
int RunDialog(GeometryProject& project, const wxString& title,
        const std::function<void(RecordGeometryDialog*, wxGrid*)>& steps) {
  RecordGeometryDialog dialog(nullptr, title, project.record.Traces.get(), &project.record);
  auto* grid = dynamic_cast<wxGrid*>(dialog.FindWindow(ID_LAYOUT_GRID));
  return ShowModalWith(&dialog, [&] { steps(&dialog, grid); });
}

// Trace `number` as its file holds it.
struct StoredTrace {
  StoredTrace(GeometryProject& project, unsigned number)
      : record(&project.layout, 0, true), trace(record.Traces.get(), 0, 0) {
    record.Traces->ProjectUuid = &project.uuid;
    status = trace.ReadTraceFile(wxString::FromUTF8(project.dir), number, &record);
  }
  SeismicRecord record;
  Trace trace;
  StatusCode status;
};

bool SameBytes(const std::string& a, const std::string& b) {
  return std::system(("cmp -s '" + a + "' '" + b + "'").c_str()) == 0;
}

// The fixture project: traces 1 to 7 of this project and 8 of another in one folder and table;
// trace 5's file missing, trace 6's line cut after its GPS column, trace 7's with "nan".
void MakeFixture(GeometryProject& project) {
  const wxString gps[7] = {"N/A", "", "LAT 47.376887 LONG 8.541694 ALT 408.000000m", "k. A.", "",
                           "N/A", "N/A"};
  for (unsigned i = 0; i < 7; ++i) project.Store(i, gps[i]);
  {
    GeometryProject other("record_geometry_foreign", 8);
    other.record.Traces->TraceFilesDirectory = wxString::FromUTF8(project.dir);
    other.Store(7, "N/A");
  }
  std::filesystem::remove(project.TraceFile(5));
  std::vector<std::string> lines = project.InfoLines();
  ASSERT_EQ(lines.size(), 11u);
  lines[8] = lines[8].substr(0, 68);
  lines[9].replace(lines[9].rfind(' ') + 1, std::string::npos, "nan");
  std::string table;
  for (const std::string& line : lines) table += line + "\r\n";
  quarlo_test::WriteBytes(project.Path("trace_info.txt"), table);
}

class RecordGeometryDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { RecordGeometryDialog::ForgetFocus(); }
};

}  // namespace

TEST_F(RecordGeometryDialogTest, RecordModeChangesTheTracesInMemory) {
  GeometryProject project("record_geometry_memory", 24);
  project.layout.MeasureMode = MEASURE_STANDARD;
  const SeismicRecord before(project.record);
  EXPECT_EQ(RunDialog(project, "REC0012",
                [](RecordGeometryDialog* dialog, wxGrid* grid) {
                  ASSERT_EQ(grid->GetNumberRows(), 24);
                  EXPECT_EQ(grid->GetCellValue(0, 0), "1:");
                  EXPECT_EQ(grid->GetCellValue(23, 0), "24:");
                  // The cells show what is stored, every digit of it.
                  EXPECT_EQ(grid->GetCellValue(2, REC_X), "11");
                  EXPECT_EQ(grid->GetCellValue(0, REC_X), "10.333333333333334");
                  // Typed into "Rec. X" of trace 3 and left open when OK is clicked.
                  TypeIntoCell(grid, 2, REC_X, "42.5", false);
                  ASSERT_TRUE(grid->IsCellEditControlEnabled());
                  ClickButton(dialog, wxID_OK);
                }),
            wxID_OK);
  for (unsigned i = 0; i < 24; ++i) {
    const Trace& now = *project.record.Traces->Item(i);
    const Trace& was = *before.Traces->Item(i);
    EXPECT_EQ(now.ReceiverLocation,
              i == 2 ? Location(42.5, was.ReceiverLocation.y, was.ReceiverLocation.z)
                     : was.ReceiverLocation)
        << i;
    EXPECT_EQ(now.SourceLocation, was.SourceLocation) << i;
  }
  EXPECT_FALSE(wxFileExists(wxString::FromUTF8(project.Path("trace_info.txt"))));
}

TEST_F(RecordGeometryDialogTest, TypedLocationsAreStoredOrRefusedByName) {
  // Shot Z of trace 2 (row 1): a text typed and ended with Enter, or left in the editor when OK
  // is clicked. OK stores the number, or the text is refused by name with the coordinates'
  // range, the cell and the trace keep the old value, and a refused OK leaves the dialog open.
  const char* const old = "0";
  const TypedCell cases[] = {{"1O", true, {}, old},      {"nan", true, {}, old},
                        {"1e400", true, {}, old},   {"-5e7", true, {}, old},
                        {"-2,75", true, -2.75, "-2.75"}, {"1e7", true, 1e7, "10000000"},
                        {"abc", false, {}, old},    {"0.125", false, 0.125, "0.125"}};
  const std::string refusal = "Trace 2, Shot Z: enter a number from -10000000 to 10000000.";
  for (const TypedCell& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.typed << (c.enter ? "\" Enter" : "\" OK"));
    GeometryProject project("record_geometry_typed", 3);
    project.layout.MeasureMode = MEASURE_STANDARD;
    const SeismicRecord before(project.record);
    quarlo_test::RefusalCatcher catcher;
    const int result = RunDialog(project, "REC0014", [&](RecordGeometryDialog* dialog,
                                                         wxGrid* grid) {
      EXPECT_EQ(grid->GetCellValue(1, SHOT_Z), old);
      TypeIntoCell(grid, 1, SHOT_Z, c.typed.c_str(), c.enter);
      if (c.enter) {
        EXPECT_EQ(grid->GetCellValue(1, SHOT_Z), c.shown);
      }
      ClickButton(dialog, wxID_OK);
      if (!c.stored && !c.enter) {
        EXPECT_TRUE(dialog->IsModal()) << "a refused cell closed the dialog";
        EXPECT_EQ(grid->GetCellValue(1, SHOT_Z), old);
        ClickButton(dialog, wxID_OK);
      }
    });
    EXPECT_EQ(result, wxID_OK);
    ASSERT_NO_FATAL_FAILURE(quarlo_test::ExpectRefusedAs(catcher, !c.stored, refusal));
    for (unsigned i = 0; i < 3; ++i) {
      Location shot = before.Traces->Item(i)->SourceLocation;
      if (i == 1 && c.stored) shot.z = *c.stored;
      EXPECT_EQ(project.Item(i).SourceLocation, shot) << i;
      EXPECT_EQ(project.Item(i).ReceiverLocation, before.Traces->Item(i)->ReceiverLocation) << i;
    }
  }
}

TEST_F(RecordGeometryDialogTest, SpaceFillsOnlyTheReceiverLocation) {
  GeometryProject project("record_geometry_space", 4);
  project.layout.MeasureMode = MEASURE_STANDARD;
  ScopedGlobalConfig config("record_geometry_space");
  const SeismicRecord before(project.record);
  EXPECT_EQ(RunDialog(project, "REC0013",
                [](RecordGeometryDialog* dialog, wxGrid* grid) {
                  std::vector<wxString> shots;
                  for (int r = 0; r < 4; ++r)
                    for (int c = SHOT_X; c <= SHOT_Z; ++c) shots.push_back(grid->GetCellValue(r, c));
                  const char* start[3] = {"10", "-3", "0.5"};
                  const char* separation[3] = {"2.5", "1", "0"};
                  FillFromHelper(grid, start, separation, true);
                  for (int r = 0; r < 4; ++r) {
                    EXPECT_EQ(grid->GetCellValue(r, REC_X), wxString::Format("%.2f", 10 + 2.5 * r));
                    EXPECT_EQ(grid->GetCellValue(r, REC_Y), wxString::Format("%.2f", -3.0 + r));
                    EXPECT_EQ(grid->GetCellValue(r, REC_Z), "0.50");
                    for (int c = SHOT_X; c <= SHOT_Z; ++c)
                      EXPECT_EQ(grid->GetCellValue(r, c), shots[static_cast<size_t>(r * 3 + c - 1)]);
                  }
                  ClickButton(dialog, wxID_OK);
                }),
            wxID_OK);
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(project.Item(i).ReceiverLocation, Location(10 + 2.5 * i, -3.0 + i, 0.5)) << i;
    EXPECT_EQ(project.Item(i).SourceLocation, before.Traces->Item(i)->SourceLocation) << i;
  }
}

TEST_F(RecordGeometryDialogTest, ProjectModeRewritesEveryValidRowsTraceFile) {
  GeometryProject project("record_geometry_project", 7);
  ASSERT_NO_FATAL_FAILURE(MakeFixture(project));
  const std::vector<std::string> linesBefore = project.InfoLines();
  // The old bytes of every file, kept beside the project for cmp.
  const std::string saved = quarlo_test::MakeTempDir("record_geometry_saved");
  std::map<unsigned, Location> shots, receivers;
  for (unsigned n : {1u, 2u, 3u, 4u, 6u, 7u, 8u}) {
    std::filesystem::copy_file(project.TraceFile(n), saved + "/" + std::to_string(n));
    if (n <= 4) {
      const StoredTrace stored(project, n);
      ASSERT_EQ(stored.status, STATUS_OK) << n;
      shots[n] = stored.trace.SourceLocation;
      receivers[n] = stored.trace.ReceiverLocation;
    }
  }

  EXPECT_EQ(RunDialog(project, "PROJECT",
                [](RecordGeometryDialog* dialog, wxGrid* grid) {
                  ASSERT_EQ(grid->GetNumberRows(), 8);
                  const wxColour grey(192, 192, 192);
                  for (int r = 0; r < 8; ++r) {
                    EXPECT_EQ(grid->GetCellValue(r, 0), wxString::Format("%d:", r + 1));
                    const bool bad = r == 5 || r == 6;
                    EXPECT_EQ(grid->IsReadOnly(r, REC_X), bad) << r;
                    EXPECT_EQ(grid->GetCellBackgroundColour(r, REC_X) == grey, bad) << r;
                  }
                  // Rec. X edited in a valid row (trace 1), in the rows of the missing (5) and
                  // the foreign (8) file, and tried in the two bad rows.
                  for (int r : {0, 4, 7}) TypeIntoCell(grid, r, REC_X, "42.5");
                  for (int r : {5, 6}) {
                    TypeIntoCell(grid, r, REC_X, "42.5");
                    EXPECT_EQ(grid->GetCellValue(r, REC_X), "") << r;
                  }
                  EXPECT_EQ(grid->GetCellValue(0, REC_X), "42.5");
                  ClickButton(dialog, wxID_OK);
                }),
            wxID_OK);

  // Every valid row's file rewritten, its old bytes kept as ".bak"; the edited X read back, every
  // other location as before.
  for (unsigned n : {1u, 2u, 3u, 4u}) {
    EXPECT_TRUE(SameBytes(project.TraceFile(n) + ".bak", saved + "/" + std::to_string(n))) << n;
    const StoredTrace now(project, n);
    ASSERT_EQ(now.status, STATUS_OK) << n;
    EXPECT_EQ(now.trace.SourceLocation, shots[n]) << n;
    Location expected = receivers[n];
    if (n == 1) expected.x = 42.5;
    EXPECT_EQ(now.trace.ReceiverLocation, expected) << n;
  }
  // The bad rows' files, the foreign one and the missing one untouched.
  for (unsigned n : {6u, 7u, 8u}) {
    EXPECT_TRUE(SameBytes(project.TraceFile(n), saved + "/" + std::to_string(n))) << n;
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(project.TraceFile(n) + ".bak"))) << n;
  }
  EXPECT_FALSE(wxFileExists(wxString::FromUTF8(project.TraceFile(5))));
  // The table's lines replaced in place: only trace 1's receiver columns changed.
  const std::vector<std::string> linesAfter = project.InfoLines();
  ASSERT_EQ(linesAfter.size(), linesBefore.size());
  for (size_t i = 0; i < linesAfter.size(); ++i) {
    if (i == 3) continue;
    EXPECT_EQ(linesAfter[i], linesBefore[i]) << i;
  }
  EXPECT_EQ(linesAfter[3].substr(0, 128), linesBefore[3].substr(0, 128));
  EXPECT_NE(linesAfter[3].find(" 42.5 -2.25 0.125"), std::string::npos) << linesAfter[3];
  // The record on show holds the new locations too: a later save of its traces keeps them.
  EXPECT_EQ(project.Item(0).ReceiverLocation, Location(42.5, -2.25, 0.125));
}

TEST_F(RecordGeometryDialogTest, CancelChangesNothing) {
  GeometryProject project("record_geometry_cancel", 3);
  for (unsigned i = 0; i < 3; ++i) project.Store(i, "N/A");
  std::map<std::string, std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(project.dir))
    before[entry.path().string()] = ReadBytes(entry.path().string());
  const Location inMemory = project.Item(1).ReceiverLocation;
  EXPECT_EQ(RunDialog(project, "PROJECT",
                [](RecordGeometryDialog* dialog, wxGrid* grid) {
                  TypeIntoCell(grid, 1, REC_X, "42.5");
                  TypeIntoCell(grid, 2, SHOT_Y, "7", false);
                  ClickButton(dialog, wxID_CANCEL);
                }),
            wxID_CANCEL);
  std::map<std::string, std::string> after;
  for (const auto& entry : std::filesystem::directory_iterator(project.dir))
    after[entry.path().string()] = ReadBytes(entry.path().string());
  EXPECT_EQ(after, before);
  EXPECT_EQ(project.Item(1).ReceiverLocation, inMemory);
}

TEST_F(RecordGeometryDialogTest, FocusRememberedFromTheLastOk) {
  GeometryProject project("record_geometry_focus", 3);
  project.layout.MeasureMode = MEASURE_STANDARD;
  // 0 stands for the grid (its inner window has the focus).
  struct Opening {
    int focusAtOpen;
    int focusBeforeClosing;
    int result;
  };
  const Opening openings[] = {
      {0, wxID_OK, wxID_OK},
      {wxID_OK, wxID_CANCEL, wxID_CANCEL},  // Cancel keeps it
      {wxID_OK, 0, wxID_OK},
      {0, 0, wxID_CANCEL},
  };
  for (const Opening& o : openings) {
    RunDialog(project, "REC", [&](RecordGeometryDialog* dialog, wxGrid* grid) {
      wxWindow* focus = wxWindow::FindFocus();
      if (o.focusAtOpen) {
        EXPECT_EQ(focus ? focus->GetId() : 0, o.focusAtOpen);
      } else {
        EXPECT_TRUE(focus && (focus == grid || focus->GetParent() == grid));
      }
      ASSERT_TRUE(Focus(o.focusBeforeClosing ? dialog->FindWindow(o.focusBeforeClosing)
                                             : grid));
      ClickButton(dialog, o.result);
    });
  }
}

TEST_F(RecordGeometryDialogTest, ControlsAndScreenshots) {
  {
    GeometryProject project("record_geometry_screen", 24);
    project.layout.MeasureMode = MEASURE_STANDARD;
    RunDialog(project, "REC0012", [](RecordGeometryDialog* dialog, wxGrid* grid) {
      // Titled as every dialog is, at the top-left corner, scrolled to the newest traces.
      EXPECT_EQ(dialog->GetTitle(), "Shot/Receiver locations");
      EXPECT_EQ(dialog->GetPosition(), wxPoint(0, 0));
      EXPECT_TRUE(grid->IsVisible(23, 1, false));
      quarlo_test::ExpectMatchesGolden(
          quarlo_test::DumpControls(dialog),
          std::string(QUARLO_TEST_DATA) + "/golden/record_geometry.txt");
      quarlo_test::SaveDialogScreenshot(dialog, "record_geometry_record");
      // Rows above the newest are reached by the scroll bar, drawn beside the cells.
      EXPECT_FALSE(grid->IsVisible(0, 1, false)) << "all rows shown: nothing to scroll";
      EXPECT_TRUE(quarlo_test::DrawsVerticalScrollBar(grid)) << "no scroll bar beside the rows";
      ClickButton(dialog, wxID_CANCEL);
    });
  }
  GeometryProject project("record_geometry_screen_project", 7);
  ASSERT_NO_FATAL_FAILURE(MakeFixture(project));
  RunDialog(project, "PROJECT", [](RecordGeometryDialog* dialog, wxGrid*) {
    quarlo_test::SaveDialogScreenshot(dialog, "record_geometry_project");
    ClickButton(dialog, wxID_CANCEL);
  });
}
