// A main window for the record-file and project tests: small traces, the program's own message
// boxes (answered with wxTEST_DIALOG), a driver facade that counts as usable unless a test says
// otherwise, the working directory in the test's folder, and helpers that write record files
// with the records library and send commands as the menus do.
#pragma once

#include <gtest/gtest.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/wfstream.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "FakeAcquisitionStates.h"
#include "MainWindowFixture.h"
#include "display/ViewOptions.h"
#include "acquisition/AcquisitionEvents.h"
#include "gui/app/AcquisitionLink.h"
#include "gui/app/QuarloApp.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "records/ErrorMessage.h"
#include "records/SEG2_File.h"
#include "records/SettingsValues.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"

// Readable texts in test messages.
inline void PrintTo(const wxString& text, std::ostream* out) { *out << '"' << text.utf8_string() << '"'; }

namespace quarlo_test {

// A modal dialog of type T expected by wxTEST_DIALOG: `act` looks at it or fills it in, then the
// dialog ends with `answer`.
template <class T>
class ExpectDialog : public wxExpectModalBase<T, ExpectDialog<T>> {
 public:
  explicit ExpectDialog(int answer, std::function<void(T*)> act = {})
      : answer_(answer), act_(std::move(act)) {}

 protected:
  int OnInvoked(T* dialog) const override {
    if (act_) act_(dialog);
    return answer_;
  }

 private:
  int answer_;
  std::function<void(T*)> act_;
};

// A message box with this text (and caption, when given) answered with `answer`.
inline ExpectDialog<wxMessageDialog> ExpectMessage(int answer, const wxString& text,
                                                   const wxString& caption = wxString(),
                                                   std::function<void()> whileUp = {}) {
  return ExpectDialog<wxMessageDialog>(answer, [=](wxMessageDialog* box) {
    EXPECT_EQ(box->GetMessage(), text);
    if (!caption.empty()) {
      EXPECT_EQ(box->GetTitle(), caption);
    }
    if (whileUp) whileUp();
  });
}

// A folder dialog answered with `path`. GTK's dialog keeps the chosen folder only when its OK
// button is taken, which the expectation does once the chooser shows the folder.
inline ExpectDialog<wxDirDialog> ExpectFolder(const wxString& path,
                                              std::function<void(wxDirDialog*)> look = {}) {
  return ExpectDialog<wxDirDialog>(wxID_OK, [=](wxDirDialog* dialog) {
    if (look) look(dialog);
    dialog->SetPath(path);
    PumpEvents(100);
    dialog->GTKOnAccept();
    EXPECT_EQ(dialog->GetPath(), path);
  });
}

// A file dialog answered with `path`. GTK's chooser takes a file to open only once it has read
// the folder, after a few turns of the event loop.
inline ExpectDialog<wxFileDialog> ExpectFile(const wxString& path) {
  return ExpectDialog<wxFileDialog>(wxID_OK, [=](wxFileDialog* dialog) {
    dialog->SetPath(path);
    const bool taken = RunUntil([&] { return dialog->GetPath() == path; }, 3000);
    EXPECT_TRUE(taken) << "the file dialog holds " << dialog->GetPath() << ", not " << path;
  });
}

// Runs `code` with no modal dialog expected: one that shows fails the test.
template <class F>
void WithoutDialogs(F&& code) {
  wxTestingModalHook hook(__FILE__, __LINE__, "WithoutDialogs");
  code();
  hook.CheckUnmetExpectations();
}

class FilesFixture : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    AcquisitionViewFrame::testStates = FakeStates(&stateLog);
    SystemConfig* system = SystemConfig::GetInstance();
    savedMaxSamples = system->MaxSamplesPerTrace;
    savedAsFloat = system->SaveDataAsFloat;
    system->MaxSamplesPerTrace = kSamples;
    system->SaveDataAsFloat = false;
    // Settings an earlier test left replaced are not this test's to tell.
    SettingsValues::TakeReplaced();
    // The settings hold a record length this instrument can take.
    config->Write("/Acquisition/NoOfSamples", static_cast<long>(kSamples));
    config->Flush();
    previousPresenter = SetErrorMessagePresenter(QuarloApp::ShowMessageDialog);
    previousProbe = AcquisitionLink::SetControllerProbe([this] { return controllerUsable; });
    data = dir + "/data";
    std::filesystem::create_directories(data);
    std::filesystem::current_path(data);
  }

  void TearDown() override {
    DestroyFrame();
    AcquisitionViewFrame::testStates = {};
    // A project's file may still be the global configuration: the fixture's goes back.
    if (wxConfigBase::Get(false) != config) delete wxConfigBase::Set(config);
    AcquisitionLink::SetControllerProbe(previousProbe);
    SetErrorMessagePresenter(previousPresenter);
    SystemConfig* system = SystemConfig::GetInstance();
    system->MaxSamplesPerTrace = savedMaxSamples;
    system->SaveDataAsFloat = savedAsFloat;
    MainWindowFixture::TearDown();
  }

  // Sends a command to the main window as its menu does.
  void Command(int id, int value = 0) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetInt(value);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    PumpEvents(30);
  }

  // A record of `traces` traces whose samples tell trace and sample apart.
  static std::unique_ptr<SeismicRecord> MakeRecord(unsigned traces, unsigned samples = kSamples) {
    auto record = std::make_unique<SeismicRecord>(nullptr, 0, false);
    record->Traces->Resize(traces, 0);
    for (unsigned i = 0; i < traces; ++i) {
      Trace* trace = record->Traces->Item(i);
      trace->Samples.resize(samples);
      for (unsigned s = 0; s < samples; ++s) {
        trace->Samples[s] = std::round(1000.0 * std::sin(0.05 * s + i)) + 10000.0 * (i + 1);
      }
      trace->SampleInterval = 0.00025;
      trace->StackCount = 1;
      trace->Note = wxString::Format("Stacked shot %u", i + 1);
    }
    record->Header.Client = "Test client";
    return record;
  }

  // A SEG-2 file written by the records library.
  static void WriteRecordFile(const std::string& path, unsigned traces, bool asDouble = false) {
    std::unique_ptr<SeismicRecord> record = MakeRecord(traces);
    ASSERT_EQ(SEG2_File::SaveRecordFile(wxString::FromUTF8(path), record.get(), false, asDouble),
              STATUS_OK);
  }

  // The record number the next new record gets, also in the settings that New reloads.
  void SetRecordNumber(int number) {
    SystemConfig::GetInstance()->RecordNumber = number;
    SystemConfig::GetInstance()->Save(wxConfigBase::Get(false));
  }

  // The record tabs of the main window.
  std::vector<RecordViewFrame*> Tabs() { return frame->RecordWindows(); }

  // A tab made the way the commands make one; the new window is active.
  RecordViewFrame* OpenTab(SeismicRecord* record, bool acquisition, const wxString& title) {
    frame->CreateViewFrame(title, record, new ViewOptions(frame->viewOptions), acquisition);
    PumpEvents(30);
    return dynamic_cast<RecordViewFrame*>(frame->GetActiveChild());
  }

  // A new acquisition as F2 starts it (no dialog).
  AcquisitionViewFrame* NewAcquisition() {
    Command(wxID_NEW, 341);
    return frame->FindAcquisitionFrame();
  }

  // Puts an acquisition window's state machine in state `id` (IDLE 1 ... TESTING 9) without a
  // trace in the event log.
  void SetState(AcquisitionViewFrame* window, int id) {
    const size_t logged = stateLog.actions.size();
    wxCommandEvent event = MakeAcquisitionEvent(EVENT_SETUP_CHANGED, id);
    window->stateMachine->DoAction(event);
    stateLog.actions.resize(logged);
    ASSERT_EQ(window->GetStateId(), id);
  }

  static constexpr unsigned kSamples = 200;
  // What the acquisition windows' state machines were sent, as (code, value).
  FakeStateLog stateLog;
  bool controllerUsable = true;
  std::string data;  // the working directory of the test

 private:
  int savedMaxSamples = 0;
  bool savedAsFloat = false;
  ErrorMessagePresenter previousPresenter;
  AcquisitionLink::ControllerProbe previousProbe;
};

}  // namespace quarlo_test
