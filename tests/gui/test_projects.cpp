// Common-offset projects from the main window under Xvfb: making one with New, the questions
// about an existing one, stored shots and opening them again (also after the folder moved),
// project files that point elsewhere, paging the trace window, trace files written by Save As,
// the go-to and replace-trace commands, the project's limit and traces of another project.
#include <gtest/gtest.h>

#include <wx/fileconf.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FilesFixture.h"
#include "display/ProjectFiles.h"
#include "gui/record/FrequencyView.h"
#include "gui/record/RecordView.h"
#include "gui/record/TraceView.h"
#include "gui/app/GotoTraceDialogue.h"
#include "display/QuarloIds.h"
#include "gui/geometry/LayoutGeometryDialog.h"
#include "tests/gui/RefusedEntries.h"
#include "records/CableLayout.h"
#include "records/SettingsValues.h"
#include "support/FileBytes.h"

using namespace quarlo_test;
using Received = std::pair<int, int>;  // code, value

namespace {

// Drives the main window through its menu commands and checks the result on disk, in the global
// configuration and in the acquisition window. A typical path is NewProject, StoreTraces,
// CloseProject, OpenProjectFile: StoreTraces writes files behind the window's back, so the window
// shows them only once the project is opened again or paged. Because sample 0 of a stored trace
// holds its number, Numbers tells which positions are shown and ExpectDataOfTheirFiles tells
// whether the right file was read into them. While a project is open its file is the global
// configuration, so a setting saved through wxConfigBase::Get lands in the project, and after
// closing in the application's file.
class ProjectsTest : public FilesFixture {
 protected:
  // New as F2 starts it, for a common-offset survey, with project number `number`.
  AcquisitionViewFrame* NewProject(unsigned number, int activeTraces = 4) {
    // The number decides the file names: 5 gives co0005.prj and traceFiles_0005, and the counter
    // stands at 6 afterwards. Each setting is put both in memory and in the configuration that is
    // global at this moment.
    SystemConfig::GetInstance()->ProjectNumber = static_cast<int>(number);
    SystemConfig::GetInstance()->Save(wxConfigBase::Get(false));
    // Common offset is the mode in which New makes a project. GotoTraceRemembersItsNumber switches
    // to MEASURE_STANDARD to get a record that belongs to none.
    frame->cableLayout.MeasureMode = MEASURE_COMMON_OFFSET;
    frame->cableLayout.NrOfActiveTraces = static_cast<uint16_t>(activeTraces);
    frame->cableLayout.Save(wxConfigBase::Get(false));
    // The expected ranges in the tests rest on these 24 positions: with 100 stored files the
    // window starts at 100 - 24 + 1 = 77.
    frame->viewOptions.NrOfTracesToDisplay = 24;
    frame->viewOptions.Save(wxConfigBase::Get(false));
    // No question may come up here, so `number` must not belong to a project whose file already
    // exists in the current folder; New would ask before deleting it.
    WithoutDialogs([&] { Command(wxID_NEW, 341); });
    // Null when New made no window, which is why callers assert on the result before using it.
    return frame->FindAcquisitionFrame();
  }

  // Stores traces from..to into the project's trace files as the common-offset rules do after a
  // shot (a trace file each, a row of trace_info.txt); sample 0 holds the trace's number.
  void StoreTraces(int from, int to, const Uuid* uuid = nullptr) {
    // Needs an open project. A failed ASSERT in this helper returns from the helper alone, so the
    // calling test still runs on.
    SeismicRecord* project = frame->currentAcqRecord;
    ASSERT_NE(project, nullptr);
    // Writing through a separate record with a single trace leaves the traces shown in the
    // project's window untouched.
    SeismicRecord scratch(nullptr, 0, true);
    scratch.Traces->Resize(1, kSamples);
    scratch.Traces->TraceFilesDirectory = project->Traces->TraceFilesDirectory;
    // The record holds the address of the Uuid, not a copy, so a Uuid passed in must live through
    // the whole call. Passing another one produces files that belong to a foreign project.
    scratch.Traces->ProjectUuid = uuid ? uuid : &frame->m_Uuid;
    // Starting from the project's count lets calls follow one another: StoreTraces(1, 2) and then
    // StoreTraces(3, 5) bring it from 2 to 5.
    scratch.Traces->TraceFileCount = project->Traces->TraceFileCount;
    Trace* trace = scratch.Traces->Item(0);
    for (int k = from; k <= to; ++k) {
      // One Trace object serves all numbers in turn, so its number, flags and samples are set
      // afresh each round.
      trace->Number = static_cast<uint32_t>(k);
      trace->FromFile = false;
      trace->StackCount = 1;
      trace->Samples.assign(kSamples, 0.0);
      trace->Samples[0] = k;
      ASSERT_EQ(trace->WriteTraceFile(scratch.Traces->TraceFilesDirectory, true, &scratch),
                STATUS_OK);
      // Taking the maximum keeps the count from dropping when a lower range is written after a
      // higher one.
      scratch.Traces->TraceFileCount = std::max(scratch.Traces->TraceFileCount, k);
    }
    // The count is the one thing the open record learns about the new files. If a write failed
    // above, the function has already returned and the count stays as it was.
    project->Traces->TraceFileCount = scratch.Traces->TraceFileCount;
  }

  // The trace numbers of the acquisition window, and what its files said (sample 0).
  std::vector<int> Numbers() {
    // Reads through currentAcqRecord without a check; it is null after a close, so a project or
    // acquisition must be open.
    std::vector<int> numbers;
    const TraceArray* traces = frame->currentAcqRecord->Traces.get();
    for (unsigned i = 0; i < traces->GetCount(); ++i) numbers.push_back(int(traces->Item(i)->Number));
    return numbers;
  }
  // Both ends are included: Range(77, 100) has 24 numbers. With `first` above `last` the result is
  // empty.
  static std::vector<int> Range(int first, int last) {
    std::vector<int> numbers;
    for (int k = first; k <= last; ++k) numbers.push_back(k);
    return numbers;
  }
  int CurrentIndex() {
    // The index counts from 0 within the window, not by trace number: trace 60 in a window of 50
    // to 73 is index 10. The three views have to agree on it, and a mismatch is reported without
    // stopping the test.
    AcquisitionViewFrame* window = frame->FindAcquisitionFrame();
    EXPECT_EQ(window->traceView->currentTrace, window->recordView->currentTrace);
    EXPECT_EQ(window->frequencyView->currentTrace, window->recordView->currentTrace);
    return window->recordView->currentTrace;
  }
  // The data of each trace read from a file is that file's (sample 0 = its number).
  void ExpectDataOfTheirFiles() {
    const TraceArray* traces = frame->currentAcqRecord->Traces.get();
    for (unsigned i = 0; i < traces->GetCount(); ++i) {
      const Trace* trace = traces->Item(i);
      // Positions above the count have no file yet. With 4 files in a window of 1 to 24, positions
      // 5 to 24 are skipped. A number within the count whose file is gone is still compared and
      // would fail.
      if (int(trace->Number) > traces->TraceFileCount) continue;
      EXPECT_EQ(trace->Samples[0], trace->Number) << "position " << i + 1;
    }
  }

  // Closes the project's window as Close does (no question: nothing was measured).
  void CloseProject() {
    AcquisitionViewFrame* window = frame->FindAcquisitionFrame();
    ASSERT_NE(window, nullptr);
    // Clearing the flag keeps the question about unsaved data away, which WithoutDialogs does not
    // expect.
    window->record->Modified = false;
    WithoutDialogs([&] { EXPECT_TRUE(frame->CloseViewFrame(window)); });
    PumpEvents(30);
  }

  AcquisitionViewFrame* OpenProjectFile(const std::string& path) {
    // Answers the file dialog and nothing else. Tests in which opening raises further messages,
    // about replaced settings or foreign traces, list their dialogs themselves.
    wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile(path));
    PumpEvents(30);
    return frame->FindAcquisitionFrame();
  }

  static wxString Setting(const std::string& file, const wxString& key) {
    // Opens the file on its own instead of asking the global configuration, so the tests see what
    // has really reached the disk, also when the project is closed.
    std::unique_ptr<wxFileConfig> project = OpenSettingsFile(file);
    wxString value;
    project->SetPath("/Settings");
    SettingsValues::ReadText(*project, key, &value);
    return value;
  }
};

}  // namespace

// Follows one project through its whole life: made by New, given a shot, closed and opened again.
// The checks on the configuration pointers before and after the close show that the application's
// settings are put aside and then come back.
TEST_F(ProjectsTest, NewCommonOffsetSurveyMakesAProjectAndStoresItsShots) {
  MakeFrame();
  AcquisitionViewFrame* window = NewProject(5);
  ASSERT_NE(window, nullptr);
  const std::string projectFile = data + "/co0005.prj";
  const std::string traceDirectory = data + "/traceFiles_0005";
  EXPECT_TRUE(std::filesystem::is_regular_file(projectFile));
  EXPECT_TRUE(std::filesystem::is_directory(traceDirectory));
  EXPECT_EQ(SystemConfig::GetInstance()->ProjectNumber, 6);
  // The directory is stored relative to the project, with a leading backslash whatever the
  // platform, while the record itself holds the full path with forward slashes.
  EXPECT_EQ(Setting(projectFile, "RelativeTraceFilesDirectory"), "\\traceFiles_0005");
  ASSERT_TRUE(frame->m_Uuid.IsSet());
  EXPECT_EQ(Setting(projectFile, "Uuid"), frame->m_Uuid.ToString());
  // The project's file is the global configuration; the application's waits.
  EXPECT_NE(wxConfigBase::Get(false), config);
  EXPECT_EQ(frame->m_oldConfigPointer, config);
  EXPECT_EQ(window->GetTitle(), projectFile);
  SeismicRecord* record = window->record;
  EXPECT_EQ(frame->currentAcqRecord, record);
  EXPECT_TRUE(record->Project);
  EXPECT_EQ(record->GetProjectName(), projectFile);
  EXPECT_EQ(record->Traces->GetCount(), 24u);
  EXPECT_EQ(record->Traces->TraceFilesDirectory, traceDirectory);
  // Compares addresses: the record has to refer to the frame's own Uuid, not to an equal copy.
  EXPECT_EQ(record->Traces->ProjectUuid, &frame->m_Uuid);
  EXPECT_EQ(frame->acquisitionSetup.RearmMode, REARM_MANUAL);

  // A shot of four traces stored: its files, the table, and the last of them current.
  StoreTraces(1, 4);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_TRUE(std::filesystem::exists(traceDirectory + "/" +
                                        ProjectFiles::TraceFileName(k).ToStdString()));
  }
  EXPECT_TRUE(std::filesystem::exists(traceDirectory + "/trace_info.txt"));
  // The layout geometry opens after the shot, on the project's four active traces.
  AcquisitionLink::PostEvent(window, AcquisitionLink::EVENT_TRACES_STORED);
  // The posted event is handled while PumpEvents runs, so the pump itself has to stand inside the
  // macro that answers the dialog.
  wxTEST_DIALOG(PumpEvents(50),
                ExpectDialog<LayoutGeometryDialog>(wxID_CANCEL, [&](LayoutGeometryDialog* dialog) {
                  EXPECT_EQ(dialog->GetLayout(), &frame->cableLayout);
                  EXPECT_EQ(dialog->GetRecord(), window->record);
                  EXPECT_EQ(dialog->GetChannelCount(), 4);
                  EXPECT_EQ(dialog->GetHighestStoredTrace(), 4);
                }));
  // The shot ended at trace 4, which is index 3 in a window that starts at 1.
  EXPECT_EQ(CurrentIndex(), 3);

  // Closed, the application's settings are back; opened again, the shot is in the window.
  CloseProject();
  EXPECT_EQ(wxConfigBase::Get(false), config);
  EXPECT_EQ(frame->m_oldConfigPointer, nullptr);
  EXPECT_EQ(frame->currentAcqRecord, nullptr);
  EXPECT_TRUE(frame->traceFilesDirectory.empty());
  window = OpenProjectFile(projectFile);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(frame->currentAcqRecord->Traces->TraceFileCount, 4);
  // Four files do not fill 24 positions, so the window starts at 1 and numbers 5 to 24 stand for
  // traces still to be measured.
  EXPECT_EQ(Numbers(), Range(1, 24));
  ExpectDataOfTheirFiles();
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(data));
  frame->SelectTrace(4);
  SaveScreenshot(frame, "project_tab");
}

// Takes each bad value along two ways, through the application's settings before New and through
// the project's file before Open. NewProject is not used here, since it saves a display count of
// 24 over the damaged text.
TEST_F(ProjectsTest, DamagedAndOutOfRangeSettingsTakeTheirDefaultsAndAProjectIsMadeAndOpened) {
  MakeFrame();
  SettingsValues::TakeReplaced();
  // Written into Quarlo.txt before the project is made, then into the project file before it
  // is opened again: each number falls back to its default.
  struct Case {
    const char* key;
    const char* text;
    std::function<bool()> taken;
  };
  // Each check is a function because it runs twice per case, once after each way of loading, and
  // has to read the options as they are at that moment.
  const Case cases[] = {
      {"NrOfTracesToDisplay", "20000", [&] { return frame->viewOptions.NrOfTracesToDisplay == 24; }},
      {"NrOfTracesToDisplay", "-5", [&] { return frame->viewOptions.NrOfTracesToDisplay == 24; }},
      {"NrOfTracesToDisplay", "x", [&] { return frame->viewOptions.NrOfTracesToDisplay == 24; }},
      {"MaxFreq", "0", [&] { return frame->viewOptions.MaxFreq == 1000; }},
      {"Mode", "-1", [&] { return frame->viewOptions.Mode == 1; }},
  };
  // Every case gets a project of its own, 20 to 24, so New never meets a file left by the case
  // before and asks nothing.
  unsigned number = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    // Fresh options keep a value loaded in one case from passing as the result of the next.
    frame->viewOptions = ViewOptions(true);
    wxConfigBase* global = wxConfigBase::Get(false);
    SystemConfig::GetInstance()->ProjectNumber = static_cast<int>(number);
    SystemConfig::GetInstance()->Save(global);
    frame->cableLayout.MeasureMode = MEASURE_COMMON_OFFSET;
    frame->cableLayout.NrOfActiveTraces = 4;
    frame->cableLayout.Save(global);
    // The raw text goes straight into the configuration, because saving the options could not
    // produce a value such as "x" for a number.
    global->Write(wxString("/RecordView/") + c.key, wxString(c.text));
    global->Flush();
    frame->viewOptions.Load(global);
    EXPECT_TRUE(c.taken()) << "from Quarlo.txt";
    WithoutDialogs([&] { Command(wxID_NEW, 341); });
    ASSERT_NE(frame->FindAcquisitionFrame(), nullptr);
    EXPECT_EQ(frame->currentAcqRecord->Traces->GetCount(), 24u);
    CloseProject();

    const std::string projectFile = data + "/" + std::string(wxString::Format("co%04u.prj", number));
    ASSERT_TRUE(std::filesystem::exists(projectFile)) << projectFile;
    {
      // The project is closed at this point. The block ends the life of this second configuration
      // object before the program opens the same file.
      std::unique_ptr<wxFileConfig> project = OpenSettingsFile(projectFile);
      project->Write(wxString("/RecordView/") + c.key, wxString(c.text));
      project->Flush();
    }
    // Opened, the operator is told which of the project's settings were replaced.
    wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile(projectFile),
                  ExpectDialog<wxMessageDialog>(wxID_OK, [&](wxMessageDialog* box) {
                    EXPECT_EQ(box->GetTitle(), "Settings replaced");
                    const wxString text = box->GetMessage();
                    // Each replaced setting has a line of its own under the file's name, for
                    // example "/RecordView/MaxFreq=0,", with the rejected text as it stood in the
                    // file.
                    const wxString key = wxString("\n/RecordView/") + c.key + "=" + c.text + ",";
                    EXPECT_TRUE(text.Contains(projectFile + ":\n")) << text;
                    EXPECT_TRUE(text.Contains(key)) << text;
                  }));
    PumpEvents(30);
    ASSERT_NE(frame->FindAcquisitionFrame(), nullptr);
    EXPECT_TRUE(c.taken()) << "from the project file";
    EXPECT_EQ(frame->currentAcqRecord->Traces->GetCount(), 24u);
    CloseProject();
    ++number;
  }
}

// Checks that a No at either question leaves everything as it was: number, Uuid, trace file and
// table. Only the last case may change them.
TEST_F(ProjectsTest, AnExistingProjectIsReplacedOnlyAfterTwoYes) {
  MakeFrame();
  const std::string projectFile = data + "/co0005.prj";
  const std::string traceDirectory = data + "/traceFiles_0005";
  const wxString first = "Project " + projectFile + " already exists. Continue and delete old files?";
  const wxString second =
      "Are you sure you want to delete the existing project? This operation can not be undone";
  struct Case {
    const char* name;
    std::vector<int> answers;
    bool replaced;
  } const cases[] = {
      {"No", {wxID_NO}, false},
      {"Yes, No", {wxID_YES, wxID_NO}, false},
      {"Yes, Yes", {wxID_YES, wxID_YES}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old project is rebuilt in every round, so that each case starts from the same files
    // whatever the one before did.
    std::filesystem::create_directories(traceDirectory);
    // The fixed Uuid serves as a mark: if it can still be read afterwards, the project file was
    // not replaced.
    WriteBytes(projectFile, "[Settings]\r\nUuid=00000000-0000-4000-8000-000000000001\r\n");
    WriteBytes(traceDirectory + "/TRACE_00001.trc", "old trace");
    WriteBytes(traceDirectory + "/trace_info.txt", "old table");
    SystemConfig::GetInstance()->ProjectNumber = 5;
    SystemConfig::GetInstance()->Save(config);
    frame->cableLayout.MeasureMode = MEASURE_COMMON_OFFSET;
    frame->cableLayout.Save(config);
    // After a first No the second question must not appear, so this case lists a single dialog.
    if (c.answers.size() == 1) {
      wxTEST_DIALOG(Command(wxID_NEW, 341), ExpectMessage(c.answers[0], first));
    } else {
      wxTEST_DIALOG(Command(wxID_NEW, 341), ExpectMessage(c.answers[0], first),
                    ExpectMessage(c.answers[1], second));
    }
    // A refused New does not use up the number: it stays 5 and moves to 6 only when the project
    // was replaced.
    EXPECT_EQ(SystemConfig::GetInstance()->ProjectNumber, c.replaced ? 6 : 5);
    EXPECT_EQ(frame->FindAcquisitionFrame() != nullptr, c.replaced);
    EXPECT_EQ(std::filesystem::exists(traceDirectory + "/TRACE_00001.trc"), !c.replaced);
    EXPECT_EQ(std::filesystem::exists(traceDirectory + "/trace_info.txt"), !c.replaced);
    EXPECT_EQ(Setting(projectFile, "Uuid") == "00000000-0000-4000-8000-000000000001",
              !c.replaced);
    if (c.replaced) {
      EXPECT_TRUE(std::filesystem::is_directory(traceDirectory));
      EXPECT_EQ(frame->currentAcqRecord->Traces->TraceFileCount, 0);
      CloseProject();
    } else {
      EXPECT_EQ(wxConfigBase::Get(false), config);
    }
  }
}

// Renames the folder between closing and opening, so that any full path kept from the first
// session would lead nowhere.
TEST_F(ProjectsTest, AMovedProjectFindsItsTraceFiles) {
  MakeFrame();
  const std::string first = dir + "/survey";
  std::filesystem::create_directories(first);
  // New makes the project in the current directory, so this step decides where co0007.prj and its
  // trace folder go.
  std::filesystem::current_path(first);
  ASSERT_NE(NewProject(7), nullptr);
  StoreTraces(1, 30);
  CloseProject();
  // Leaves the folder before the rename; otherwise the process would still stand inside it under
  // its new name, and the open would not start from elsewhere.
  std::filesystem::current_path(dir);
  const std::string moved = dir + "/survey-moved";
  std::filesystem::rename(first, moved);

  ASSERT_NE(OpenProjectFile(moved + "/co0007.prj"), nullptr);
  EXPECT_EQ(frame->traceFilesDirectory, moved + "/traceFiles_0007");
  EXPECT_EQ(frame->currentAcqRecord->Traces->TraceFileCount, 30);
  // The newest 24 files fill the window.
  EXPECT_EQ(Numbers(), Range(7, 30));
  ExpectDataOfTheirFiles();
}

// Were the count taken from the files present, the next shot would reuse 29 and 30 while
// trace_info.txt still has rows for them.
TEST_F(ProjectsTest, TheNewestTraceFilesGoneAreNeverNumberedAgain) {
  MakeFrame();
  ASSERT_NE(NewProject(9), nullptr);
  // Copied while the project is open, because closing it empties frame->traceFilesDirectory.
  const std::string traces = frame->traceFilesDirectory.utf8_string();
  StoreTraces(1, 30);
  CloseProject();
  // The two newest files are lost; their rows stay in trace_info.txt.
  for (int k : {29, 30}) {
    ASSERT_TRUE(std::filesystem::remove(traces + "/" +
                                        ProjectFiles::TraceFileName(k).utf8_string()));
  }
  ASSERT_NE(OpenProjectFile(data + "/co0009.prj"), nullptr);
  // 30, although only 28 files are left: the rows of the table decide.
  EXPECT_EQ(frame->currentAcqRecord->Traces->TraceFileCount, 30);
  // The window ends at the table's newest trace; the next shot is numbered after it.
  EXPECT_EQ(Numbers(), Range(7, 30));
  const TraceArray* window = frame->currentAcqRecord->Traces.get();
  for (unsigned i = 0; i < window->GetCount(); ++i) {
    const Trace* trace = window->Item(i);
    // Traces 29 and 30 keep their positions but hold no data, so sample 0 is 0.
    // ExpectDataOfTheirFiles does not fit here, since both numbers lie within the count.
    EXPECT_EQ(trace->Samples[0], trace->Number <= 28 ? trace->Number : 0) << trace->Number;
  }
  CloseProject();
}

// Whatever directory the project file names, opening has to end up with the folder that belongs to
// the project's number, both for reading and for writing.
TEST_F(ProjectsTest, AProjectFileCannotPointItsTraceFilesElsewhere) {
  MakeFrame();
  // Trace files outside the project's folder that a crafted project file names.
  const std::string outside = dir + "/outside";
  std::filesystem::create_directories(outside);
  const std::string project = data + "/survey";
  std::filesystem::create_directories(project);
  std::filesystem::current_path(project);
  ASSERT_NE(NewProject(8), nullptr);
  StoreTraces(1, 3);
  CloseProject();
  // A copy of the project's own files gives the outside folder readable traces with the same
  // numbers and Uuid, so only the chosen path can tell the two folders apart.
  std::filesystem::copy(project + "/traceFiles_0008", outside,
                        std::filesystem::copy_options::recursive);
  // The bytes are kept per path. Together with the count of entries at the end they reveal a
  // changed file as well as an added one.
  std::map<std::string, std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(outside)) {
    before[entry.path().string()] = ReadBytes(entry.path().string());
  }

  struct Case {
    const char* relative;
    std::string absolute;
  } const cases[] = {
      {"\\..\\..\\outside", ""},
      {"..", ""},
      {"", outside},
      {"", project + "/../../outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.relative) + " " + c.absolute);
    // Only the relative directory is written by the program; the absolute one is read.
    {
      std::unique_ptr<wxFileConfig> file = OpenSettingsFile(project + "/co0008.prj");
      file->SetPath("/Settings");
      // Both keys are written in every case, the empty one too, so nothing remains from the case
      // before.
      SettingsValues::WriteText(*file, "RelativeTraceFilesDirectory", c.relative);
      SettingsValues::WriteText(*file, "TraceFilesDirectory", c.absolute);
      file->Flush();
    }
    ASSERT_NE(OpenProjectFile(project + "/co0008.prj"), nullptr);
    EXPECT_EQ(frame->traceFilesDirectory, project + "/traceFiles_0008");
    EXPECT_EQ(frame->relativeTraceFilesDirectory, "\\traceFiles_0008");
    EXPECT_EQ(frame->currentAcqRecord->Traces->TraceFilesDirectory, project + "/traceFiles_0008");
    // Trace files written now go into the project.
    RecordViewFrame* window = frame->FindAcquisitionFrame();
    // The changed sample makes the saved trace differ from its copy in the outside folder. A save
    // to the wrong place would therefore show up in the byte comparison.
    window->record->Traces->Item(0)->Samples[1] = 99;
    wxTEST_DIALOG(Command(wxID_SAVEAS), ExpectFile(project + "/x.trc"));
    CloseProject();
  }
  for (const auto& [path, bytes] : before) EXPECT_EQ(ReadBytes(path), bytes) << path;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside),
                          std::filesystem::directory_iterator()),
            static_cast<long>(before.size()));
}

// Pages through 100 stored files with a window of 24, then uses the same project to check the
// different meanings of Save As: trace files, export of the whole project, and a foreign record.
TEST_F(ProjectsTest, PagingTheTraceWindowAndSavingItsTraceFiles) {
  MakeFrame();
  ASSERT_NE(NewProject(9), nullptr);
  StoreTraces(1, 100);
  CloseProject();
  AcquisitionViewFrame* window = OpenProjectFile(data + "/co0009.prj");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Numbers(), Range(77, 100));
  ExpectDataOfTheirFiles();

  // Trace 50 lies outside 77 to 100, so the window is read anew starting with it: 50 to 73, index
  // 0.
  frame->ShowTrace(50);
  EXPECT_EQ(Numbers(), Range(50, 73));
  EXPECT_EQ(CurrentIndex(), 0);
  ExpectDataOfTheirFiles();
  frame->ShowTrace(60);  // inside: selected, not paged
  EXPECT_EQ(Numbers(), Range(50, 73));
  EXPECT_EQ(CurrentIndex(), 10);
  // Starting at 90 would run to 113, past the last file. The window therefore stops at 77 to 100,
  // and trace 90 is at index 90 - 77 = 13.
  frame->ShowTrace(90);
  EXPECT_EQ(Numbers(), Range(77, 100));
  EXPECT_EQ(CurrentIndex(), 13);
  ExpectDataOfTheirFiles();

  // Save As "*.trc": only the files of the window are written, each under its own number.
  const std::string traces = data + "/traceFiles_0009/";
  // All files are remembered before the change, since the later checks compare against them,
  // including those for the other record at the end.
  std::map<int, std::string> before;
  for (int k = 1; k <= 100; ++k) {
    before[k] = ReadBytes(traces + ProjectFiles::TraceFileName(k).ToStdString());
  }
  window->record->Traces->Item(0)->Samples[5] = 777;  // trace 77
  wxTEST_DIALOG(Command(wxID_SAVEAS), ExpectFile(data + "/whatever.trc"));
  EXPECT_EQ(stateLog.actions.back(), (Received{AcquisitionLink::EVENT_SAVED, 0}));
  EXPECT_FALSE(std::filesystem::exists(data + "/whatever.trc"));
  for (int k = 1; k <= 76; ++k) {
    EXPECT_EQ(ReadBytes(traces + ProjectFiles::TraceFileName(k).ToStdString()), before[k]) << k;
  }
  EXPECT_NE(ReadBytes(traces + "TRACE_00077.trc"), before[77]);
  {
    // Read back from the disk into a new trace: the changed sample is there, and sample 0 shows
    // that the file still belongs to number 77.
    Trace check(nullptr, 0, 0);
    EXPECT_EQ(check.ReadTraceFile(wxString::FromUTF8(traces), 77, window->record), STATUS_OK);
    EXPECT_EQ(check.Samples[5], 777);
    EXPECT_EQ(check.Samples[0], 77);
  }

  // Before the next shot of 4: files 81-100, then 101-104 empty and switched on.
  frame->ShowNextShotTraces();
  // Four active traces follow the last file, so the window ends at 100 + 4 = 104 and starts at 104
  // - 24 + 1 = 81.
  std::vector<int> expected = Range(81, 104);
  EXPECT_EQ(Numbers(), expected);
  const TraceArray* array = window->record->Traces.get();
  for (unsigned i = 20; i < 24; ++i) {
    EXPECT_TRUE(array->Item(i)->MapItem.on) << i;
    EXPECT_EQ(array->Item(i)->StackCount, 0u) << i;
  }
  // Index 19 is trace 100, the last one stored, not the first of the empty positions.
  EXPECT_EQ(CurrentIndex(), 19);
  // The empty positions are no trace files.
  wxTEST_DIALOG(Command(wxID_SAVEAS), ExpectFile(data + "/again.trc"));
  EXPECT_FALSE(std::filesystem::exists(traces + "TRACE_00101.trc"));

  // Save As of the project itself exports one record of every trace file.
  window->Activate();
  PumpEvents(30);
  wxTEST_DIALOG(Command(wxID_SAVEAS),
                ExpectDialog<wxFileDialog>(wxID_OK, [&](wxFileDialog* dialog) {
                  EXPECT_EQ(dialog->GetMessage(), "Export Project As");
                  EXPECT_EQ(dialog->GetFilename(), "co0009.sg2");
                  const wxString path = data + "/export.sg2";
                  dialog->SetPath(path);
                  // The file dialog may take over the new path only while events run, so the
                  // answer waits until it reads back before OK is given.
                  EXPECT_TRUE(RunUntil([&] { return dialog->GetPath() == path; }, 3000));
                }));
  {
    auto exported = std::make_unique<SeismicRecord>(nullptr, 0, false);
    wxFFileInputStream in(data + "/export.sg2", "rb");
    SEG2_File reader(&in, nullptr, false);
    ASSERT_EQ(reader.Read(exported.get()), STATUS_OK);
    // All 100 traces are exported although the window shows 24. Item 76 is trace 77 with its saved
    // change, which shows that the data come from the trace files.
    ASSERT_EQ(exported->Traces->GetCount(), 100u);
    EXPECT_EQ(exported->Traces->Item(0)->Samples[0], 1);
    EXPECT_EQ(exported->Traces->Item(76)->Samples[5], 777);
    EXPECT_EQ(exported->Traces->Item(99)->Samples[0], 100);
  }

  // Another record's traces never replace the project's.
  const std::string other = data + "/other.sg2";
  // The three traces of this record have numbers that also exist in the project, so a save by
  // number alone would overwrite files 1 to 3.
  WriteRecordFile(other, 3);
  ASSERT_TRUE(frame->OpenSeg2File(other));
  PumpEvents(30);
  std::vector<Received> rising;
  frame->Bind(EVT_ACQ_COMMAND, [&](wxCommandEvent& event) {
    rising.push_back({event.GetId(), event.GetInt()});
    // Skip passes the event on, so the frame's own handling still takes place and the test merely
    // listens.
    event.Skip();
  });
  wxTEST_DIALOG(Command(wxID_SAVEAS), ExpectFile(data + "/other.trc"));
  PumpEvents(30);
  EXPECT_EQ(rising, (std::vector<Received>{{AcquisitionLink::EVENT_FAILURE, int(ERR_OUTPUT_STREAM)}}));
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(ReadBytes(traces + ProjectFiles::TraceFileName(k).ToStdString()), before[k]) << k;
  }
}

// Covers the number kept between dialogs, the refusal of text that is no whole number, and the
// different treatment of a record outside a project.
TEST_F(ProjectsTest, GotoTraceRemembersItsNumber) {
  MakeFrame();
  ASSERT_NE(NewProject(10), nullptr);
  StoreTraces(1, 100);
  CloseProject();
  ASSERT_NE(OpenProjectFile(data + "/co0010.prj"), nullptr);

  wxTEST_DIALOG(Command(ID_GOTO_TRACE),
                ExpectDialog<GotoTraceDialogue>(wxID_OK, [](GotoTraceDialogue* dialog) {
                  EXPECT_EQ(dialog->GetTitle(), "Goto trace");
                  EXPECT_EQ(dialog->numberControl->GetId(), ID_GOTO_TRACE_NUMBER);
                  EXPECT_EQ(dialog->numberControl->GetMin(), 1);
                  // The limit is the highest stored trace, not the end of the window, so traces
                  // that are not displayed can be reached as well.
                  EXPECT_EQ(dialog->numberControl->GetMax(), 100);
                  EXPECT_EQ(dialog->traceNumber, 0);  // nothing stored yet
                  dialog->numberControl->SetValue(57);
                  EXPECT_TRUE(dialog->TransferDataFromWindow());
                }));
  // 57 lies outside 77 to 100 and becomes the first trace of the new window, which ends at 57 + 23
  // = 80.
  EXPECT_EQ(Numbers(), Range(57, 80));
  EXPECT_EQ(CurrentIndex(), 0);
  // Stored in the project's file, the global configuration now.
  EXPECT_EQ(wxConfigBase::Get(false)->ReadLong("/GotoTraceSession/GotoTrace", -1), 57);
  // Searching the file's bytes shows that the number was written out at once, not merely held in
  // memory until the project closes.
  EXPECT_NE(ReadBytes(data + "/co0010.prj").find("GotoTrace=57"), std::string::npos);

  // The next dialog starts there; Cancel keeps it.
  wxTEST_DIALOG(Command(ID_GOTO_TRACE),
                ExpectDialog<GotoTraceDialogue>(wxID_CANCEL, [](GotoTraceDialogue* dialog) {
                  EXPECT_EQ(dialog->numberControl->GetValue(), 57);
                  dialog->Show();
                  SaveScreenshot(dialog, "goto_trace_dialog");
                  // A typed text that is no whole number stays as typed and is refused by name.
                  for (const std::string typed : {"5-7", "e5", "0x10", "2,5"}) {
                    ASSERT_TRUE(quarlo_test::TypeInto(dialog->numberControl, typed));
                    EXPECT_EQ(dialog->numberControl->GetTextValue(), wxString(typed));
                    // A new catcher for each text, so that exactly one message has to come from
                    // each refusal.
                    quarlo_test::RefusalCatcher catcher;
                    EXPECT_FALSE(dialog->TransferDataFromWindow()) << typed;
                    ASSERT_EQ(catcher.messages.size(), 1u) << typed;
                    EXPECT_TRUE(catcher.messages[0].Contains("Go to trace number"))
                        << catcher.messages[0];
                    EXPECT_EQ(dialog->traceNumber, 57) << typed;
                  }
                  dialog->Hide();
                  // Left in the control when the dialog is cancelled; the stored number must still
                  // be 57 afterwards, not 12.
                  dialog->numberControl->SetValue(12);
                }));
  EXPECT_EQ(wxConfigBase::Get(false)->ReadLong("/GotoTraceSession/GotoTrace", -1), 57);
  EXPECT_EQ(Numbers(), Range(57, 80));
  CloseProject();

  // A record that is not a project's is never paged: the nearest position is selected.
  frame->cableLayout.MeasureMode = MEASURE_STANDARD;
  frame->cableLayout.NrOfActiveTraces = 3;
  frame->cableLayout.Save(config);
  AcquisitionViewFrame* window = NewAcquisition();
  ASSERT_NE(window, nullptr);
  // A mark in the data: if the record were paged or read again, this value would be lost.
  window->record->Traces->Item(2)->Samples[0] = 5;
  wxTEST_DIALOG(Command(ID_GOTO_TRACE),
                ExpectDialog<GotoTraceDialogue>(wxID_OK, [](GotoTraceDialogue* dialog) {
                  EXPECT_EQ(dialog->numberControl->GetMax(), 3);
                  // Set directly, past the control's limit of 3, so that the frame itself has to
                  // deal with a number no trace has. It selects the last position, index 2.
                  dialog->traceNumber = 57;
                }));
  EXPECT_EQ(Numbers(), Range(1, 3));
  EXPECT_EQ(window->record->Traces->Item(2)->Samples[0], 5);
  EXPECT_EQ(CurrentIndex(), 2);
}

// The order matters: the position is selected and reported first, and the geometry command
// follows, so the dialog works on the trace to be replaced.
TEST_F(ProjectsTest, ReplaceTraceSelectsTellsTheStateMachineThenOpensTheGeometry) {
  MakeFrame();
  AcquisitionViewFrame* window = NewProject(11);
  ASSERT_NE(window, nullptr);
  StoreTraces(1, 124);
  CloseProject();
  window = OpenProjectFile(data + "/co0011.prj");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(Numbers(), Range(101, 124));
  // Opening the project may have logged actions already; the comparison below allows just the one
  // from this command.
  stateLog.actions.clear();

  std::vector<std::string> order;
  // Handlers bound later are asked first, and without Skip the event ends here. The command is
  // recorded and the real geometry dialog does not open.
  frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) {
    order.push_back("layout geometry");
    // The state machine had the new position before the dialog opens.
    EXPECT_EQ(stateLog.actions,
              (std::vector<Received>{{AcquisitionLink::EVENT_SELECT_POSITION, 120}}));
  }, ID_SETUP_LAYOUT_GEOMETRY);
  wxTEST_DIALOG(Command(ID_REPLACE_TRACE),
                ExpectDialog<GotoTraceDialogue>(wxID_OK, [](GotoTraceDialogue* dialog) {
                  EXPECT_EQ(dialog->GetTitle(), "Replace Trace");
                  dialog->numberControl->SetValue(120);
                  dialog->TransferDataFromWindow();
                }));
  PumpEvents(50);
  // Trace 120 in a window that starts at 101 is index 120 - 101 = 19. It was already displayed, so
  // the window does not move.
  EXPECT_EQ(CurrentIndex(), 19);  // position 20
  EXPECT_EQ(Numbers(), Range(101, 124));
  EXPECT_EQ(order, (std::vector<std::string>{"layout geometry"}));
}

// Tests both sides of the limit. With four active traces the next shot would end at 16380 + 4 =
// 16384 in the first case and at 16379 + 4 = 16383 in the second, and only the first counts as
// full.
TEST_F(ProjectsTest, AFullProjectClosesAndStartsANewOne) {
  MakeFrame();
  struct Case {
    int count;
    bool full;
  } const cases[] = {{16380, true}, {16379, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    AcquisitionViewFrame* window = NewProject(12, 4);
    ASSERT_NE(window, nullptr);
    // The limit is checked here, not the geometry after a shot.
    frame->viewOptions.ShowLayoutGeometry = false;
    // Only the count in memory is raised; the check needs no thousands of files.
    frame->currentAcqRecord->Traces->TraceFileCount = c.count;
    // Another tab in front: the project is checked all the same.
    RecordViewFrame* other = OpenTab(MakeRecord(2).release(), false, "other");
    ASSERT_NE(other, window);
    std::vector<int> commands;
    // The handler does not call Skip, so Close and New are recorded but not carried out, and the
    // project's window is still there for the cleanup below. It has a name because Unbind needs
    // the same object again.
    auto record = [&](wxCommandEvent& event) { commands.push_back(event.GetId()); };
    frame->Bind(wxEVT_MENU, record, wxID_CLOSE);
    frame->Bind(wxEVT_MENU, record, wxID_NEW);
    AcquisitionLink::PostEvent(window, AcquisitionLink::EVENT_TRACES_STORED);
    if (c.full) {
      wxTEST_DIALOG(PumpEvents(50),
                    ExpectMessage(wxID_OK,
                                  "The maximal number of traces in one project will be exceeded "
                                  "with this measurement, please start a new project",
                                  "Project Max Number of Traces Reached"));
      // The two commands arrive after the message has been answered, so the queue is worked off
      // once more.
      PumpEvents(50);
      EXPECT_EQ(commands, (std::vector<int>{wxID_CLOSE, wxID_NEW}));
      // The project's window has to be in front before Close is sent, or the command would go to
      // the other tab.
      EXPECT_EQ(frame->GetActiveChild(), window);
    } else {
      WithoutDialogs([] { PumpEvents(50); });
      EXPECT_TRUE(commands.empty());
    }
    // Without this the recorder would swallow the New command of the next round, and NewProject
    // would get no window.
    frame->Unbind(wxEVT_MENU, record, wxID_CLOSE);
    frame->Unbind(wxEVT_MENU, record, wxID_NEW);
    CloseProject();
    WithoutDialogs([&] { frame->CloseViewFrame(other); });
    // Both rounds use number 12. With the file still there, New would ask about an existing
    // project in the second round.
    std::filesystem::remove(data + "/co0012.prj");
  }
}

// Goes through the three answers to the question about a foreign trace, opening the same stored
// project each time.
TEST_F(ProjectsTest, TracesOfAnotherProject) {
  MakeFrame();
  ASSERT_NE(NewProject(13), nullptr);
  Uuid stranger = Uuid::Generate();
  StoreTraces(1, 2);
  // Files 3 to 5 carry another project's Uuid, while 1 and 2 carry this one's.
  StoreTraces(3, 5, &stranger);
  CloseProject();
  const std::string projectFile = data + "/co0013.prj";
  auto question = [](int number) {
    return wxString::Format("Trace %d does not belong to this project\nSurpress further "
                            "messages or cancel open project?",
                            number);
  };

  // Yes: no more questions during this opening; the foreign traces are shown.
  wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile(projectFile),
                ExpectMessage(wxID_YES, question(3), "Project Open Error"));
  ASSERT_NE(frame->FindAcquisitionFrame(), nullptr);
  // Item 2 is trace 3. Yes silences the questions about 4 and 5 but does not adopt the traces:
  // they stay marked as foreign although their data are shown.
  EXPECT_FALSE(frame->currentAcqRecord->Traces->Item(2)->OwnProject);
  ExpectDataOfTheirFiles();
  CloseProject();

  // No: asked again at every foreign trace.
  wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile(projectFile),
                ExpectMessage(wxID_NO, question(3)), ExpectMessage(wxID_NO, question(4)),
                ExpectMessage(wxID_NO, question(5)));
  ASSERT_NE(frame->FindAcquisitionFrame(), nullptr);
  CloseProject();

  // Cancel: the record is emptied and the window closes again.
  wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile(projectFile),
                ExpectMessage(wxID_CANCEL, question(3)));
  PumpEvents(30);
  // Cancelling the opening has to leave the same state as a normal close: no window, no current
  // record, and the application's configuration global again.
  EXPECT_EQ(frame->FindAcquisitionFrame(), nullptr);
  EXPECT_EQ(frame->currentAcqRecord, nullptr);
  EXPECT_EQ(wxConfigBase::Get(false), config);
}
