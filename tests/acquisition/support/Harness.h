// A headless stand-in for the acquisition window and the main window, to run the acquisition
// state machine without a display: the window that receives every event and command the machine
// queues (acting on them as the window program does), the status field, the modal boxes with
// scripted answers, and an event loop to run until something happened. The test main
// (acq_harness_main.cpp) runs the tests in a wxAppConsole on a wxConsoleEventLoop, with HOME
// and the settings in a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/event.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/AcquisitionPrompt.h"
#include "acquisition/Acquisition_FSM.h"
#include "acquisition/StatusMessage.h"
#include "acquisition/support/LogCapture.h"
#include "records/AcquisitionSetup.h"
#include "records/ErrorMessage.h"
#include "records/SeismicRecord.h"

namespace acq_test {

// Runs the event loop (queued events, timers, log lines of other threads) until `done` holds or
// `timeoutMs` passed; returns done().
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the event loop for `ms` milliseconds.
void Pump(int ms);

struct StatusLine {
  std::string text;
  wxColour background, foreground;
};

// The status field: every line shown, in order; Clear shows an empty text on light grey.
class HarnessStatus : public StatusMessage {
 public:
  void Clear() override;
  void Show(const wxString& text, const wxColour& background, const wxColour& foreground) override;
  // The line standing now (empty before the first).
  StatusLine Current() const { return lines.empty() ? StatusLine{} : lines.back(); }

  std::vector<StatusLine> lines;
};

// The modal boxes: recorded with the status line standing while they are open, questions
// answered from a script (No when it is empty). While a box is open `whileOpen` runs, as the
// event loop of a modal box would. Installs itself as the acquisition prompt and as the status-
// code box's presenter for its lifetime.
class HarnessPrompt : public AcquisitionPrompt {
 public:
  struct Box {
    std::string caption, text;
    PromptIcon icon;
    std::string statusWhileOpen;
  };

  explicit HarnessPrompt(const HarnessStatus* status);
  ~HarnessPrompt() override;
  HarnessPrompt(const HarnessPrompt&) = delete;
  HarnessPrompt& operator=(const HarnessPrompt&) = delete;

  void ShowMessage(const wxString& text, const wxString& caption, PromptIcon icon) override;
  bool AskYesNo(const wxString& text, const wxString& caption) override;

  std::deque<bool> answers;
  std::function<void()> whileOpen;
  std::vector<Box> boxes;

 private:
  void Open(const wxString& text, const wxString& caption, PromptIcon icon);

  const HarnessStatus* status_;
  AcquisitionPrompt* previous_;
  ErrorMessagePresenter previousPresenter_;
};

// The acquisition window with the main window behind it. It gives every EVT_ACQ_COMMAND but
// EVENT_REFRESH_VIEWS to the machine, as the window's own event table does, and records it;
// records every menu command; answers a save request (wxID_SAVE, wxID_SAVEAS) later in the
// queue with exactly one EVENT_SAVED, after writing the record shown as a SEG-2 file into
// `saveDir` under its file name (given the main window's default name, "<record name>.sg2",
// when it has none), or with the scripted EVENT_FAILURE; and answers ID_RUN_GEOPHONE_TEST by
// running the controller's geophone test on a copy of the record (EVENT_GEOPHONE_TEST_DONE then
// EVENT_CANCEL, or EVENT_FAILURE with ERR_GEOPHONE_TEST).
class HarnessWindow : public wxEvtHandler, public AcquisitionRepaint {
 public:
  struct Received {
    int id;
    int value;
  };

  HarnessWindow();
  ~HarnessWindow() override;

  void SetMachine(Acquisition_FSM* machine) { machine_ = machine; }
  void SetAcquisition(AcquisitionSetup* setup, SeismicRecord* record);
  void Repaint() override { ++repaints; }

  // The record a save writes: the acquisition record, or the geophone test's record while the
  // test is shown.
  SeismicRecord* ShownRecord() const;
  // Ids of the events and commands received so far.
  std::vector<int> EventIds() const;
  std::vector<int> CommandIds() const;
  // The operator's own save (File > Save): the record shown written as a save request's is,
  // answered with EVENT_SAVED naming the file.
  void OperatorSave();

  std::deque<StatusCode> saveAnswers;  // per save: 0 writes the file, anything else fails
  std::string saveDir;
  std::vector<Received> events;    // EVT_ACQ_COMMAND, in order of arrival
  std::vector<Received> commands;  // menu commands, in order of arrival
  std::vector<std::string> savedFiles;
  // Files a save of a record never saved before found there already: another record's file,
  // which the main window would ask to overwrite (or pass over, in a save that may not ask).
  std::vector<std::string> filesMet;
  int repaints = 0;
  int refreshViews = 0;

 private:
  void OnAcqCommand(wxCommandEvent& event);
  void OnMenu(wxCommandEvent& event);
  void Answer(int code, int value, const wxString& text = wxString());
  void Save();
  // Writes the record shown; 0 with its path, or the failure.
  StatusCode Write(std::string* path);
  void RunGeophoneTest();

  Acquisition_FSM* machine_ = nullptr;
  AcquisitionSetup* setup_ = nullptr;
  SeismicRecord* record_ = nullptr;
  std::unique_ptr<SeismicRecord> testRecord_;
  bool showingTest_ = false;
};

// A test with the whole harness: window, status field, prompt, log, a setup and a record of
// `kTraces` traces, a fresh controller, and the machine made with MakeMachine.
class AcqHarness : public ::testing::Test {
 protected:
  static constexpr int kTraces = 24;

  AcqHarness();
  ~AcqHarness() override;
  void SetUp() override;
  void TearDown() override;

  // The machine on the harness's window, status, setup and record, with `states` (no rules).
  Acquisition_FSM* MakeMachine(const Acquisition_FSM::StateFactory& states);
  // Deletes the machine; events still queued for it are dropped.
  void DropMachine();

  LogCapture log;
  HarnessStatus status;
  HarnessPrompt prompt{&status};
  HarnessWindow window;
  AcquisitionSetup setup;
  std::unique_ptr<SeismicRecord> record;
  std::unique_ptr<Acquisition_FSM> machine;
};

}  // namespace acq_test
