// The state machine's core on stand-in states, without a display: the acquisition keys, events
// through the key handler, entering and leaving states, missed and deferred events, and the
// error and board checks the states share.
#include <wx/defs.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "FakeKestrane.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvtHandler.h"
#include "acquisition/AcquisitionIds.h"
#include "acquisition/support/Harness.h"
#include "acquisition/support/StandInStates.h"
#include "records/SEG2_File.h"

#include <wx/wfstream.h>

using namespace acq_test;
using Strings = std::vector<std::string>;

namespace {

// The next handler of the key handler's chain: records what was passed on.
class ChainEnd : public wxEvtHandler {
 public:
  // Ends the chain: returning true tells wxWidgets the event is handled, so nothing is searched
  // beyond this handler.
  bool ProcessEvent(wxEvent& event) override {
    // Keys are noted by key code and other events by identifier, so one list serves both kinds.
    // The cast is sound because wxEVT_CHAR is carried by wxKeyEvent.
    passed.push_back(event.GetEventType() == wxEVT_CHAR ? static_cast<wxKeyEvent&>(event).GetKeyCode()
                                                        : event.GetId());
    return true;
  }
  std::vector<int> passed;
};

// Drives a real machine whose states are scripted, so a test decides what each state returns and
// then reads what it received and how often it was entered or left. Events go in either straight
// through the machine or through the key handler, with chainEnd catching what the handler lets
// through.
class FsmCore : public AcqHarness {
 protected:
  void SetUp() override {
    // The fake library is reset before the harness starts, so a script changed by one test does
    // not reach the next.
    fake_kestrane::Reset();
    AcqHarness::SetUp();
    MakeMachine(StandIns(&states));
    keys = std::make_unique<AcquisitionEvtHandler>(machine.get());
    keys->SetNextHandler(&chainEnd);
  }
  void TearDown() override {
    // The handler goes first: it holds a bare pointer to the machine, and its wxEvtHandler
    // destructor unlinks it from chainEnd, which must still exist then.
    keys.reset();
    AcqHarness::TearDown();
  }

  // Moves the machine by an event whose value is the wanted identifier. The assertions end only
  // this helper, so after a failed move the calling test carries on.
  void GoTo(int id) {
    wxCommandEvent go = Event(EVENT_SELECT_POSITION, id);
    ASSERT_TRUE(machine->DoAction(go));
    ASSERT_EQ(machine->GetStateId(), id);
  }
  // The lines the key handler wrote (the names of the codes).
  Strings KeyLines() {
    Strings names;
    for (const std::string& line : log.Lines()) {
      // rfind with position 0 is a prefix test. Lines such as "DoAction: ..." or "EVT_ACQ_COMMAND:
      // ..." do not begin with "EVENT_" and stay out.
      if (line.rfind("EVENT_", 0) == 0) names.push_back(line);
    }
    return names;
  }

  // Indexed by state identifier, so states[IDLE] is the state the machine reports as IDLE.
  std::vector<ScriptedState*> states;
  ChainEnd chainEnd;
  std::unique_ptr<AcquisitionEvtHandler> keys;  // on the machine, chainEnd next
};

}  // namespace

TEST_F(FsmCore, EachAcquisitionKeyActsQueuesOrPassesOnByItsModifiersAndTheState) {
  // Act: the current state has the code before the handler returns. Queued: the window gets it as
  // an event once the loop runs. Command: the window gets a menu command instead. Passed: the key
  // reaches chainEnd.
  enum Expect { Act, Queued, Command, Passed };
  struct Row {
    int key;
    bool ctrl, shift, alt;
    int state;
    Expect expect;
    // Read as a state event, a window event or a command identifier, depending on expect. Passed
    // rows leave it 0, as they are compared by key.
    int code;
    const char* line;  // the handler's log line, or null
  };
  // The rows also fix the precedence of modifiers. Shift wins over Ctrl: Ctrl+Shift+F2 while ARMED
  // is the geophone test, not the forced trigger. Alt beside Shift or Ctrl changes nothing for F2,
  // but Alt+F2 alone is passed on. Escape depends on the state: reject in DATA_PENDING, a window
  // command in NOT_ARMED, cancel in IDLE and ARMED.
  const Row rows[] = {
      {WXK_F12, true, true, true, IDLE, Act, EVENT_TEST_SIGNAL, "EVENT_TEST_SIGNAL"},
      {WXK_F12, true, true, false, IDLE, Passed, 0, nullptr},
      {WXK_F2, false, true, false, IDLE, Act, EVENT_GEOPHONE_TEST, nullptr},
      {WXK_F2, true, true, false, ARMED, Act, EVENT_GEOPHONE_TEST, nullptr},
      {WXK_F2, false, true, true, IDLE, Act, EVENT_GEOPHONE_TEST, nullptr},
      {WXK_F3, false, true, false, NOT_ARMED, Act, EVENT_SAVE_AS, "EVENT_SAVE_AS"},
      {WXK_ESCAPE, false, true, false, DATA_PENDING, Passed, 0, nullptr},
      {'a', false, true, false, IDLE, Passed, 0, nullptr},
      {WXK_F2, true, false, false, ARMED, Act, EVENT_FORCE_TRIG, "EVENT_FORCE_TRIG"},
      {WXK_F2, true, false, true, ARMED, Act, EVENT_FORCE_TRIG, "EVENT_FORCE_TRIG"},
      {WXK_F3, true, false, false, NOT_ARMED, Act, EVENT_FORCE_SAVE, "EVENT_FORCE_SAVE"},
      {WXK_F2, false, false, true, IDLE, Passed, 0, nullptr},
      {WXK_ESCAPE, true, false, false, IDLE, Passed, 0, nullptr},
      {WXK_F2, false, false, false, IDLE, Act, EVENT_USER_ARM, "EVENT_USER_ARM"},
      {WXK_F2, false, false, false, ARMED, Act, EVENT_USER_ARM, "EVENT_USER_ARM"},
      {WXK_F3, false, false, false, NOT_ARMED, Act, EVENT_SAVE, "EVENT_SAVE"},
      {WXK_ESCAPE, false, false, false, DATA_PENDING, Act, EVENT_REJECT, "EVENT_REJECT"},
      {WXK_ESCAPE, false, false, false, NOT_ARMED, Command, ID_CLEAR_TRACES_POPUP, nullptr},
      {WXK_ESCAPE, false, false, false, IDLE, Act, EVENT_CANCEL, "EVENT_CANCEL"},
      {WXK_ESCAPE, false, false, false, ARMED, Act, EVENT_CANCEL, "EVENT_CANCEL"},
      {WXK_BACK, false, false, false, NOT_ARMED, Queued, EVENT_DELETE_SHOT, "EVENT_DELETE_SHOT"},
      {WXK_RETURN, false, false, false, DATA_PENDING, Act, EVENT_ACCEPT, "EVENT_ACCEPT"},
      {WXK_NUMPAD_ENTER, false, false, false, DATA_PENDING, Act, EVENT_ACCEPT, "EVENT_ACCEPT"},
      {WXK_RETURN, false, false, false, IDLE, Passed, 0, nullptr},
      {WXK_F5, false, false, false, IDLE, Passed, 0, nullptr},
  };
  for (const Row& row : rows) {
    const std::string name = "key " + std::to_string(row.key) + (row.ctrl ? " ctrl" : "") +
                             (row.shift ? " shift" : "") + (row.alt ? " alt" : "") + " in state " +
                             std::to_string(row.state);
    GoTo(row.state);
    ScriptedState& state = *states[static_cast<size_t>(row.state)];
    // Several rows share a state, so what earlier rows left behind must go. Clearing comes after
    // the move, which keeps the move's own traces out of the comparison too.
    state.received.clear();
    window.events.clear();
    window.commands.clear();
    chainEnd.passed.clear();
    log.Clear();

    // The key event is built by hand and given straight to the handler, so no window or keyboard
    // focus is involved.
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = row.key;
    key.SetControlDown(row.ctrl);
    key.SetShiftDown(row.shift);
    key.SetAltDown(row.alt);
    keys->ProcessEvent(key);

    // Acted on before the handler returns; queued work waits for the loop.
    EXPECT_EQ(state.received, row.expect == Act ? std::vector<int>{row.code} : std::vector<int>{}) << name;
    // The state was checked before this line on purpose: after pumping, a code that had merely
    // been queued could no longer be told from one acted on at once.
    Pump(20);
    EXPECT_EQ(window.EventIds(), row.expect == Queued ? std::vector<int>{row.code} : std::vector<int>{})
        << name;
    EXPECT_EQ(window.CommandIds(), row.expect == Command ? std::vector<int>{row.code} : std::vector<int>{})
        << name;
    // Checked for every row, so a key that was acted on or queued must also not travel further
    // down the chain.
    EXPECT_EQ(chainEnd.passed, row.expect == Passed ? std::vector<int>{row.key} : std::vector<int>{}) << name;
    EXPECT_EQ(KeyLines(), row.line ? Strings{row.line} : Strings{}) << name;
  }
}

TEST_F(FsmCore, AnAcquisitionEventThroughTheHandlerReachesTheMachine) {
  wxCommandEvent arm = Event(EVENT_ARM);
  EXPECT_TRUE(keys->ProcessEvent(arm));
  EXPECT_EQ(states[IDLE]->received, std::vector<int>{EVENT_ARM});
  EXPECT_TRUE(chainEnd.passed.empty());
  // The handler logs the code with two hexadecimal digits, the machine with four.
  EXPECT_TRUE(log.Contains("EVT_ACQ_COMMAND: 01"));
  EXPECT_TRUE(log.Contains("DoAction: IDLE:0001"));
}

TEST_F(FsmCore, AnEventIsMissedWhileAnotherThreadHoldsTheMachineAndGoesOnDownTheChain) {
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false, release = false;
  // Keeps the other thread inside DoAction until the test sets release. Waiting gives up the
  // mutex, so the test can take it meanwhile. Returning 0 names no next state, and the machine
  // stays in IDLE.
  states[IDLE]->script[EVENT_FORCE_TRIG] = [&](ScriptedState&, wxCommandEvent&) {
    std::unique_lock<std::mutex> lock(mutex);
    inside = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    return 0;
  };
  std::thread other([this] { machine->DoAction(EVENT_FORCE_TRIG); });
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Without this wait the test's own event could reach the machine first and be processed
    // instead of missed.
    changed.wait(lock, [&] { return inside; });
  }
  // A busy machine answers false at once rather than blocking the caller; blocking here would hang
  // the test, since release is set further down.
  EXPECT_FALSE(machine->DoAction(EVENT_USER_ARM));
  wxCommandEvent save = Event(EVENT_SAVE);
  // The machine refuses this one as well, so the handler leaves it unhandled and chainEnd sees it
  // under its identifier, EVENT_SAVE.
  keys->ProcessEvent(save);
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
    changed.notify_all();
  }
  // Joined before the checks because the other thread wrote to the state's list; afterwards it can
  // be read without a lock.
  other.join();

  // Missed events are dropped, not kept for later: neither EVENT_USER_ARM (001B) nor EVENT_SAVE
  // (0008) turns up once the machine is free.
  EXPECT_EQ(states[IDLE]->received, std::vector<int>{EVENT_FORCE_TRIG});
  EXPECT_EQ(chainEnd.passed, std::vector<int>{EVENT_SAVE});
  EXPECT_TRUE(log.Contains("Missed event: IDLE:001B"));
  EXPECT_TRUE(log.Contains("Missed event: IDLE:0008"));
  // Free again: the next event is processed.
  EXPECT_TRUE(machine->DoAction(EVENT_USER_ARM));
  EXPECT_EQ(states[IDLE]->received.back(), EVENT_USER_ARM);
}

TEST_F(FsmCore, UnusedCodesReachNoState) {
  ScriptedState& idle = *states[IDLE];
  // With this fallback a code that slipped through would show twice, in received and as a second
  // entry.
  idle.fallback = IDLE;  // a state that re-enters on anything it gets
  // The machine still answers true and logs the code, e.g. 12 as 000C. The int{} wrappers give all
  // the elements one type, which the braced list needs for its type to be deduced.
  for (const int code : {12, 24, 999, int{EVENT_REFRESH_VIEWS}, int{EVENT_TRACES_STORED}}) {
    EXPECT_TRUE(machine->DoAction(code)) << code;
  }
  EXPECT_TRUE(idle.received.empty());
  // The one entry is the machine's construction.
  EXPECT_EQ(idle.enters, 1);
  EXPECT_TRUE(log.Contains("DoAction: IDLE:000C"));
  EXPECT_TRUE(log.Contains("DoAction: IDLE:0018"));
}

TEST_F(FsmCore, ConstructionEntersTheFirstStateOnceWithoutANewStateLine) {
  EXPECT_EQ(machine->GetStateId(), IDLE);
  EXPECT_STREQ(machine->GetStateName(), "IDLE");
  EXPECT_EQ(states[IDLE]->enters, 1);
  // IDLE is identifier 1, so 2 to 9 are the other states.
  for (int id = 2; id <= 9; ++id) EXPECT_EQ(states[static_cast<size_t>(id)]->enters, 0) << id;
  ASSERT_EQ(status.lines.size(), 1u);
  EXPECT_EQ(status.lines[0].text, "IDLE");
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.rfind("New state", 0), std::string::npos) << line;
}

TEST_F(FsmCore, ANextStateLeavesTheCurrentOneAndItsOwnIdentifierReEntersIt) {
  ScriptedState& idle = *states[IDLE];
  ScriptedState& armed = *states[ARMED];
  // Returning its own identifier is a real transition, with exit and entry, unlike returning
  // nothing to go to.
  idle.script[EVENT_ARM] = [](ScriptedState& s, wxCommandEvent&) { return s.Id(); };
  idle.script[EVENT_USER_ARM] = [](ScriptedState&, wxCommandEvent&) { return static_cast<int>(ARMED); };

  ASSERT_TRUE(machine->DoAction(EVENT_ARM));
  EXPECT_EQ(idle.exits, 1);
  // One entry from construction and one from the re-entry.
  EXPECT_EQ(idle.enters, 2);
  EXPECT_EQ(status.lines.size(), 2u) << "the entry's status line is written again";
  ASSERT_TRUE(machine->DoAction(EVENT_CANCEL));  // no script: stays without leaving
  EXPECT_EQ(idle.exits, 1);
  ASSERT_TRUE(machine->DoAction(EVENT_USER_ARM));
  EXPECT_EQ(idle.exits, 2);
  EXPECT_EQ(armed.enters, 1);
  EXPECT_EQ(machine->GetStateId(), ARMED);
  const Strings lines = log.Lines();
  // Gives the index of a line's first occurrence, or the number of lines when it is absent.
  const auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
  EXPECT_LT(at("DoAction: IDLE:0001"), at("New state: IDLE"));
  EXPECT_LT(at("DoAction: IDLE:001B"), at("New state: ARMED"));
  // An absent line would also count as later than the others, so this shows that "New state:
  // ARMED" was really written.
  EXPECT_LT(at("New state: ARMED"), static_cast<long>(lines.size()));
}

TEST_F(FsmCore, IsStateAboveComparesTheCurrentIdentifier) {
  for (int id = 1; id <= 9; ++id) {
    GoTo(id);
    // The comparison is strict: in state 2 the machine is above 1 but not above 2.
    EXPECT_EQ(machine->IsStateAbove(1), id > 1) << id;
    EXPECT_EQ(machine->IsStateAbove(2), id > 2) << id;
  }
}

TEST_F(FsmCore, AnEventDispatchedByAModalBoxRunsAfterTheActionAndItsTransition) {
  ScriptedState& idle = *states[IDLE];
  ScriptedState& notArmed = *states[NOT_ARMED];
  idle.script[EVENT_DELETE_SHOT] = [](ScriptedState&, wxCommandEvent&) {
    CurrentAcquisitionPrompt().AskYesNo("Delete last shot?", "Confirm?");
    return static_cast<int>(NOT_ARMED);
  };
  prompt.whileOpen = [] { Pump(30); };  // the box's own event loop
  // Only queued here. It is dispatched when the box pumps the loop, while the machine is still
  // inside the delete action on the same thread, so it is deferred rather than missed.
  machine->PostEvent(EVENT_ARM);
  ASSERT_TRUE(machine->DoAction(EVENT_DELETE_SHOT));

  EXPECT_EQ(idle.received, std::vector<int>{EVENT_DELETE_SHOT});
  // The deferred event goes to the state current after the transition, not to IDLE, where it
  // arrived.
  EXPECT_EQ(notArmed.received, std::vector<int>{EVENT_ARM});
  EXPECT_EQ(machine->GetStateId(), NOT_ARMED);
  const Strings lines = log.Lines();
  const Strings expected = {"DoAction: IDLE:0010", "Deferred event: IDLE:0001", "New state: NOT_ARMED",
                            "DoAction: NOT_ARMED:0001"};
  auto from = lines.begin();
  for (const std::string& line : expected) {
    // Each search starts at the previous match, so the lines must come in this order, though
    // others may stand between them.
    from = std::find(from, lines.end(), line);
    EXPECT_NE(from, lines.end()) << "missing or out of order: " << line;
  }
}

TEST_F(FsmCore, ShowErrorColoursTheFieldByCodeAndClearsItAfterTheBox) {
  struct Case {
    StatusCode code;
    const char* status;
    AcqColour background;
    const char* caption;
    PromptIcon icon;
  };
  // The border lies between 0xFFFF, still a warning with four digits in its caption, and 0x10000,
  // the first error with eight. Code 0 counts as a warning.
  const Case cases[] = {
      {0xFFFF, "WARNING!", AcqColour::Gold, "Warning [FFFFh]", PromptIcon::Information},
      {0, "WARNING!", AcqColour::Gold, "Warning [0000h]", PromptIcon::Information},
      {0x10000, "ERROR!", AcqColour::Red, "Error [00010000h]", PromptIcon::Error},
      {ERR_ARM_TIMEOUT, "ERROR!", AcqColour::Red, "Error [80000300h]", PromptIcon::Error},
  };
  // The percent signs show that the text reaches the box and the log as it is and is not taken for
  // a format string.
  const std::string text = "Disk 100% full: %s %d";
  for (const Case& tc : cases) {
    status.lines.clear();
    prompt.boxes.clear();
    log.Clear();
    states[IDLE]->ShowError(tc.code, wxString::FromUTF8(text));
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].caption, tc.caption);
    EXPECT_EQ(prompt.boxes[0].text, text);
    EXPECT_EQ(prompt.boxes[0].icon, tc.icon);
    EXPECT_EQ(prompt.boxes[0].statusWhileOpen, tc.status);
    // The coloured line comes before the box, and an empty grey one after it is closed.
    ASSERT_EQ(status.lines.size(), 2u);
    EXPECT_EQ(status.lines[0].background, ColourOf(tc.background)) << tc.caption;
    EXPECT_EQ(status.lines[0].foreground, ColourOf(AcqColour::Black));
    EXPECT_EQ(status.lines[1].text, "");
    EXPECT_EQ(status.lines[1].background, wxColour(192, 192, 192));
    EXPECT_TRUE(log.Contains(std::string(tc.caption) + ": " + text));
  }
}

TEST_F(FsmCore, ArmingWithBoardsOfflineShowsTheRedLineAndTheBox) {
  State& idle = *states[IDLE];
  EXPECT_TRUE(idle.CheckBoardsOnline());
  EXPECT_TRUE(prompt.boxes.empty());

  // With no status flag set the boards count as offline; the fake's state after a reset counted as
  // online just above.
  fake_kestrane::Configure([](fake_kestrane::Script& s) { s.statusFlags = 0; });
  status.lines.clear();
  EXPECT_FALSE(idle.CheckBoardsOnline());
  ASSERT_EQ(prompt.boxes.size(), 1u);
  EXPECT_EQ(prompt.boxes[0].caption, "Measurement boards are not online");
  EXPECT_EQ(prompt.boxes[0].text,
            "All measurement boards must be available\nwhen arming the instrument.\n\nMore information is "
            "available on the About\npage from the Help menu.");
  EXPECT_EQ(prompt.boxes[0].icon, PromptIcon::Error);
  EXPECT_EQ(prompt.boxes[0].statusWhileOpen, "ERROR: Arm failed!");
  // Unlike ShowError, this check leaves its red line standing after the box.
  EXPECT_EQ(status.Current().background, wxColour(255, 0, 0));

  // Simulated data count as online.
  AcquisitionController::GetInstance()->Simulated = true;
  // The fake's flags are still 0, so the simulated mode alone makes the difference.
  EXPECT_TRUE(idle.CheckBoardsOnline());
}

TEST_F(FsmCore, TheHarnessAnswersSavesAndTheGeophoneTestAsTheWindowProgramDoes) {
  machine->Repaint();
  EXPECT_EQ(window.repaints, 1) << "the window is the machine's repaint target";
  ScriptedState& saving = *states[SAVING];
  ScriptedState& testing = *states[TESTING];
  GoTo(SAVING);
  // Answers are used in the order of the saves: the first succeeds, the second fails with the code
  // that comes back as the event's value.
  window.saveAnswers = {STATUS_OK, ERR_FILE_OPEN};
  machine->PostEvent(wxEVT_MENU, wxID_SAVE, 0);
  machine->PostEvent(wxEVT_MENU, wxID_SAVEAS, 0);
  ASSERT_TRUE(RunUntil([&] { return saving.received.size() == 2; }));
  EXPECT_EQ(saving.received, (std::vector<int>{EVENT_SAVED, EVENT_FAILURE}));
  EXPECT_EQ(window.events.back().value, static_cast<int>(ERR_FILE_OPEN));
  // The failed save adds no file. The one listed is then read by the program's own reader to show
  // that it holds a whole record.
  ASSERT_EQ(window.savedFiles.size(), 1u);
  SeismicRecord reread(nullptr, 0, false);
  wxFileInputStream in(wxString::FromUTF8(window.savedFiles[0]));
  ASSERT_TRUE(in.IsOk());
  SEG2_File reader(&in, nullptr);
  EXPECT_EQ(reader.Read(&reread), STATUS_OK);
  EXPECT_EQ(reread.Traces->GetCount(), static_cast<unsigned>(kTraces));

  // The geophone test: the controller's sequence on a copy of the record, then its two events.
  AcquisitionController::GetInstance()->SetSleepFunction([](int) {});
  GoTo(TESTING);
  machine->PostEvent(wxEVT_MENU, ID_RUN_GEOPHONE_TEST, 0);
  ASSERT_TRUE(RunUntil([&] { return testing.received.size() == 2; }));
  EXPECT_EQ(testing.received, (std::vector<int>{EVENT_GEOPHONE_TEST_DONE, EVENT_CANCEL}));
  EXPECT_EQ(window.ShownRecord()->Traces->Item(0)->StackCount, 1u);

  // With the set-up refused the test ends in a single failure event, without the done event or the
  // cancel after it.
  fake_kestrane::Configure([](fake_kestrane::Script& s) { s.setupAccepted = false; });
  // The wait below counts from zero; the two events of the run before would spoil it.
  testing.received.clear();
  machine->PostEvent(wxEVT_MENU, ID_RUN_GEOPHONE_TEST, 0);
  ASSERT_TRUE(RunUntil([&] { return testing.received.size() == 1; }));
  EXPECT_EQ(testing.received, std::vector<int>{EVENT_FAILURE});
  EXPECT_EQ(window.events.back().value, static_cast<int>(ERR_GEOPHONE_TEST));
}
