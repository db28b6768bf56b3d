// The headless acquisition harness.
#include "acquisition/support/Harness.h"

#include <wx/app.h>
#include <wx/defs.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <chrono>
#include <thread>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionIds.h"
#include "records/SEG2_File.h"
#include "records/SystemConfig.h"
#include "support/TempHome.h"

namespace acq_test {

namespace {

// One turn of the event loop: queued events, then whatever arrives within a few milliseconds
// (timers, wake-ups from other threads), then the log lines of other threads.
void Turn() {
  if (wxAppConsole* app = wxAppConsole::GetInstance()) app->ProcessPendingEvents();
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
    // Waits at most 2 ms, so RunUntil gets to test its condition and deadline often even when
    // nothing arrives.
    loop->DispatchTimeout(2);
  } else {
    // With no active loop the sleep keeps the callers from spinning, and gives other threads time
    // to work.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A second pass, so that events queued during the dispatch are handled in the same turn.
  if (wxAppConsole* app = wxAppConsole::GetInstance()) app->ProcessPendingEvents();
  wxLog::FlushActive();
}

}  // namespace

// The condition is tested before the first turn, so one that already holds returns true without
// handling any events. At the deadline it is tested once more, to count a change made in the last
// turn.
bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    Turn();
  }
  return true;
}

void Pump(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The body runs before the time is checked, so Pump(0) still makes one turn; TearDown relies on
  // that.
  do {
    Turn();
  } while (std::chrono::steady_clock::now() < end);
}

void HarnessStatus::Clear() {
  const wxColour grey = ColourOf(AcqColour::LightGrey);
  // Clearing adds an empty grey line instead of erasing, so `lines` keeps the full history for the
  // test.
  lines.push_back({"", grey, grey});
}

void HarnessStatus::Show(const wxString& text, const wxColour& background, const wxColour& foreground) {
  lines.push_back({text.utf8_string(), background, foreground});
}

HarnessPrompt::HarnessPrompt(const HarnessStatus* status) : status_(status) {
  previous_ = SetAcquisitionPrompt(this);
  // The presenter captures `this`, so it must be taken back before the object ends; the destructor
  // does so. Icons other than Error are recorded as Information.
  previousPresenter_ = SetErrorMessagePresenter([this](const wxString& text, const wxString& caption,
                                                       MessageIcon icon) {
    Open(text, caption, icon == MessageIcon::Error ? PromptIcon::Error : PromptIcon::Information);
  });
}

HarnessPrompt::~HarnessPrompt() {
  SetErrorMessagePresenter(previousPresenter_);
  SetAcquisitionPrompt(previous_);
}

void HarnessPrompt::Open(const wxString& text, const wxString& caption, PromptIcon icon) {
  // The status text is copied before whileOpen runs, so the box shows what the operator saw when
  // it opened.
  boxes.push_back({caption.utf8_string(), text.utf8_string(), icon, status_ ? status_->Current().text : ""});
  if (whileOpen) whileOpen();
}

void HarnessPrompt::ShowMessage(const wxString& text, const wxString& caption, PromptIcon icon) {
  Open(text, caption, icon);
}

bool HarnessPrompt::AskYesNo(const wxString& text, const wxString& caption) {
  Open(text, caption, PromptIcon::Question);
  // Looked at after Open, so whileOpen can still supply the answer. With none queued the reply is
  // No.
  if (answers.empty()) return false;
  const bool yes = answers.front();
  answers.pop_front();
  return yes;
}

HarnessWindow::HarnessWindow() {
  Bind(EVT_ACQ_COMMAND, &HarnessWindow::OnAcqCommand, this);
  Bind(wxEVT_MENU, &HarnessWindow::OnMenu, this);
}

HarnessWindow::~HarnessWindow() { machine_ = nullptr; }

void HarnessWindow::SetAcquisition(AcquisitionSetup* setup, SeismicRecord* record) {
  setup_ = setup;
  record_ = record;
}

SeismicRecord* HarnessWindow::ShownRecord() const {
  // Ending the test clears the flag but keeps testRecord_, so both are checked.
  return showingTest_ && testRecord_ ? testRecord_.get() : record_;
}

std::vector<int> HarnessWindow::EventIds() const {
  std::vector<int> ids;
  for (const Received& r : events) ids.push_back(r.id);
  return ids;
}

std::vector<int> HarnessWindow::CommandIds() const {
  std::vector<int> ids;
  for (const Received& r : commands) ids.push_back(r.id);
  return ids;
}

void HarnessWindow::OnAcqCommand(wxCommandEvent& event) {
  wxLogMessage("Event: EVT_ACQ_COMMAND.%04X", static_cast<unsigned>(event.GetId()));
  // Repaint requests are counted only; they reach neither the machine nor `events`.
  if (event.GetId() == EVENT_REFRESH_VIEWS) {
    ++refreshViews;
    return;
  }
  if (machine_) machine_->DoAction(event);
  // Listed after the machine has handled it, so a test that waits for an id here also finds its
  // effects.
  events.push_back({event.GetId(), event.GetInt()});
}

void HarnessWindow::OnMenu(wxCommandEvent& event) {
  commands.push_back({event.GetId(), event.GetInt()});
  switch (event.GetId()) {
    case wxID_SAVE:
    case wxID_SAVEAS:
      Save();
      break;
    case ID_RUN_GEOPHONE_TEST:
      RunGeophoneTest();
      break;
    case ID_END_GEOPHONE_TEST:
      showingTest_ = false;
      break;
    default:
      break;
  }
}

void HarnessWindow::Answer(int code, int value, const wxString& text) {
  wxCommandEvent answer = MakeAcquisitionEvent(code, value);
  answer.SetString(text);
  // Queued, not handled on the spot, so the answer reaches the machine after the action that asked
  // for it has returned. wxQueueEvent takes ownership of the clone.
  wxQueueEvent(this, answer.Clone());
}

StatusCode HarnessWindow::Write(std::string* path) {
  SeismicRecord* record = ShownRecord();
  if (!record) return ERR_OBJECT_MISSING;
  if (saveDir.empty()) saveDir = quarlo_test::MakeTempDir("saved-records");
  // A record that already has a file name is saved there again, and that file is not noted in
  // filesMet.
  wxString file = record->GetFileName();
  if (file.empty()) {
    // Named as the main window names a new record's file.
    const wxString name = record->RecordName.empty() ? wxString("record") : record->RecordName;
    file = wxString::FromUTF8(saveDir) + "/" + name + ".sg2";
    // Notes a clash with an existing file for the test to check; the save still goes ahead.
    if (wxFileName::Exists(file, wxFILE_EXISTS_ANY)) filesMet.push_back(file.utf8_string());
  }
  const StatusCode code = SEG2_File::SaveRecordFile(file, record, false, false);
  if (code != STATUS_OK) return code;
  // The name is set after a successful write only, so a failed save leaves the record's file name
  // and `path` as they were.
  record->SetFileName(file);
  *path = file.utf8_string();
  savedFiles.push_back(*path);
  return STATUS_OK;
}

void HarnessWindow::Save() {
  StatusCode code = STATUS_OK;
  // Each save uses up one scripted answer. STATUS_OK lets the real write run; any other code skips
  // it and is sent back as the failure.
  if (!saveAnswers.empty()) {
    code = saveAnswers.front();
    saveAnswers.pop_front();
  }
  std::string path;
  if (code == STATUS_OK) code = Write(&path);
  if (code == STATUS_OK) {
    Answer(EVENT_SAVED, 0);
  } else {
    Answer(EVENT_FAILURE, static_cast<int>(code));
  }
}

// Unlike Save, it ignores saveAnswers and sends the bare file name with EVENT_SAVED, such as
// "record.sg2".
void HarnessWindow::OperatorSave() {
  std::string path;
  const StatusCode code = Write(&path);
  if (code == STATUS_OK) {
    Answer(EVENT_SAVED, 0, wxFileName(wxString::FromUTF8(path)).GetFullName());
  } else {
    Answer(EVENT_FAILURE, static_cast<int>(code));
  }
}

void HarnessWindow::RunGeophoneTest() {
  if (!setup_ || !record_) {
    Answer(EVENT_FAILURE, static_cast<int>(ERR_GEOPHONE_TEST));
    return;
  }
  testRecord_ = std::make_unique<SeismicRecord>(*record_);
  testRecord_->Initialize(SystemConfig::GetTestRecordFileName());
  // The test covers all channels of the instrument, which may differ in number from the survey
  // record's traces.
  testRecord_->Traces->Resize(static_cast<unsigned>(SystemConfig::GetInstance()->NumberOfChannels),
                              setup_->NoOfSamples);
  if (AcquisitionController::GetInstance()->GeophoneTest(*setup_, setup_->NoOfSamples, *testRecord_->Traces)) {
    showingTest_ = true;
    // Both events are queued in this order, so the machine learns that the test is done before it
    // gets the cancel.
    Answer(EVENT_GEOPHONE_TEST_DONE, 0);
    Answer(EVENT_CANCEL, 0);
  } else {
    Answer(EVENT_FAILURE, static_cast<int>(ERR_GEOPHONE_TEST));
  }
}

AcqHarness::AcqHarness() = default;

// Detaches and destroys the machine while the window, status and record it points to still exist,
// even if TearDown did not run.
AcqHarness::~AcqHarness() { DropMachine(); }

void AcqHarness::SetUp() {
  AcquisitionController::DestroyInstanceForTests();
  record = std::make_unique<SeismicRecord>(nullptr, 0, false);
  record->Traces->Resize(kTraces, setup.NoOfSamples);
  window.SetAcquisition(&setup, record.get());
  window.saveDir = quarlo_test::MakeTempDir("saved-records");
}

void AcqHarness::TearDown() {
  DropMachine();
  // Delivers events still queued, now that no machine is left to act on them, before the
  // controller goes.
  Pump(0);
  AcquisitionController::DestroyInstanceForTests();
}

Acquisition_FSM* AcqHarness::MakeMachine(const Acquisition_FSM::StateFactory& states) {
  DropMachine();
  // The first state's entry runs inside the constructor; the window knows the machine only
  // afterwards, so that the events it queues meanwhile reach the machine from the loop.
  machine = std::make_unique<Acquisition_FSM>(&window, &status, &setup, record.get(), nullptr, states);
  window.SetMachine(machine.get());
  return machine.get();
}

void AcqHarness::DropMachine() {
  // The window must forget the machine first, or an event arriving later would be passed to a
  // destroyed object.
  window.SetMachine(nullptr);
  machine.reset();
}

}  // namespace acq_test
