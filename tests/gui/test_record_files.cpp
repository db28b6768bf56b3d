// Record files from the main window under Xvfb: what Open does with each kind of file, New
// without a driver, Save and Save As and their answers to the acquisition window, a failed write
// that keeps the old file, every way of closing a record window, Close All, the main window's
// close, the working directory and the quick backup.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/filedlg.h>
#include <wx/progdlg.h>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FilesFixture.h"
#include "display/NamedColours.h"
#include "display/QuarloIds.h"
#include "gui/app/QuarloStatusBar.h"
#include "gui/app/SeismicProgressMonitor.h"
#include "gui/record/TextfileViewer.h"
#include "gui/setup/NewAcquisitionDialog.h"
#include "gui/setup/QuickBackupDlg.h"
#include "records/SettingsValues.h"
#include "support/DialogTest.h"
#include "support/FileBytes.h"
#include "support/OutputCapture.h"

using namespace quarlo_test;
using Received = std::pair<int, int>;  // code, value

namespace {

class RecordFilesTest : public FilesFixture {};

// The events the main window hears rising from a record window that does not handle them.
struct RisingEvents {
  explicit RisingEvents(QuarloFrame* frame) {
    frame->Bind(EVT_ACQ_COMMAND, [this](wxCommandEvent& event) {
      events.push_back({event.GetId(), event.GetInt()});
      event.Skip();
    });
  }
  std::vector<Received> events;
};

// A folder this process cannot write into, also as root (immutable); undone when it goes.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::string& path) : path_(path) {
    chmod(path.c_str(), 0555);
    if (Writable()) SetImmutable(true);
    usable_ = !Writable();
  }
  ~ReadOnlyFolder() {
    if (immutable_) SetImmutable(false);
    chmod(path_.c_str(), 0755);
  }
  bool usable() const { return usable_; }

 private:
  bool Writable() {
    const std::string probe = path_ + "/.probe";
    const int fd = open(probe.c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
  }
  void SetImmutable(bool on) {
    const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      if (ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) immutable_ = on;
    }
    close(fd);
  }
  std::string path_;
  bool usable_ = false;
  bool immutable_ = false;
};

// The progress dialogs of this process that are on screen.
std::vector<wxGenericProgressDialog*> ShownProgressDialogs() {
  std::vector<wxGenericProgressDialog*> shown;
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxGenericProgressDialog*>(window);
    if (dialog && dialog->IsShown()) shown.push_back(dialog);
  }
  return shown;
}

}  // namespace

// What stands on screen when the read of an opened record begins (its progress dialog's first
// event): whether the file dialog still exists or is shown, and field 0 of the status bar.
class ReadBegins : public wxEventFilter {
 public:
  explicit ReadBegins(QuarloFrame* frame) : frame_(frame) { wxEvtHandler::AddFilter(this); }
  ~ReadBegins() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (seen || !dynamic_cast<wxGenericProgressDialog*>(event.GetEventObject())) return Event_Skip;
    seen = true;
    dialogAlive = fileDialog != nullptr;
    dialogShown = fileDialog && fileDialog->IsShown();
    statusText = frame_->GetQuarloStatusBar()->GetFieldText(0);
    return Event_Skip;
  }
  // The file dialog the operator answers: followed until it is destroyed.
  void Follow(wxFileDialog* dialog) {
    fileDialog = dialog;
    dialog->Bind(wxEVT_DESTROY, [this, dialog](wxWindowDestroyEvent& event) {
      if (event.GetEventObject() == dialog) fileDialog = nullptr;
      event.Skip();
    });
  }
  bool seen = false, dialogAlive = false, dialogShown = false;
  wxString statusText;
  wxFileDialog* fileDialog = nullptr;

 private:
  QuarloFrame* frame_;
};

TEST_F(RecordFilesTest, TheFileDialogIsGoneAndTheStatusBarSaysReadingWhenTheReadBegins) {
  MakeFrame();
  // The read's progress dialog tells when the read begins: up at its first update here.
  SeismicProgressMonitor::ShowAtOnce(true);
  struct Restore {
    ~Restore() { SeismicProgressMonitor::ShowAtOnce(false); }
  } restore;
  const std::string record = data + "/READ.SG2";
  WriteRecordFile(record, 3);
  {
    ReadBegins read(frame);
    wxTEST_DIALOG(Command(wxID_OPEN), ExpectDialog<wxFileDialog>(wxID_OK, [&](wxFileDialog* dialog) {
                    read.Follow(dialog);
                    dialog->SetPath(record);
                    EXPECT_TRUE(RunUntil([&] { return dialog->GetPath() == record; }, 3000));
                  }));
    ASSERT_TRUE(read.seen);
    EXPECT_FALSE(read.dialogAlive) << "the file dialog still exists while the record is read";
    EXPECT_FALSE(read.dialogShown);
    EXPECT_EQ(read.statusText, "Reading: " + record);
  }
  PumpEvents(30);
  ASSERT_EQ(Tabs().size(), 1u);
  EXPECT_FALSE(frame->GetQuarloStatusBar()->GetFieldText(0).StartsWith("Reading"))
      << "the read's notice ends with the read";
}

TEST_F(RecordFilesTest, OpenSendsEachFileWhereItBelongs) {
  MakeFrame();
  const std::string record = data + "/SHOT.SG2";
  WriteRecordFile(record, 5);
  const std::string big = data + "/big.sg2";
  WriteBytes(big, std::string("\x3A\x55\x00\x00", 4) + std::string(60, '\0'));
  WriteBytes(data + "/co0001.PRJ", "[Settings]\r\nDetails=1\r\n");
  WriteBytes(data + "/picks.fir", "FIR pick file\r\n1 0.0125\r\n");
  WriteBytes(data + "/acquisition.log", "first line\nsecond line\n");
  // A file that cannot be opened, also by root: a link to nothing.
  const std::string missing = data + "/missing.sg2";
  std::filesystem::create_symlink(data + "/gone.sg2", missing);
  // A project's trace file beside a project: it is a record, and stays as it is.
  std::filesystem::create_directories(data + "/traceFiles_0001");
  const std::string trace = data + "/traceFiles_0001/TRACE_00001.trc";
  WriteRecordFile(trace, 1);
  const std::string traceBytes = ReadBytes(trace);
  // What is no file, named as a record: never opened (a FIFO without a writer would block the
  // reader for good), refused with what it is.
  const std::string fifo = data + "/pipe.sg2";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
  const std::string folder = data + "/folder.sg2";
  std::filesystem::create_directories(folder);
  const std::string device = "/dev/null";
  const auto refused = [](const std::string& path, const char* what) {
    return "Could not open file " + path + " for reading.\n" + what;
  };

  struct Case {
    std::string path;
    const char* viewerFirstLine;  // shown as text
    wxString message;             // refused with this message
    int tabTraces;                // opened as a record of this many traces
  } const cases[] = {
      {record, nullptr, "", 5},
      {data + "/co0001.PRJ", "[Settings]", "", 0},
      {data + "/picks.fir", "FIR pick file", "", 0},
      {data + "/acquisition.log", "first line", "", 0},
      {trace, nullptr, "", 1},
      {big, nullptr, "Quarlo does not support big endian data.\nFile: " + big, 0},
      {missing, nullptr,
       "Could not open file " + missing + " for reading.\n" + std::strerror(ENOENT), 0},
      {fifo, nullptr, refused(fifo, "It is a FIFO (named pipe), not a file."), 0},
      {folder, nullptr, refused(folder, "It is a folder, not a file."), 0},
      {device, nullptr, refused(device, "It is a character device, not a file."), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const size_t tabsBefore = Tabs().size();
    const std::filesystem::path folderBefore = std::filesystem::current_path();
    if (c.viewerFirstLine) {
      wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile(c.path),
                    ExpectDialog<TextfileViewer>(wxID_OK, [&](TextfileViewer* viewer) {
                      EXPECT_TRUE(viewer->text->GetValue().StartsWith(c.viewerFirstLine));
                    }));
    } else if (!c.message.empty()) {
      wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile(c.path),
                    ExpectMessage(wxID_OK, c.message, "Error [00020011h]"));
    } else {
      wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile(c.path));
    }
    PumpEvents(30);
    const std::vector<RecordViewFrame*> tabs = Tabs();
    ASSERT_EQ(tabs.size(), tabsBefore + (c.tabTraces > 0 ? 1 : 0));
    if (c.tabTraces > 0) {
      RecordViewFrame* tab = tabs.back();
      EXPECT_FALSE(tab->IsAcquisitionFrame());
      EXPECT_EQ(tab->GetTitle(), c.path);
      ASSERT_NE(tab->record, nullptr);
      EXPECT_EQ(tab->record->Traces->GetCount(), unsigned(c.tabTraces));
      EXPECT_EQ(tab->record->GetFileName(), c.path);
      EXPECT_DOUBLE_EQ(tab->record->Traces->Item(0)->Samples[0], 10000.0);
    }
    // A file opened or shown makes its folder the working directory; a refused one leaves the
    // working directory where it was (after the null device, records would go among the devices).
    const bool taken = c.viewerFirstLine || c.tabTraces > 0;
    EXPECT_EQ(std::filesystem::current_path(),
              taken ? std::filesystem::path(c.path).parent_path() : folderBefore);
    EXPECT_EQ(frame->WorkingFolder().utf8_string(), std::filesystem::current_path().string());
  }
  if (Tabs().size() > 0 && Tabs().front()->record->Traces->GetCount() == 5) {
    Tabs().front()->Activate();
    PumpEvents(30);
    SaveScreenshot(frame, "record_tab");
  }
  // The trace file was opened as a record: nothing of it changed, no project was opened.
  EXPECT_EQ(ReadBytes(trace), traceBytes);
  EXPECT_EQ(wxConfigBase::Get(false), config);
  EXPECT_EQ(frame->m_oldConfigPointer, nullptr);
  EXPECT_EQ(frame->currentAcqRecord, nullptr);
  // The last file opened was the trace file: every refusal after it left its folder.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(data + "/traceFiles_0001"));
}

TEST_F(RecordFilesTest, NewWithoutDriverShowsTheErrorWhileTheMessageIsUp) {
  MakeFrame();
  controllerUsable = false;
  QuarloStatusBar* bar = frame->GetQuarloStatusBar();
  wxTEST_DIALOG(Command(wxID_NEW), ExpectMessage(wxID_OK, "No Kestrane driver detected.",
                                                 "Error [80000001h]", [&] {
                                                   EXPECT_EQ(bar->GetFieldText(2), "ERROR!");
                                                   EXPECT_EQ(bar->fieldTexts[2]->GetBackgroundColour(),
                                                             wxColour(255, 0, 0));
                                                   EXPECT_EQ(bar->fieldTexts[2]->GetForegroundColour(),
                                                             wxColour(0, 0, 0));
                                                   // On screen, too: red at the field's left edge.
                                                   wxRect field;
                                                   bar->GetFieldRect(2, field);
                                                   const wxImage image = CaptureWindow(bar);
                                                   EXPECT_EQ(PixelAt(image, field.x + 4, field.y + field.height / 2),
                                                             wxColour(255, 0, 0));
                                                 }));
  EXPECT_EQ(bar->GetFieldText(2), "");
  EXPECT_TRUE(Tabs().empty());
  EXPECT_EQ(frame->currentAcqRecord, nullptr);

  // Simulated data without a driver: the new-acquisition dialog comes, and its answer counts.
  controllerUsable = true;
  wxTEST_DIALOG(Command(wxID_NEW), ExpectDialog<NewAcquisitionDialog>(wxID_CANCEL));
  EXPECT_TRUE(Tabs().empty());
  wxTEST_DIALOG(Command(wxID_NEW),
                ExpectDialog<NewAcquisitionDialog>(wxID_OK, [](NewAcquisitionDialog* dialog) {
                  quarlo_test::SelectChoice(dialog, ID_NEWACQ_MODE, 0);
                  quarlo_test::SetSpin(dialog, ID_NEWACQ_TRACES, 6);
                  dialog->TransferDataFromWindow();
                }));
  AcquisitionViewFrame* acquisition = frame->FindAcquisitionFrame();
  ASSERT_NE(acquisition, nullptr);
  EXPECT_EQ(frame->cableLayout.NrOfActiveTraces, 6);
  EXPECT_EQ(acquisition->record->Traces->GetCount(), 6u);
  EXPECT_EQ(frame->currentAcqRecord, acquisition->record);
}

TEST_F(RecordFilesTest, SaveAnswersTheAcquisitionWindowWhateverTabIsActive) {
  MakeFrame();
  SetRecordNumber(7);
  frame->cableLayout.NrOfActiveTraces = 3;
  frame->cableLayout.Save(config);
  AcquisitionViewFrame* acquisition = NewAcquisition();
  ASSERT_NE(acquisition, nullptr);
  EXPECT_EQ(acquisition->record->RecordName, "DAT_0007");
  const std::string other = data + "/other.sg2";
  WriteRecordFile(other, 2);
  const std::string otherBytes = ReadBytes(other);
  ASSERT_TRUE(frame->OpenSeg2File(other));
  PumpEvents(30);
  RecordViewFrame* tab = dynamic_cast<RecordViewFrame*>(frame->GetActiveChild());
  ASSERT_NE(tab, acquisition);

  // The state machine's save without asking, queued on its window with the window as its object.
  auto requestSave = [&](int id, int value) {
    auto* event = new wxCommandEvent(wxEVT_MENU, id);
    event->SetInt(value);
    event->SetEventObject(acquisition);
    wxQueueEvent(acquisition, event);
    PumpEvents(50);
  };
  requestSave(wxID_SAVE, 1);
  const std::string saved = data + "/DAT_0007.sg2";
  ASSERT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(acquisition->record->GetFileName(), saved);
  EXPECT_EQ(stateLog.actions, (std::vector<Received>{{EVENT_SAVED, 0}}));
  ASSERT_FALSE(stateLog.texts.empty());
  EXPECT_EQ(stateLog.texts.back(), "DAT_0007.sg2") << "the saved file named to the state machine";
  EXPECT_EQ(ReadBytes(other), otherBytes);
  {
    auto back = std::make_unique<SeismicRecord>(nullptr, 0, false);
    wxFFileInputStream in(saved, "rb");
    SEG2_File reader(&in, nullptr, false);
    EXPECT_EQ(reader.Read(back.get()), STATUS_OK);
    EXPECT_EQ(back->Traces->GetCount(), 3u);
  }

  // A save that would ask (F3): the record's own file, written by its first save, is written
  // again without a question.
  const std::string first = ReadBytes(saved);
  acquisition->record->Traces->Item(0)->Samples[0] = 4242;
  stateLog.actions.clear();
  WithoutDialogs([&] { requestSave(wxID_SAVE, 0); });
  EXPECT_EQ(stateLog.actions, (std::vector<Received>{{EVENT_SAVED, 0}}));
  EXPECT_NE(ReadBytes(saved), first);
  EXPECT_FALSE(std::filesystem::exists(data + "/DAT_0007-1.sg2"));

  // Save As cancelled, then to a name: each request gets its one answer.
  stateLog.actions.clear();
  wxTEST_DIALOG(requestSave(wxID_SAVEAS, 0), ExpectDialog<wxFileDialog>(wxID_CANCEL, [&](wxFileDialog* d) {
                  EXPECT_EQ(d->GetMessage(), "Save As");
                  EXPECT_EQ(d->GetFilename(), "DAT_0007.sg2");
                  EXPECT_EQ(d->GetDirectory(), data);
                  EXPECT_EQ(d->GetFilterIndex(), 1);
                }));
  const std::string elsewhere = dir + "/elsewhere";
  std::filesystem::create_directories(elsewhere);
  wxTEST_DIALOG(requestSave(wxID_SAVEAS, 0), ExpectFile(elsewhere + "/copy.sg2"));
  EXPECT_EQ(stateLog.actions,
            (std::vector<Received>{{EVENT_FAILURE, int(WARN_SAVE_CANCELLED)}, {EVENT_SAVED, 0}}));
  EXPECT_TRUE(std::filesystem::exists(elsewhere + "/copy.sg2"));
  EXPECT_EQ(stateLog.texts.back(), "copy.sg2");
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(elsewhere));

  // The menu's Save applies to the active tab; its answer rises to the main window.
  RisingEvents rising(frame);
  stateLog.actions.clear();
  tab->record->Traces->Item(0)->Samples[0] = 1;
  wxTEST_DIALOG(Command(wxID_SAVE),
                ExpectMessage(wxID_YES, "File " + other + " already exists. Overwrite?\n"));
  EXPECT_NE(ReadBytes(other), otherBytes);
  EXPECT_TRUE(stateLog.actions.empty());
  EXPECT_EQ(rising.events, (std::vector<Received>{{EVENT_SAVED, 0}}));
  // The state field stays the acquisition's.
  EXPECT_NE(frame->GetQuarloStatusBar()->GetFieldText(2), "Saved other.sg2");
}

TEST_F(RecordFilesTest, ATraceFileOpenedAloneIsSavedWithSaveAsAfterSayingSo) {
  MakeFrame();
  const std::string trace = data + "/TRACE_00001.trc";
  WriteBytes(trace, "a project's trace");
  SeismicRecord* record = MakeRecord(2).release();
  record->SetFileName(trace);
  record->RecordName = "TRACE_00001";
  RecordViewFrame* tab = OpenTab(record, false, "TRACE_00001.trc");
  ASSERT_NE(tab, nullptr);
  const auto saysSo = [&](int answer) {
    return ExpectDialog<wxMessageDialog>(answer, [&](wxMessageDialog* box) {
      EXPECT_TRUE(box->GetMessage().Contains("saved through its project or with Save As"))
          << box->GetMessage();
      EXPECT_FALSE(box->GetMessage().Contains("Overwrite")) << "asked before it was said";
    });
  };
  // Save: said at once; No leaves the file as it was.
  wxTEST_DIALOG(Command(wxID_SAVE), saysSo(wxID_NO));
  EXPECT_EQ(ReadBytes(trace), "a project's trace");
  // Yes opens Save As, which writes the record where the operator chose.
  wxTEST_DIALOG(Command(wxID_SAVE), saysSo(wxID_YES), ExpectFile(data + "/from_trace.sg2"));
  EXPECT_TRUE(std::filesystem::exists(data + "/from_trace.sg2"));
  EXPECT_EQ(ReadBytes(trace), "a project's trace");
  // Closing with "Save before closing? Yes" says so too, and a declined Save As keeps the window.
  record->SetFileName(trace);
  record->Modified = true;
  wxTEST_DIALOG(EXPECT_FALSE(frame->CloseViewFrame(tab)),
                ExpectDialog<wxMessageDialog>(wxID_YES), saysSo(wxID_NO));
  EXPECT_EQ(Tabs().size(), 1u);
  record->Modified = false;
  WithoutDialogs([&] { frame->CloseViewFrame(tab); });
  PumpEvents(30);
}

TEST_F(RecordFilesTest, SaveAsUnchangedIsByteIdentical) {
  MakeFrame();
  for (bool asDouble : {false, true}) {
    SCOPED_TRACE(asDouble ? "format 5" : "format 2");
    SystemConfig::GetInstance()->SaveDataAsFloat = asDouble;
    const std::string original = data + (asDouble ? "/f5.sg2" : "/f2.sg2");
    const std::string copy = data + (asDouble ? "/f5-copy.sg2" : "/f2-copy.sg2");
    WriteRecordFile(original, 4, asDouble);
    ASSERT_TRUE(frame->OpenSeg2File(original));
    PumpEvents(30);
    ASSERT_EQ(dynamic_cast<RecordViewFrame*>(frame->GetActiveChild())->record->GetFileName(),
              original);
    wxTEST_DIALOG(Command(wxID_SAVEAS), ExpectFile(copy));
    // Without an acquisition the state field tells of the save.
    EXPECT_EQ(frame->GetQuarloStatusBar()->GetFieldText(2),
              "Saved " + std::filesystem::path(copy).filename().string());
    const std::string a = ReadBytes(original);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == ReadBytes(copy)) << "cmp " << original << " " << copy;
  }
}

TEST_F(RecordFilesTest, NoSaveOfTheAcquisitionMeetsAnotherRecordsFileAndASavedRecordIsSavedAgainWithoutAQuestion) {
  MakeFrame();
  // File > New passes over a number whose file is there.
  SetRecordNumber(2);
  WriteBytes(data + "/DAT_0002.sg2", "a record of another day");
  AcquisitionViewFrame* acquisition = NewAcquisition();
  ASSERT_NE(acquisition, nullptr);
  EXPECT_EQ(acquisition->record->RecordName, "DAT_0003");
  EXPECT_EQ(SystemConfig::GetInstance()->RecordNumber, 3);
  // Records of another day under this record's number and the next, written after it was made.
  WriteBytes(data + "/DAT_0003.sg2", "another record");
  WriteBytes(data + "/DAT_0004.SG2", "and another");
  struct Case {
    const char* name;
    int value;  // 1: a save that may not ask (Ctrl+F3)
  } const cases[] = {{"Ctrl+F3", 1}, {"F3 or Ctrl+S", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(data + "/DAT_0005.sg2");
    SetRecordNumber(3);
    acquisition->record->Initialize(SystemConfig::GetRecordFileName());
    // The first save takes the first number whose file is not there; the second writes its own
    // file again: neither asks.
    for (int save = 0; save < 2; ++save) {
      WithoutDialogs([&] { Command(wxID_SAVE, c.value); });
      EXPECT_EQ(ReadBytes(data + "/DAT_0003.sg2"), "another record");
      EXPECT_EQ(ReadBytes(data + "/DAT_0004.SG2"), "and another");
      ASSERT_TRUE(std::filesystem::exists(data + "/DAT_0005.sg2"));
      EXPECT_EQ(SEG2_File::ProbeByteOrder(wxString::FromUTF8(data + "/DAT_0005.sg2")), 1);
      EXPECT_EQ(acquisition->record->GetFileName(), data + "/DAT_0005.sg2");
      EXPECT_EQ(acquisition->record->RecordName, "DAT_0005");
    }
    EXPECT_FALSE(std::filesystem::exists(data + "/DAT_0003-1.sg2"));
  }
}

TEST_F(RecordFilesTest, ASaveKeyWhileTheAcquisitionIsArmedIsPassedToIt) {
  MakeFrame();
  AcquisitionViewFrame* acquisition = NewAcquisition();
  ASSERT_NE(acquisition, nullptr);
  const std::string file = data + "/" + acquisition->record->RecordName.utf8_string() + ".sg2";
  SetState(acquisition, 4);  // ARMED
  stateLog.actions.clear();
  WithoutDialogs([&] {
    Command(wxID_SAVE);
    Command(wxID_SAVEAS);
  });
  PumpEvents(30);
  // Nothing written under way; the acquisition saves as F3 and Shift+F3 do.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(stateLog.actions, (std::vector<Received>{{EVENT_SAVE, 0}, {EVENT_SAVE_AS, 0}}));
  SetState(acquisition, 2);
}

TEST_F(RecordFilesTest, AFailedWriteKeepsTheOldFile) {
  MakeFrame();
  const std::string folder = data + "/readonly";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  SetRecordNumber(9);
  AcquisitionViewFrame* acquisition = NewAcquisition();
  ASSERT_NE(acquisition, nullptr);
  const std::string target = folder + "/DAT_0009.sg2";
  WriteBytes(target, "the old file");
  ReadOnlyFolder lock(folder);
  if (!lock.usable()) GTEST_SKIP() << "no way to make a folder read-only here";

  // A save that may not ask leaves the file there alone and takes the next free number, which the
  // read-only folder refuses with its cause.
  auto* event = new wxCommandEvent(wxEVT_MENU, wxID_SAVE);
  event->SetInt(1);
  event->SetEventObject(acquisition);
  // The cause as the system gives it for this folder (a permission, or an immutable folder).
  const int refused = open((folder + "/cause").c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644) < 0
                          ? errno
                          : 0;
  ASSERT_NE(refused, 0);
  const std::string denied = std::string("\n") + std::strerror(refused);
  wxTEST_DIALOG((wxQueueEvent(acquisition, event), PumpEvents(50)),
                ExpectMessage(wxID_OK,
                              "Could not open file " + folder + "/DAT_0010.sg2 for writing." +
                                  denied,
                              "Error [00020011h]"));
  EXPECT_EQ(ReadBytes(target), "the old file");
  EXPECT_EQ(stateLog.actions,
            (std::vector<Received>{{EVENT_FAILURE, int(ERR_FILE_OPEN)}}));
  // A failed save on closing keeps the window and its data.
  acquisition->record->Modified = true;
  wxTEST_DIALOG(EXPECT_FALSE(frame->CloseViewFrame(acquisition)),
                ExpectMessage(wxID_YES, "DAT_0010 has not been saved.\nSave before closing?",
                              "Close record"),
                ExpectMessage(wxID_OK, "Could not open file " + folder + "/DAT_0010.sg2 for writing." +
                                           denied));
  EXPECT_EQ(ReadBytes(target), "the old file");
  EXPECT_EQ(frame->FindAcquisitionFrame(), acquisition);
  EXPECT_EQ(SystemConfig::GetInstance()->RecordNumber, 10);
}

TEST_F(RecordFilesTest, EveryWayOfClosingARecordWindow) {
  MakeFrame();
  struct Case {
    const char* name;
    bool acquisition;
    int state;
    bool modified;
    bool project;
    int answer;        // to the close question (0: none asked)
    bool closed;
    bool saved;        // DAT_0042.sg2 written, record number advanced
    bool numbered;     // DAT_0043.sg2 is another record's: an acquisition's next record passes it
  } const cases[] = {
      {"armed acquisition", true, 4, true, false, 0, false, false, false},
      {"unmodified record", false, 1, false, false, 0, true, false, false},
      {"modified record, Yes", false, 1, true, false, wxID_YES, true, true, false},
      {"modified record, No", false, 1, true, false, wxID_NO, true, false, false},
      {"modified record, Cancel", false, 1, true, false, wxID_CANCEL, false, false, false},
      {"project, Yes discards", true, 1, true, true, wxID_YES, true, false, false},
      {"project, No keeps it", true, 1, true, true, wxID_NO, false, false, false},
      {"project, Cancel keeps it", true, 1, true, true, wxID_CANCEL, false, false, false},
      {"idle acquisition", true, 2, false, false, 0, true, false, false},
      {"modified acquisition, Yes", true, 2, true, false, wxID_YES, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(data + "/DAT_0042.sg2");
    std::filesystem::remove(data + "/DAT_0043.sg2");
    if (c.numbered) WriteBytes(data + "/DAT_0043.sg2", "another record");
    SystemConfig::GetInstance()->RecordNumber = 42;
    auto* record = MakeRecord(2).release();
    record->RecordName = "DAT_0042";
    record->Modified = c.modified;
    record->Project = c.project;
    if (c.project) record->SetFileName(data + "/co0003.prj");
    RecordViewFrame* window = OpenTab(record, c.acquisition, "tab");
    ASSERT_NE(window, nullptr);
    if (c.acquisition) {
      SetState(static_cast<AcquisitionViewFrame*>(window), c.state);
      frame->currentAcqRecord = window->record;
      // A project record keeps its names; an acquisition record is named after the next file.
      window->record->RecordName = "DAT_0042";
    }
    const wxString question =
        c.project ? data + "/co0003.prj has an ongoing measurement, discard the data?"
                  : wxString("DAT_0042 has not been saved.\nSave before closing?");
    bool closed = false;
    if (c.state > 2) {
      wxTEST_DIALOG(closed = frame->CloseViewFrame(window),
                    ExpectMessage(wxID_OK,
                                  "Cannot close record/application while the instrument is armed.",
                                  "Warning [0001h]"));
    } else if (c.answer != 0) {
      // Enter keeps a project's measurement and saves an ordinary record.
      wxTEST_DIALOG(closed = frame->CloseViewFrame(window),
                    ExpectDialog<wxMessageDialog>(c.answer, [&](wxMessageDialog* box) {
                      EXPECT_EQ(box->GetMessage(), question);
                      EXPECT_EQ(box->GetTitle(), c.project ? "Close Project" : "Close record");
                      EXPECT_EQ((box->GetMessageDialogStyle() & wxNO_DEFAULT) != 0, c.project);
                    }));
    } else {
      WithoutDialogs([&] { closed = frame->CloseViewFrame(window); });
    }
    PumpEvents(30);
    EXPECT_EQ(closed, c.closed);
    const std::vector<RecordViewFrame*> tabs = Tabs();
    EXPECT_EQ(std::find(tabs.begin(), tabs.end(), window) != tabs.end(), !c.closed);
    EXPECT_EQ(std::filesystem::exists(data + "/DAT_0042.sg2"), c.saved);
    EXPECT_EQ(SystemConfig::GetInstance()->RecordNumber, c.numbered ? 44 : c.saved ? 43 : 42);
    if (c.acquisition) {
      EXPECT_EQ(frame->currentAcqRecord == nullptr, c.closed);
    }
    if (!c.closed) {
      if (auto* acquisition = dynamic_cast<AcquisitionViewFrame*>(window)) SetState(acquisition, 1);
      window->record->Modified = false;
      EXPECT_TRUE(frame->CloseViewFrame(window));
      frame->currentAcqRecord = nullptr;
      PumpEvents(30);
    }
  }
}

TEST_F(RecordFilesTest, CloseAllSparesAnArmedAcquisitionWindow) {
  MakeFrame();
  RecordViewFrame* first = OpenTab(MakeRecord(2).release(), false, "one");
  RecordViewFrame* second = OpenTab(MakeRecord(2).release(), false, "two");
  auto* acquisition = static_cast<AcquisitionViewFrame*>(OpenTab(MakeRecord(2).release(), true, ""));
  ASSERT_TRUE(first && second && acquisition);
  frame->currentAcqRecord = acquisition->record;
  SetState(acquisition, 4);  // ARMED
  second->Activate();
  wxTEST_DIALOG(Command(ID_CLOSE_ALL),
                ExpectMessage(wxID_OK,
                              "Cannot close record/application while the instrument is armed."));
  EXPECT_EQ(Tabs(), (std::vector<RecordViewFrame*>{acquisition}));

  // The main window's close: an armed acquisition keeps it open.
  wxTEST_DIALOG(EXPECT_FALSE(frame->Close()),
                ExpectMessage(wxID_OK,
                              "Cannot close record/application while the instrument is armed."));
  EXPECT_FALSE(frame->IsBeingDeleted());
  SetState(acquisition, 2);
}

TEST_F(RecordFilesTest, ClosingTheMainWindowAsksForEveryRecord) {
  MakeFrame();
  RecordViewFrame* plain = OpenTab(MakeRecord(2).release(), false, "plain");
  auto* record = MakeRecord(2).release();
  record->RecordName = "DAT_0042";
  record->Modified = true;
  RecordViewFrame* tab = OpenTab(record, false, "modified");
  ASSERT_TRUE(tab && plain);
  // The unmodified tab closes; Cancel on the modified one keeps it and the main window.
  bool closed = true;
  wxTEST_DIALOG(closed = frame->Close(),
                ExpectMessage(wxID_CANCEL, "DAT_0042 has not been saved.\nSave before closing?",
                              "Close record"));
  EXPECT_FALSE(closed);
  EXPECT_EQ(Tabs(), (std::vector<RecordViewFrame*>{tab}));

  // No closes it unsaved; the settings are saved and the window goes.
  wxTEST_DIALOG(closed = frame->Close(),
                ExpectMessage(wxID_NO, "DAT_0042 has not been saved.\nSave before closing?"));
  EXPECT_TRUE(closed);
  frame = nullptr;
  PumpEvents(100);
  EXPECT_FALSE(std::filesystem::exists(data + "/DAT_0042.sg2"));
  EXPECT_NE(ReadBytes(settingsPath).find("WorkingDir=" + data), std::string::npos);
}

TEST_F(RecordFilesTest, ChangeWorkingDirectoryStoresItAndTellsTheAcquisition) {
  MakeFrame();
  AcquisitionViewFrame* acquisition = NewAcquisition();
  ASSERT_NE(acquisition, nullptr);
  const std::string target = dir + "/field";
  std::filesystem::create_directories(target);
  // The folder holds the files of the record's number and the next: the record, not saved yet,
  // takes the first number whose file is not there, and the next record the one after.
  const int number = acquisition->record->RecordNumber;
  char name[32];
  for (int taken : {number, number + 1}) {
    std::snprintf(name, sizeof name, "/DAT_%04d.sg2", taken);
    WriteBytes(target + name, "a record of another day");
  }
  wxTEST_DIALOG(Command(ID_CHANGE_WORKING_DIR), ExpectFolder(target));
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(target));
  EXPECT_EQ(acquisition->record->RecordNumber, number + 2);
  std::snprintf(name, sizeof name, "DAT_%04d", number + 2);
  EXPECT_EQ(acquisition->record->RecordName, name);
  EXPECT_EQ(SystemConfig::GetInstance()->RecordNumber, number + 2);
  wxString stored;
  config->SetPath("/Settings");
  SettingsValues::ReadText(*config, "WorkingDir", &stored);
  config->SetPath("/");
  EXPECT_EQ(stored, target);
  EXPECT_NE(ReadBytes(settingsPath).find("WorkingDir=" + target), std::string::npos);
  EXPECT_EQ(stateLog.actions, (std::vector<Received>{{EVENT_RECORD_CHANGED, 0}}));

  // Cancelled: nothing changes.
  stateLog.actions.clear();
  wxTEST_DIALOG(Command(ID_CHANGE_WORKING_DIR), ExpectDialog<wxDirDialog>(wxID_CANCEL));
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(target));
  EXPECT_TRUE(stateLog.actions.empty());

  // A folder that is gone once chosen (its card pulled): the message says why, and that the
  // working directory stays where it was; nothing is stored, the acquisition hears nothing.
  const std::string gone = dir + "/card";
  std::filesystem::create_directories(gone);
  wxTEST_DIALOG(Command(ID_CHANGE_WORKING_DIR),
                ExpectDialog<wxDirDialog>(wxID_OK,
                                          [&](wxDirDialog* dialog) {
                                            EXPECT_EQ(dialog->GetMessage(), "Change working directory");
                                            dialog->SetPath(gone);
                                            PumpEvents(100);
                                            dialog->GTKOnAccept();
                                            std::filesystem::remove_all(gone);
                                          }),
                ExpectMessage(wxID_OK,
                              "Change working directory: " + gone +
                                  " cannot be the working directory.\n" + std::strerror(ENOENT) +
                                  "\nThe working directory stays " + target + ".",
                              "Error [00020011h]"));
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(target));
  config->SetPath("/Settings");
  SettingsValues::ReadText(*config, "WorkingDir", &stored);
  config->SetPath("/");
  EXPECT_EQ(stored, target);
  EXPECT_TRUE(stateLog.actions.empty());
}

TEST_F(RecordFilesTest, QuickBackupListsTheFilesWithoutFollowingLinks) {
  MakeFrame();
  std::filesystem::create_directories(data + "/sub/.hidden");
  WriteBytes(data + "/a.sg2", "a");
  WriteBytes(data + "/sub/b.txt", "b");
  WriteBytes(data + "/sub/.hidden/c", "c");
  const std::string outside = dir + "/outside";
  std::filesystem::create_directories(outside);
  WriteBytes(outside + "/secret", "s");
  std::filesystem::create_directory_symlink(outside, data + "/link");
  std::filesystem::create_directory_symlink(data, data + "/sub/loop");

  std::string listed;
  {
    StdoutCapture capture;
    wxTEST_DIALOG(Command(ID_QUICK_BACKUP), ExpectDialog<QuickBackupDlg>(wxID_OK));
    listed = capture.Text();
  }
  for (const char* file : {"a.sg2", "sub/b.txt", "sub/.hidden/c"}) {
    EXPECT_NE(listed.find(file), std::string::npos) << file << "\n" << listed;
  }
  EXPECT_EQ(listed.find("secret"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("loop/"), std::string::npos) << listed;
  EXPECT_EQ(listed.rfind("File 0: ", 0), 0u) << listed;

  StdoutCapture capture;
  wxTEST_DIALOG(Command(ID_QUICK_BACKUP), ExpectDialog<QuickBackupDlg>(wxID_CANCEL));
  EXPECT_EQ(capture.Text(), "");
}

TEST_F(RecordFilesTest, TheProgressDialogClosesOnEveryWayOut) {
  MakeFrame();
  {
    // A read that is still running after a moment: its dialog comes up at the next update.
    const auto made = std::chrono::steady_clock::now();
    SeismicProgressMonitor monitor("Reading: /data/DAT_0001.sg2", "Initializing ...", nullptr);
    EXPECT_TRUE(monitor.Update(10, "Reading trace #3"));
    if (std::chrono::steady_clock::now() - made < SeismicProgressMonitor::kShowAfter) {
      EXPECT_TRUE(ShownProgressDialogs().empty());
      EXPECT_EQ(monitor.Dialog(), nullptr);
    }
    PumpEvents(static_cast<int>(SeismicProgressMonitor::kShowAfter.count()) + 50);
    EXPECT_TRUE(monitor.Update(40, "Reading trace #10"));
    ASSERT_NE(monitor.Dialog(), nullptr);
    wxProgressDialog& dialog = *monitor.Dialog();
    ASSERT_EQ(ShownProgressDialogs(), (std::vector<wxGenericProgressDialog*>{&dialog}));
    EXPECT_EQ(dialog.GetTitle(), "Reading: /data/DAT_0001.sg2");
    EXPECT_EQ(dialog.GetMessage(), "Reading trace #10");
    EXPECT_EQ(dialog.GetValue(), 40);
    PumpEvents(300);
    SaveScreenshot(&dialog, "progress_dialog");
    // An empty message keeps the one shown; 100 percent hides the dialog at once.
    const auto shown = std::chrono::steady_clock::now();
    EXPECT_TRUE(monitor.Update(60));
    EXPECT_EQ(dialog.GetMessage(), "Reading trace #10");
    EXPECT_EQ(dialog.GetValue(), 60);
    // The next trace's report right after it is not drawn: each drawing waits for the screen.
    EXPECT_TRUE(monitor.Update(61, "Reading trace #11"));
    if (std::chrono::steady_clock::now() - shown < SeismicProgressMonitor::kUpdateInterval) {
      EXPECT_EQ(dialog.GetValue(), 60);
      EXPECT_EQ(dialog.GetMessage(), "Reading trace #10");
    }
    EXPECT_TRUE(monitor.Update(100, "Reading trace #24"));
    EXPECT_TRUE(ShownProgressDialogs().empty());
  }
  {
    // A write done in a moment never shows one.
    SeismicProgressMonitor monitor("Saving file: x", "Initializing ...", nullptr);
    EXPECT_TRUE(monitor.Update(0, "Writing trace #1"));
    EXPECT_TRUE(monitor.Update(100, "Writing trace #2"));
    EXPECT_EQ(monitor.Dialog(), nullptr);
    EXPECT_TRUE(ShownProgressDialogs().empty());
  }
  {
    // Up at once (as a test may ask), and gone with the monitor before its last update.
    SeismicProgressMonitor::ShowAtOnce(true);
    SeismicProgressMonitor monitor("Saving file: x", "Initializing ...", nullptr);
    EXPECT_TRUE(monitor.Update(5));
    EXPECT_EQ(ShownProgressDialogs().size(), 1u);
    SeismicProgressMonitor::ShowAtOnce(false);
  }
  EXPECT_TRUE(ShownProgressDialogs().empty());

  // The reads and saves below show their dialogs at once, so that each way out has one to close.
  SeismicProgressMonitor::ShowAtOnce(true);
  struct Restore {
    ~Restore() { SeismicProgressMonitor::ShowAtOnce(false); }
  } restore;
  // A read that fails: the dialog is gone before the message and after it, which says why.
  const std::string broken = data + "/broken.sg2";
  WriteRecordFile(broken, 6);
  std::filesystem::resize_file(broken, std::filesystem::file_size(broken) / 2);
  bool shownWithMessage = true;
  wxTEST_DIALOG(EXPECT_FALSE(frame->OpenSeg2File(broken)),
                ExpectMessage(wxID_OK,
                              "Error reading file: " + broken +
                                  "\nSEG-2: trace 3: bad trace pointer or descriptor block",
                              wxString(),
                              [&] { shownWithMessage = !ShownProgressDialogs().empty(); }));
  EXPECT_FALSE(shownWithMessage);
  EXPECT_TRUE(ShownProgressDialogs().empty());
  EXPECT_TRUE(Tabs().empty());
  // One that works.
  const std::string good = data + "/good.sg2";
  WriteRecordFile(good, 6);
  EXPECT_TRUE(frame->OpenSeg2File(good));
  EXPECT_TRUE(ShownProgressDialogs().empty());
  // A save, and a save that cannot open its file.
  PumpEvents(30);
  auto* tab = dynamic_cast<RecordViewFrame*>(frame->GetActiveChild());
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(frame->SaveRecord(tab, data + "/copy.sg2", true, false));
  EXPECT_TRUE(ShownProgressDialogs().empty());
  wxTEST_DIALOG(EXPECT_FALSE(frame->SaveRecord(tab, dir + "/no/such/folder/x.sg2", true, false)),
                ExpectMessage(wxID_OK, "Could not save x.sg2: the folder " + dir +
                                           "/no/such/folder is not available.\n"
                                           "The data are kept in memory.",
                              wxString(), [&] { shownWithMessage = !ShownProgressDialogs().empty(); }));
  EXPECT_FALSE(shownWithMessage);
  EXPECT_TRUE(ShownProgressDialogs().empty());
}

TEST_F(RecordFilesTest, TheCloseQuestionOnScreen) {
  if (CommandOutput("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is missing";
  MakeFrame();
  auto* record = MakeRecord(2).release();
  record->RecordName = "DAT_0042";
  record->Modified = true;
  RecordViewFrame* tab = OpenTab(record, false, "DAT_0042.sg2");
  // The toolkit's own question box has no window of ours to capture: it is found on the screen
  // by its title, captured, and closed as a window manager would (no answer: Cancel).
  unsigned long question = 0;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (question) return;
    question = SaveScreenshotOfTitled("Close record", "close_question", 1000);
    if (question) {
      timer.Stop();
      RequestClose(question);
    }
  });
  timer.Start(300);
  EXPECT_FALSE(frame->CloseViewFrame(tab));
  timer.Stop();
  EXPECT_NE(question, 0u);
  EXPECT_EQ(Tabs(), (std::vector<RecordViewFrame*>{tab}));
}
