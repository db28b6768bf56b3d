// Every handled cell of the acquisition cycle's event x state table, one row each: the machine is
// brought into the state through the real cycle (fake driver, standard rules), the event is acted
// on, and the row says the next state, what was queued (events and commands, in order), the
// status lines with their colours, the driver calls that change the instrument, the rules' hooks
// and the boxes shown. The machine's target only records: nothing queued is acted on.
#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FakeKestrane.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionIds.h"
#include "acquisition/StandardRules.h"
#include "acquisition/support/CycleHarness.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"

using namespace acq_test;
using fake_kestrane::Configure;
using fake_kestrane::Script;
using Strings = std::vector<std::string>;

namespace {

// The machine's target and repaint interface: records, acts on nothing.
class Recorder : public wxEvtHandler, public AcquisitionRepaint {
 public:
  // One thing the machine queued. Arrival order in the vector is part of what a row checks, so
  // events and commands share one list instead of having one each.
  struct Item {
    char kind;  // 'E' an acquisition event, 'C' a menu command
    // The acquisition event's code for 'E', the menu command's id for 'C'. The two number ranges
    // may overlap, which is why kind is compared as well.
    int id;
    int value;
  };
  // Neither Bind names an id, so whatever the machine sends with these two event types is
  // recorded, unexpected codes included. A row therefore fails on a surplus event just as it does
  // on one that does not come.
  Recorder() {
    Bind(EVT_ACQ_COMMAND, [this](wxCommandEvent& e) { items.push_back({'E', e.GetId(), e.GetInt()}); });
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) { items.push_back({'C', e.GetId(), e.GetInt()}); });
  }
  // A repaint is a direct call, not a queued event, so it does not show in items. The two rows
  // that act EVENT_RECORD_CHANGED and expect a repaint read this counter in their check.
  void Repaint() override { ++repaints; }

  // Filled while the harness pumps events. Take() and Run() empty it, so indexes into it hold only
  // until the next of those calls.
  std::vector<Item> items;
  int repaints = 0;
};

// The standard rules, with a save they may refuse and the survey type they may claim.
class TableRules : public StandardRules {
 public:
  using StandardRules::StandardRules;
  // The standard hook is called first, so it still writes its log line when the save is then
  // refused. Rows with a refused save rely on that: they expect "Pre_Save" among the hooks. With
  // the operands swapped, the refusal would cut the call off and Hooks() would come back empty.
  bool Pre_Save() override { return StandardRules::Pre_Save() && !refuseSave; }
  // The survey type is read through this override, so a tweak can switch it after Arrange() has
  // run its shots under the standard type. The common-offset rows all work that way.
  int MeasureMode() const override { return mode; }
  // Set by a tweak and not reset anywhere. Fresh() builds new rules for each row, so a refusal
  // cannot leak into the next one.
  bool refuseSave = false;
  int mode = MEASURE_STANDARD;
};

// Where a row starts; "Data" with one shot stacked (auto stacking), "Empty" without.
enum class Start {
  // The state Fresh() leaves behind; Arrange() has nothing to do for it.
  Idle,
  NotArmed,
  NotArmedTwoShots,
  // The machine is in NOT_ARMED while its record has been emptied behind its back. That is the
  // situation in which EVENT_RECORD_CHANGED has to lead back to IDLE.
  NotArmedEmpty,
  PendingEmpty,
  PendingData,
  ArmedEmpty,
  ArmedData,
  TriggeredEmpty,
  TriggeredData,
  // Sampling is over and EVENT_TRANSFER was queued but not acted on, so no samples of this shot
  // have been fetched yet. Rows that need them call the transferred tweak.
  TransferringEmpty,
  TransferringData,
  Preview,      // DATA_PENDING with the first shot shown
  PreviewData,  // DATA_PENDING with one accepted shot and the second shown
  Saving,
  Testing,
};

// Tells Run() to fetch the value from the recorder. The value of a poll's event says which poll
// sent it, and the machine ignores one that does not match, so a table built beforehand cannot
// contain it.
constexpr int kPoll = INT_MIN;      // the value of the state's own poll's event
// Shares its number with kPoll without conflict: kPoll is looked for in Cell::value, this one in
// Queued::value. It serves the forced trigger, whose event carries a poll's value that the row
// cannot know.
constexpr int kAnyValue = INT_MIN;  // a queued item whose value is not compared

// An expected item, the counterpart of Recorder::Item. Its value defaults to 0 and is compared, so
// leaving it out means "must be 0", not "does not matter".
struct Queued {
  char kind;
  int id;
  int value = 0;
};
Queued E(int code, int value = 0) { return {'E', code, value}; }
Queued C(int id, int value = 0) { return {'C', id, value}; }
// Entering IDLE queues this refresh, so each row that ends by entering IDLE has one for the entry,
// next to those its action queues. "IDLE: simulated data", for example, expects two.
const Queued kRefresh = C(wxID_REFRESH);

struct Line {
  const char* text;
  AcqColour background, foreground;
};
const Line kNoData{"No data", AcqColour::Black, AcqColour::Green};
const Line kData{"Data in memory", AcqColour::Blue, AcqColour::White};
const Line kPending{"<<< Pending ARM ... >>>", AcqColour::Yellow, AcqColour::Black};
const Line kArmed{"<<< ARMED >>>", AcqColour::Green, AcqColour::Black};
// When the instrument refuses a set-up or an arm, this line is expected twice with the state's own
// line between. Going back to IDLE or NOT_ARMED writes the state's line over the error, so the
// error is written again and stands last. With a board offline a box tells the operator instead,
// and the state's line stays.
const Line kArmFailed{"ERROR: Arm failed!", AcqColour::Red, AcqColour::Black};
const Line kTriggered{"<<< TRIGGERED >>>", AcqColour::Yellow, AcqColour::Black};
const Line kTransferring{"Transferring data ...", AcqColour::Yellow, AcqColour::Black};
const Line kAcceptOrReject{"Accept or reject?", AcqColour::YellowGreen, AcqColour::Black};
const Line kSaving{"<<<SAVING>>>", AcqColour::Yellow, AcqColour::Black};
const Line kTesting{"<<< Testing >>>", AcqColour::Yellow, AcqColour::Black};
// Comes with kCleared in the rows: kError, the box, kCleared, and then the line of the state that
// follows. A cancelled save and a failure whose cause was shown already expect neither of the two.
const Line kError{"ERROR!", AcqColour::Red, AcqColour::Black};
const Line kWarning{"WARNING!", AcqColour::Gold, AcqColour::Black};
// An empty text in grey on grey, which is still a line written to the status bar and counts in the
// comparison.
const Line kCleared{"", AcqColour::LightGrey, AcqColour::LightGrey};

// The driver calls that change the instrument (the polls' questions and the set-up's details
// are left out).
const std::set<std::string> kCallNames = {
    "setupSampleAcquisition", "setTrigInputMode", "setArmState",         "setSamplingState", "trig",
    "getDataForAllChannels",  "cancelDataTransfer", "setArmAuxInputMode", "setArmAuxOutputMode"};
// The arguments follow from the setup Fresh() builds. A changed default in AcquisitionSetup or in
// the harness shows up here, not in the rows. The arm itself comes last, after the instrument has
// its sampling and trigger settings.
const Strings kArm = {"setupSampleAcquisition(100, 1000, 0)", "setTrigInputMode(0, 40)", "setArmState(1)"};
// Expected wherever an arm is given up or done with: on cancel, time-out, stop and save, boards
// offline, and at the end of sampling before the transfer. A cancel in TRANSFERRING is different,
// as the boards were disarmed when sampling ended: it makes only the cancelDataTransfer() call.
const Strings kDisarm = {"setArmState(0)", "setSamplingState(0)"};
// An arm the boards kept given up before the operator's arm.
const Strings kDisarmThenArm = {"setArmState(0)", "setSamplingState(0)", "setupSampleAcquisition(100, 1000, 0)",
                                "setTrigInputMode(0, 40)", "setArmState(1)"};
// An arm that failed at the set-up. The trigger input is still set after the refusal, but
// setArmState(1) does not follow, and the disarm leaves the boards in a known state. The same
// calls are expected whether the script refuses the set-up or the instrument is armed already.
const Strings kSetupDisarm = {"setupSampleAcquisition(100, 1000, 0)", "setTrigInputMode(0, 40)", "setArmState(0)",
                              "setSamplingState(0)"};
// Changed settings are sent without setupSampleAcquisition() and without arming. The 0 and null of
// the arm input belong to a setup whose ArmInputMode was left as Fresh() made it.
const Strings kUpdate = {"setArmAuxOutputMode(0)", "setArmAuxInputMode(0, null)", "setTrigInputMode(0, 40)"};

// Caption and text joined by '|', the form Boxes() builds. The line breaks are part of the
// comparison.
const std::string kOffline =
    "Measurement boards are not online|All measurement boards must be available\nwhen arming the "
    "instrument.\n\nMore information is available on the About\npage from the Help menu.";
// Shown when the boards are lost while ARMED, in contrast to kOffline, which answers an F2 that
// could not arm at all.
const std::string kWentAway =
    "Measurement boards are not online|The measurement boards went away while\nthe instrument was armed: "
    "it is no longer armed.\nArm again once all boards are back.\n\nMore information is available on the "
    "About\npage from the Help menu.";
const Line kBoardsOffline{"ERROR: Boards offline!", AcqColour::Red, AcqColour::Black};

// One row of the table. A field left out keeps its default, and for the lists that means "expect
// none", so an unexpected box or driver call fails a row that says nothing about it. The rows use
// designated initializers, which C++ wants in declaration order, so reordering these members
// breaks the table.
struct Cell {
  const char* name;
  Start start;
  // Runs in the arranged state, before Run() clears its records, so whatever a tweak queues, logs
  // or calls on the driver is not held against the row.
  std::function<void()> tweak = nullptr;  // after the start, before the event
  int event = 0;
  int value = 0;
  const char* text = "";  // the event's text (EVENT_SAVED: the name of the file written)
  bool causeShown = false;  // EVENT_FAILURE: the one who failed has shown the cause already
  // The state expected as soon as the action returns, before any queued event is delivered.
  int next = 0;
  std::vector<Queued> queued = {};
  std::vector<Line> status = {};
  Strings calls = {};
  // Post_Init marks leaving IDLE and Pre_Init entering it. A row that lists both in that order and
  // ends in IDLE went out and in again, while a row that ends in IDLE with no hooks never left it.
  Strings hooks = {};  // StandardRules::<hook>()
  Strings boxes = {};  // caption|text
  // Runs last, and only if the counts of queued items and status lines were right, since those two
  // assertions leave Run() early.
  std::function<void()> check = nullptr;
};

// Drives one machine per row through the harness and compares all it did with the row. The fake
// driver, the setup and the log are shared with the harness, so Run() begins with Fresh() and
// clears the records again just before the event under test.
class CycleTable : public CycleHarness {
 protected:
  void SetUp() override {
    fake_kestrane::Reset();
    // Many rows wait for real polls, some of them several times while arranging, so a short
    // interval keeps the whole table quick. The setting is static and outlives this fixture, which
    // is why TearDown() sets it again.
    NotifyThread::SetPollInterval(2);
    CycleHarness::SetUp();
  }
  void TearDown() override {
    CycleHarness::TearDown();
    // Done after the harness is torn down, so that the interval does not change under a cycle that
    // is still there.
    NotifyThread::SetPollInterval(20);
  }

  // A fresh driver, controller, record, setup and machine (IDLE, entered).
  void Fresh() {
    // Comes first because the rules below are given record.get(), a bare pointer that has to
    // belong to this row's record.
    FreshRecord();
    fake_kestrane::Reset();
    // Assigned in place, so its address stays the same while changes made by the previous row's
    // tweak or by Pend() disappear.
    setup = AcquisitionSetup();
    setup.NoOfSamples = kSamples;
    // Long enough that a pending arm does not run out by itself while a row waits. The time-out
    // rows act EVENT_ARM_TIMEOUT themselves.
    setup.VerifyTimeout = 60000;
    layout = CableLayout(kTraces);
    // The rules get the recorder as target and as repaint interface, and pointers to the fixture's
    // setup and layout. Tweaks that write to those members therefore act on the running machine.
    auto made = std::make_unique<TableRules>(&recorder, &setup, &layout, record.get(), &recorder);
    // Taken before the move below, after which made is empty. The pointer does not own the rules.
    tableRules = made.get();
    MakeCycle(std::move(made), &recorder, &recorder);
    // Drops what entering IDLE for the first time has queued, so that arranging starts from an
    // empty list.
    recorder.items.clear();
  }

  // Hands one event to the machine synchronously, as the main window would. With causeShown set,
  // the code argument is not used: the event is built as a failure, so this fits only rows whose
  // event is EVENT_FAILURE.
  void Act(int code, int value = 0, const char* text = "", bool causeShown = false) {
    wxCommandEvent event = causeShown ? MakeFailureShownEvent(value) : MakeAcquisitionEvent(code, value);
    event.SetString(text);
    // DoAction() has to return true for ignored events too, since the "ignores" rows come through
    // here. A failure leaves only Act(), and the caller goes on to its own comparisons.
    ASSERT_TRUE(machine->DoAction(event));
  }
  // The value of the first queued event `code`, waiting for it; everything recorded is dropped.
  int Take(int code) {
    // Stays 0 if the event does not come in time. The test is then marked as failed but runs on
    // with that 0.
    int value = 0;
    const bool seen = RunUntil([&] {
      for (const Recorder::Item& item : recorder.items) {
        if (item.kind == 'E' && item.id == code) {
          value = item.value;
          return true;
        }
      }
      return false;
    });
    EXPECT_TRUE(seen) << "no event " << code;
    // Drops everything, not just the event found. Without this, the next Take() of the same code
    // could find an old event with the value of a poll that has ended.
    recorder.items.clear();
    return value;
  }
  // One shot from IDLE or NOT_ARMED through the cycle: armed by F2, triggered by the poll,
  // sampled, transferred and stacked.
  void Shot() {
    // Zero polls for both: the first poll after the arm reports the trigger, and the first one
    // after that reports the end of sampling.
    Configure([](Script& s) {
      s.trigAfterPolls = 0;
      s.samplingPolls = 0;
    });
    // F2 is used because it arms at once even when the arm input is to be verified, so Shot() does
    // not depend on those two settings.
    Act(EVENT_USER_ARM);
    // Take() runs first, as the argument, and waits for the poll. The value it returns has to go
    // back with the event, or the machine would take it for another poll's trigger and stay ARMED.
    Act(EVENT_TRIGGERED, Take(EVENT_TRIGGERED));
    Act(EVENT_SAMPLING_DONE, Take(EVENT_SAMPLING_DONE));
    // Nothing queued is acted on here, so the transfer the machine asked for and the news that it
    // is done are both played by hand.
    Act(EVENT_TRANSFER);
    // Ends in NOT_ARMED with the shot stacked or, with STACK_PREVIEW set beforehand, in
    // DATA_PENDING with the shot only shown.
    Act(EVENT_TRANSFER_DONE);
    // Stops the script from triggering. A later arm then stays ARMED until a row wants a trigger,
    // which the ArmedData start depends on.
    Configure([](Script& s) { s.trigAfterPolls = -1; });
    recorder.items.clear();
  }
  // Arms and triggers but leaves the sampling running. With samplingPolls at -1 no end of sampling
  // arrives, so the machine rests in TRIGGERED for as long as the row needs.
  void Trigger() {
    Configure([](Script& s) {
      s.trigAfterPolls = 0;
      s.samplingPolls = -1;
    });
    Act(EVENT_USER_ARM);
    Act(EVENT_TRIGGERED, Take(EVENT_TRIGGERED));
    Configure([](Script& s) { s.trigAfterPolls = -1; });
  }
  // Changes the setup for good, so Arrange() takes the shot of PendingData before calling this.
  // Only the automatic EVENT_ARM waits for the arm input, while EVENT_USER_ARM and
  // EVENT_EXTERNAL_ARM arm straight away.
  void Pend() {
    setup.ArmInputMode = SETUP_ARM_TTL_RISING;
    setup.ExternalArmVerify = true;
    Act(EVENT_ARM);
  }

  // Brings the machine into the start state by events alone, so the state's poll, the record and
  // the counters are what the real cycle makes them. The one exception is NotArmedEmpty, where the
  // record is cleared directly.
  void Arrange(Start start) {
    switch (start) {
      case Start::Idle:
        break;
      case Start::NotArmed:
        Shot();
        break;
      case Start::NotArmedTwoShots:
        Shot();
        Shot();
        break;
      case Start::NotArmedEmpty:
        Shot();
        // Called on the record without an event, so the machine does not hear of it and stays in
        // NOT_ARMED.
        record->ClearAll();
        break;
      case Start::PendingEmpty:
        Pend();
        break;
      case Start::PendingData:
        Shot();
        Pend();
        break;
      case Start::ArmedEmpty:
        Act(EVENT_USER_ARM);
        break;
      case Start::ArmedData:
        Shot();
        Act(EVENT_USER_ARM);
        break;
      case Start::TriggeredEmpty:
        Trigger();
        break;
      case Start::TriggeredData:
        Shot();
        Trigger();
        break;
      case Start::TransferringEmpty:
      case Start::TransferringData:
        // The two starts differ only in this earlier shot. It has to come before Trigger(), which
        // leaves the instrument sampling.
        if (start == Start::TransferringData) Shot();
        Trigger();
        // The sampling is already under way with no end scripted, so the count that is left is set
        // to zero and the running poll finds it finished.
        Configure([](Script& s) { s.samplingLeft = 0; });
        Act(EVENT_SAMPLING_DONE, Take(EVENT_SAMPLING_DONE));
        break;
      case Start::Preview:
        // Set before the shot, because the stacking mode is looked at when EVENT_TRANSFER_DONE is
        // acted on. That is what stops Shot() in DATA_PENDING.
        setup.StackingMode = STACK_PREVIEW;
        Shot();
        break;
      case Start::PreviewData:
        setup.StackingMode = STACK_PREVIEW;
        Shot();
        // Accepting leads to NOT_ARMED, from where the second Shot() can arm again. The stack then
        // holds one accepted shot, and the second waits for an answer.
        Act(EVENT_ACCEPT);
        Shot();
        break;
      case Start::Saving:
        Shot();
        // The machine asks the main window to save and waits. As the recorder does not act on that
        // command, no answer comes and the state stays SAVING.
        Act(EVENT_SAVE);
        break;
      case Start::Testing:
        Act(EVENT_GEOPHONE_TEST);
        break;
    }
  }

  // The state each start must have reached; Run() asserts it before going on. Several starts share
  // a state and differ only in what is in memory.
  static int StateOf(Start start) {
    switch (start) {
      case Start::Idle:
        return IDLE;
      case Start::NotArmed:
      case Start::NotArmedTwoShots:
      case Start::NotArmedEmpty:
        return NOT_ARMED;
      case Start::PendingEmpty:
      case Start::PendingData:
        return ARM_PENDING;
      case Start::ArmedEmpty:
      case Start::ArmedData:
        return ARMED;
      case Start::TriggeredEmpty:
      case Start::TriggeredData:
        return TRIGGERED;
      case Start::TransferringEmpty:
      case Start::TransferringData:
        return TRANSFERRING;
      case Start::Preview:
      case Start::PreviewData:
        return DATA_PENDING;
      case Start::Saving:
        return SAVING;
      case Start::Testing:
        return TESTING;
    }
    // Reached only by a value outside the enumeration, as the switch handles each enumerator.
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new start.
    return 0;
  }

  Strings Calls() const {
    Strings calls;
    for (const std::string& call : fake_kestrane::Calls()) {
      // The name is what comes before the first '('. A call logged without a parenthesis is looked
      // up whole, as find() then returns npos and substr() takes the full string. The call is kept
      // with its arguments, and in order.
      if (kCallNames.count(call.substr(0, call.find('(')))) calls.push_back(call);
    }
    return calls;
  }
  Strings Hooks() {
    Strings hooks;
    const std::string prefix = "StandardRules::";
    for (const std::string& line : log.Lines()) {
      // rfind(prefix, 0) == 0 asks whether the line starts with the prefix. Then the prefix and
      // the closing "()" are cut off: "StandardRules::Pre_Arm()" has 24 characters, less 15 and 2
      // leaves the 7 of "Pre_Arm". The hooks' log lines must therefore end in "()", or the name
      // comes out wrong.
      if (line.rfind(prefix, 0) == 0) hooks.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 2));
    }
    return hooks;
  }
  Strings Boxes() const {
    Strings boxes;
    for (const HarnessPrompt::Box& box : prompt.boxes) boxes.push_back(box.caption + "|" + box.text);
    return boxes;
  }

  // Arrange, tweak, clear, act, compare, in that order. The assertions in here leave only this
  // row, so the loop in the test goes on with the next one, and the trace puts the row's name on
  // each failure.
  void Run(const Cell& cell) {
    SCOPED_TRACE(cell.name);
    Fresh();
    Arrange(cell.start);
    // Guards against a start that did not get where it should. Comparing such a row would only
    // produce misleading failures.
    ASSERT_EQ(machine->GetStateId(), StateOf(cell.start)) << "arranging";
    // Comes before Take() below, because it is often the tweak that scripts the poll to report the
    // very event the row waits for.
    if (cell.tweak) cell.tweak();
    int value = cell.value;
    if (value == kPoll) value = Take(cell.event);
    // Gives events still on their way from arranging or from the tweak time to arrive, so that
    // they are dropped below and not counted as the action's.
    Pump(5);
    recorder.items.clear();
    recorder.repaints = 0;
    status.lines.clear();
    prompt.boxes.clear();
    fake_kestrane::ClearCalls();
    // The log is cleared along with the rest, so the hooks and the logged() checks see only what
    // the event under test causes.
    log.Clear();

    Act(cell.event, value, cell.text, cell.causeShown);
    EXPECT_EQ(machine->GetStateId(), cell.next);
    // What the action queued reaches the recorder, a poll's event too, however loaded the machine;
    // then a moment more, in which an event that does not belong would show.
    RunUntil([&] { return recorder.items.size() >= cell.queued.size(); }, 20000);
    // Without this wait, an extra event posted a little later, say by a poll that should have
    // ended, would go unnoticed.
    Pump(30);

    // Must stop the row when the counts differ, since the loop below indexes both lists by the
    // expected count. The status lines further down are guarded the same way.
    ASSERT_EQ(recorder.items.size(), cell.queued.size()) << "queued";
    for (size_t i = 0; i < cell.queued.size(); ++i) {
      const Queued& want = cell.queued[i];
      const Recorder::Item& got = recorder.items[i];
      EXPECT_EQ(got.kind, want.kind) << "queued " << i;
      EXPECT_EQ(got.id, want.id) << "queued " << i;
      // Only the value is let off; kind and id have been compared already.
      if (want.value != kAnyValue) {
        EXPECT_EQ(got.value, want.value) << "queued " << i;
      }
    }
    ASSERT_EQ(status.lines.size(), cell.status.size()) << "status lines";
    for (size_t i = 0; i < cell.status.size(); ++i) {
      EXPECT_EQ(status.lines[i].text, cell.status[i].text) << "status " << i;
      EXPECT_EQ(status.lines[i].background, ColourOf(cell.status[i].background)) << "status " << i;
      EXPECT_EQ(status.lines[i].foreground, ColourOf(cell.status[i].foreground)) << "status " << i;
    }
    EXPECT_EQ(Calls(), cell.calls);
    EXPECT_EQ(Hooks(), cell.hooks);
    EXPECT_EQ(Boxes(), cell.boxes);
    if (cell.check) cell.check();
  }

  // One object for all rows, handed to each row's machine by address. That is why its contents are
  // cleared between rows.
  Recorder recorder;
  // Belongs to the cycle made by the latest Fresh(). Tweaks read it when they run, so they reach
  // the current row's rules although the table was built before any existed.
  TableRules* tableRules = nullptr;
};

}  // namespace

TEST_F(CycleTable, EveryHandledCellOfTheEventByStateTable) {
  // Asks for the controller at each use. A pointer taken here would date from before Fresh() has
  // set up the row's cycle.
  auto c = [] { return AcquisitionController::GetInstance(); };
  // Goes through the fixture's record when called, for the same reason: the record of the moment
  // is not there yet while the table is being built.
  auto trace0 = [this] { return record->Traces->Item(0); };
  // Channel 1 of the fake's shot: sample j = 1000 + j.
  auto holdsShots = [&](uint32_t shots) {
    // The stack count and the samples are checked separately because they can disagree: in a
    // preview the count already includes a shot that the samples show alone.
    EXPECT_EQ(trace0()->StackCount, shots);
    // Stacking adds the shots up without averaging, so sample 7 reads 1007 after one shot and 2014
    // after two.
    EXPECT_DOUBLE_EQ(trace0()->Samples.at(7), shots * 1007.0);
  };
  auto logged = [this](const std::string& line) { EXPECT_TRUE(log.Contains(line)) << line; };
  // Both settings are needed for an automatic arm to wait: the input switched on and its
  // verification asked for. One of the IDLE rows sets the second alone and expects to arm at once.
  auto armedInput = [this] {
    setup.ArmInputMode = SETUP_ARM_TTL_RISING;
    setup.ExternalArmVerify = true;
  };
  // Makes the instrument hold an arm the machine does not know of. F2 gives it up and arms anew,
  // whereas EVENT_EXTERNAL_ARM takes the refusal as a failed arm.
  auto instrumentArmed = [] { Configure([](Script& s) { s.armed = true; }); };
  auto refusedSetup = [] { Configure([](Script& s) { s.setupAccepted = false; }); };
  auto offline = [] { Configure([](Script& s) { s.statusFlags = 0; }); };
  // Moves a TRANSFERRING start on to where the samples are in the transfer buffer. The
  // EVENT_TRANSFER_DONE it queues is dropped by Run(), and the row then acts its own.
  auto transferred = [this] { Act(EVENT_TRANSFER); };
  // Written by a tweak and read by the same row's check, so the lambdas must hold it by reference.
  // Comparing with the number read just before the event keeps the rows independent of how many
  // saves ran earlier.
  int recordNumber = 0;

  // Grouped by the state the event meets. The lambdas in it capture by reference and run only from
  // the loop below, while these locals are still alive.
  const Cell cells[] = {
      // IDLE
      {.name = "IDLE: an automatic arm waits for the verified arm input",
       .start = Start::Idle, .tweak = armedInput, .event = EVENT_ARM, .next = ARM_PENDING,
       .status = {kPending}, .hooks = {"Post_Init"}},
      {.name = "IDLE: an automatic arm with the arm input off arms at once, verify or not",
       .start = Start::Idle,
       .tweak = [&] {
         // ArmInputMode is left alone, so there is no input that could be verified.
         setup.ExternalArmVerify = true;
         setup.NoiseMonitorEnabled = 1;
         // Stands for warnings left from earlier shots. Arming an empty record starts a new one,
         // and the check wants them back at 0.
         record->WarningFlags = 3;
       },
       .event = EVENT_ARM, .next = ARMED, .queued = {C(ID_START_NOISE_MONITOR)}, .status = {kArmed},
       .calls = kArm, .hooks = {"Pre_Arm", "Post_Init"},
       .check = [&] {
         EXPECT_EQ(record->WarningFlags, 0u);
         EXPECT_EQ(c()->ShotCount, 0u);
         logged("Acquisition setup: ok");
         logged("ARM: ok");
       }},
      {.name = "IDLE: a refused set-up fails the arm, and the failure stays on the status line",
       .start = Start::Idle, .tweak = refusedSetup, .event = EVENT_ARM, .next = IDLE, .queued = {kRefresh},
       .status = {kArmFailed, kNoData, kArmFailed}, .calls = kSetupDisarm,
       .hooks = {"Pre_Arm", "Post_Init", "Pre_Init"},
       .check = [&] {
         // The refusal is logged twice, once for the set-up and once for the arm that failed with
         // it.
         logged("Calling Setup() to set up hardware properties failed");
         logged("ARM: failed!");
       }},
      {.name = "IDLE: the external arm input arms at once, also when verified",
       .start = Start::Idle, .tweak = armedInput, .event = EVENT_EXTERNAL_ARM, .next = ARMED,
       .status = {kArmed}, .calls = kArm, .hooks = {"Pre_Arm", "Post_Init"}},
      {.name = "IDLE: an external arm the instrument refuses (armed already)",
       .start = Start::Idle, .tweak = instrumentArmed, .event = EVENT_EXTERNAL_ARM, .next = IDLE,
       .queued = {kRefresh}, .status = {kArmFailed, kNoData, kArmFailed},
       .calls = kSetupDisarm, .hooks = {"Pre_Arm", "Post_Init", "Pre_Init"}},
      {.name = "IDLE: F2 with a board offline", .start = Start::Idle, .tweak = offline, .event = EVENT_USER_ARM,
       .next = IDLE, .queued = {kRefresh}, .status = {kArmFailed, kNoData}, .calls = kDisarm,
       .hooks = {"Post_Init", "Pre_Init"}, .boxes = {kOffline}},
      {.name = "IDLE: F2 gives up an arm the boards kept (the server restarted) and arms",
       .start = Start::Idle, .tweak = instrumentArmed, .event = EVENT_USER_ARM, .next = ARMED,
       .status = {kArmed}, .calls = kDisarmThenArm, .hooks = {"Pre_Arm", "Post_Init"},
       .check = [&] { logged("The boards kept an arm of their own: disarmed first"); }},
      {.name = "IDLE: F2 arms at once, also when verified", .start = Start::Idle, .tweak = armedInput,
       .event = EVENT_USER_ARM, .next = ARMED, .status = {kArmed}, .calls = kArm,
       .hooks = {"Pre_Arm", "Post_Init"}},
      {.name = "IDLE: F3 finds nothing to save and does not ask the rules", .start = Start::Idle,
       .event = EVENT_SAVE, .next = IDLE},
      {.name = "IDLE: a changed record is repainted", .start = Start::Idle, .event = EVENT_RECORD_CHANGED,
       .next = IDLE, .check = [&] { EXPECT_EQ(recorder.repaints, 1); }},
      {.name = "IDLE: geophone test", .start = Start::Idle, .event = EVENT_GEOPHONE_TEST, .next = TESTING,
       .queued = {C(ID_RUN_GEOPHONE_TEST)}, .status = {kTesting}, .hooks = {"Post_Init"}},
      {.name = "IDLE: changed trigger and arm settings are sent", .start = Start::Idle,
       .event = EVENT_SETUP_CHANGED, .next = IDLE, .queued = {kRefresh}, .status = {kNoData}, .calls = kUpdate,
       .hooks = {"Post_Init", "Pre_Init"}},
      {.name = "IDLE: a position is selected by the common-offset rules only", .start = Start::Idle,
       .event = EVENT_SELECT_POSITION, .value = 5, .next = IDLE},
      {.name = "IDLE: simulated data", .start = Start::Idle, .event = EVENT_TEST_SIGNAL, .next = IDLE,
       .queued = {kRefresh, kRefresh}, .status = {{"Running simulated!", AcqColour::Blue, AcqColour::Black}, kNoData},
       .hooks = {"Post_Init", "Pre_Init"},
       .check = [&] {
         EXPECT_TRUE(c()->Simulated);
         logged("Enabling simulated measurings");
       }},
      {.name = "IDLE ignores a cancel", .start = Start::Idle, .event = EVENT_CANCEL, .next = IDLE},

      // NOT_ARMED
      {.name = "NOT_ARMED: F3 asks the main window to save", .start = Start::NotArmed, .event = EVENT_SAVE,
       .next = SAVING, .queued = {C(wxID_SAVE, 0)}, .status = {kSaving}, .hooks = {"Pre_Save"}},
      {.name = "NOT_ARMED: a save the rules refuse", .start = Start::NotArmed,
       .tweak = [&] { tableRules->refuseSave = true; }, .event = EVENT_SAVE, .next = NOT_ARMED,
       .status = {kData}, .hooks = {"Pre_Save"}},
      {.name = "NOT_ARMED: common-offset rules wrote the traces themselves", .start = Start::NotArmed,
       .tweak = [&] { tableRules->mode = MEASURE_COMMON_OFFSET; }, .event = EVENT_SAVE, .next = SAVING,
       .queued = {E(EVENT_SAVED)}, .status = {kSaving}, .hooks = {"Pre_Save"}},
      {.name = "NOT_ARMED: common-offset rules could not write the traces", .start = Start::NotArmed,
       .tweak = [&] {
         // Under common offset, Pre_Save is itself the write. Its refusal is therefore reported as
         // an EVENT_FAILURE with value 0, while the same refusal under the standard type queues
         // nothing.
         tableRules->mode = MEASURE_COMMON_OFFSET;
         tableRules->refuseSave = true;
       },
       .event = EVENT_SAVE, .next = NOT_ARMED, .queued = {E(EVENT_FAILURE, 0)}, .status = {kData},
       .hooks = {"Pre_Save"}},
      {.name = "NOT_ARMED: Ctrl+F3 saves without asking", .start = Start::NotArmed, .event = EVENT_FORCE_SAVE,
       .next = SAVING, .queued = {C(wxID_SAVE, 1)}, .status = {kSaving}},
      {.name = "NOT_ARMED: Ctrl+F3 in common offset is a save by the rules, never over the project file",
       .start = Start::NotArmed, .tweak = [&] { tableRules->mode = MEASURE_COMMON_OFFSET; },
       .event = EVENT_FORCE_SAVE, .next = SAVING, .queued = {E(EVENT_SAVED)}, .status = {kSaving},
       .hooks = {"Pre_Save"}},
      {.name = "NOT_ARMED: Shift+F3", .start = Start::NotArmed, .event = EVENT_SAVE_AS, .next = SAVING,
       .queued = {C(wxID_SAVEAS, 0)}, .status = {kSaving}},
      {.name = "NOT_ARMED: Shift+F3 in common offset stores the shot, then exports the project",
       .start = Start::NotArmed, .tweak = [&] { tableRules->mode = MEASURE_COMMON_OFFSET; },
       .event = EVENT_SAVE_AS, .next = SAVING, .queued = {C(wxID_SAVEAS, 0)}, .status = {kSaving},
       .hooks = {"Pre_Save"}},
      {.name = "NOT_ARMED: Shift+F3 in common offset when the shot could not be stored",
       .start = Start::NotArmed,
       .tweak = [&] {
         // The export must not go ahead without the shot in it, so the refused store leaves no
         // wxID_SAVEAS in the queue, only the failure.
         tableRules->mode = MEASURE_COMMON_OFFSET;
         tableRules->refuseSave = true;
       },
       .event = EVENT_SAVE_AS, .next = NOT_ARMED, .queued = {E(EVENT_FAILURE, 0)}, .status = {kData},
       .hooks = {"Pre_Save"}},
      {.name = "NOT_ARMED: delete last shot answered No", .start = Start::NotArmed, .event = EVENT_DELETE_SHOT,
       .next = NOT_ARMED, .status = {kData}, .boxes = {"Confirm?|Delete last shot?"},
       .check = [&] { holdsShots(1); }},
      {.name = "NOT_ARMED: the second of two shots deleted", .start = Start::NotArmedTwoShots,
       .tweak = [&] { prompt.answers = {true}; }, .event = EVENT_DELETE_SHOT, .next = NOT_ARMED,
       .queued = {kRefresh}, .status = {kData}, .boxes = {"Confirm?|Delete last shot?"},
       .check = [&] {
         // Taking the second shot off again must give exactly the first: sample 7 goes from 2014
         // back to 1007, and the shot count follows.
         holdsShots(1);
         EXPECT_EQ(c()->ShotCount, 1u);
       }},
      {.name = "NOT_ARMED: the only shot deleted", .start = Start::NotArmed,
       .tweak = [&] { prompt.answers = {true}; }, .event = EVENT_DELETE_SHOT, .next = IDLE,
       .queued = {kRefresh, kRefresh}, .status = {kNoData}, .hooks = {"Pre_Init"},
       .boxes = {"Confirm?|Delete last shot?"}, .check = [&] { EXPECT_FALSE(record->Modified); }},
      {.name = "NOT_ARMED: a shot that cannot be deleted any more", .start = Start::NotArmed,
       .tweak = [&] {
         // The operator says Yes, so what keeps the shot is the stack's refusal and not the answer
         // to the box.
         prompt.answers = {true};
         c()->LastShotDeletable = false;
       },
       .event = EVENT_DELETE_SHOT, .next = NOT_ARMED,
       .queued = {E(EVENT_FAILURE, static_cast<int>(ERR_DELETE_SHOT_FAILED))}, .status = {kData},
       .boxes = {"Confirm?|Delete last shot?"},
       .check = [&] {
         logged("DeleteFromStack() failed!");
         // A delete that failed must leave count and samples as they were.
         holdsShots(1);
       }},
      {.name = "NOT_ARMED: the operator's own save (Ctrl+S): saved, the data stay, the next record "
               "takes the next number",
       .start = Start::NotArmed,
       .tweak = [&] { recordNumber = SystemConfig::GetInstance()->RecordNumber; },
       .event = EVENT_SAVED, .text = "DAT_0001.sg2", .next = NOT_ARMED,
       .status = {{"Saved DAT_0001.sg2", AcqColour::Blue, AcqColour::White}},
       .check = [&] {
         // The machine did not start this save, so unlike in SAVING it neither clears the record
         // nor goes to IDLE.
         holdsShots(1);
         EXPECT_FALSE(record->Modified);
         // The record keeps the number it was saved under and only the configuration moves on:
         // with 12 before the event, the record still says 12 and the next one will take 13.
         EXPECT_EQ(record->RecordNumber, recordNumber);
         EXPECT_EQ(SystemConfig::GetInstance()->RecordNumber, recordNumber + 1);
       }},
      {.name = "NOT_ARMED: clear all traces", .start = Start::NotArmed, .event = EVENT_CLEAR_ALL_TRACES,
       .next = NOT_ARMED, .queued = {C(ID_CLEAR_ALL_TRACES)}, .status = {kData}},
      {.name = "NOT_ARMED: clear active traces", .start = Start::NotArmed, .event = EVENT_CLEAR_ACTIVE_TRACES,
       .next = NOT_ARMED, .queued = {C(ID_CLEAR_ACTIVE_TRACES)}, .status = {kData}},
      {.name = "NOT_ARMED: clear current trace", .start = Start::NotArmed, .event = EVENT_CLEAR_CURRENT_TRACE,
       .next = NOT_ARMED, .queued = {C(ID_CLEAR_CURRENT_TRACE)}, .status = {kData}},
      {.name = "NOT_ARMED: the record changed to empty", .start = Start::NotArmedEmpty,
       .event = EVENT_RECORD_CHANGED, .next = IDLE, .queued = {kRefresh}, .status = {kNoData},
       .hooks = {"Pre_Init"}, .check = [&] { EXPECT_FALSE(record->Modified); }},
      {.name = "NOT_ARMED: a changed record with data is repainted", .start = Start::NotArmed,
       .event = EVENT_RECORD_CHANGED, .next = NOT_ARMED, .check = [&] { EXPECT_EQ(recorder.repaints, 1); }},
      {.name = "NOT_ARMED: changed trigger and arm settings are sent", .start = Start::NotArmed,
       .event = EVENT_SETUP_CHANGED, .next = NOT_ARMED, .status = {kData}, .calls = kUpdate},
      {.name = "NOT_ARMED: stop and save with nothing to save", .start = Start::NotArmedEmpty,
       .event = EVENT_STOP_AND_SAVE, .next = NOT_ARMED, .status = {kData}},
      {.name = "NOT_ARMED: stop and save", .start = Start::NotArmed, .event = EVENT_STOP_AND_SAVE,
       .next = NOT_ARMED, .queued = {E(EVENT_FORCE_SAVE)}, .status = {kData}},
      {.name = "NOT_ARMED: F2 with a board offline", .start = Start::NotArmed, .tweak = offline,
       .event = EVENT_USER_ARM, .next = NOT_ARMED, .status = {kArmFailed, kData}, .calls = kDisarm,
       .boxes = {kOffline}},
      {.name = "NOT_ARMED: F2 sends the record's set-up and arms, the stack kept", .start = Start::NotArmed,
       .tweak = armedInput, .event = EVENT_USER_ARM, .next = ARMED, .status = {kArmed}, .calls = kArm,
       .check = [&] {
         // Arming with shots in memory continues the stack. No Pre_Arm is expected here, as that
         // hook belongs to the start of a new record.
         holdsShots(1);
         EXPECT_EQ(c()->ShotCount, 1u);
       }},
      {.name = "NOT_ARMED: F2 gives up an arm the boards kept and arms, the stack kept",
       .start = Start::NotArmed, .tweak = instrumentArmed, .event = EVENT_USER_ARM, .next = ARMED,
       .status = {kArmed}, .calls = kDisarmThenArm, .check = [&] { holdsShots(1); }},
      {.name = "NOT_ARMED: a refused set-up fails the arm", .start = Start::NotArmed, .tweak = refusedSetup,
       .event = EVENT_USER_ARM, .next = NOT_ARMED, .status = {kArmFailed, kData, kArmFailed},
       .calls = kSetupDisarm, .check = [&] { logged("Calling Setup() to set up hardware properties failed"); }},
      {.name = "NOT_ARMED: an automatic arm waits for the verified arm input", .start = Start::NotArmed,
       .tweak = armedInput, .event = EVENT_ARM, .next = ARM_PENDING, .status = {kPending}},
      {.name = "NOT_ARMED: an automatic arm", .start = Start::NotArmed, .event = EVENT_ARM, .next = ARMED,
       .status = {kArmed}, .calls = kArm, .check = [&] { EXPECT_EQ(c()->ShotCount, 1u); }},
      {.name = "NOT_ARMED: an external arm the instrument refuses (armed already)", .start = Start::NotArmed,
       .tweak = instrumentArmed, .event = EVENT_EXTERNAL_ARM, .next = NOT_ARMED,
       .status = {kArmFailed, kData, kArmFailed}, .calls = kSetupDisarm},
      {.name = "NOT_ARMED: simulated data", .start = Start::NotArmed, .event = EVENT_TEST_SIGNAL,
       .next = NOT_ARMED, .queued = {kRefresh}, .status = {kData},
       .check = [&] {
         EXPECT_TRUE(c()->Simulated);
         logged("Generate test data");
       }},
      {.name = "NOT_ARMED: a failed delete", .start = Start::NotArmed, .event = EVENT_FAILURE,
       .value = static_cast<int>(ERR_DELETE_SHOT_FAILED), .next = NOT_ARMED, .status = {kError, kCleared, kData},
       .boxes = {"Error [80000101h]|Delete last shot from stack failed.\n\nReasons:\n  * Last shot has already "
                 "been deleted.\n  * Last shot already overwritten with new data.\n"},
       .check = [&] { logged("Delete last shot from stack failed!"); }},
      {.name = "NOT_ARMED: a failed save it did not start", .start = Start::NotArmed, .event = EVENT_FAILURE,
       .value = static_cast<int>(ERR_OUTPUT_STREAM), .next = NOT_ARMED, .status = {kError, kCleared, kData},
       .boxes = {"Error [00020013h]|Saving data failed."}, .check = [&] { logged("Saving data failure!"); }},
      {.name = "NOT_ARMED: the operator cancelled Save As: no box, the data stay", .start = Start::NotArmed,
       .event = EVENT_FAILURE, .value = static_cast<int>(WARN_SAVE_CANCELLED), .next = NOT_ARMED,
       .status = {kData},
       .check = [&] {
         holdsShots(1);
         // Nothing was written, so the record must still count as unsaved.
         EXPECT_TRUE(record->Modified);
       }},
      {.name = "NOT_ARMED: a failed save whose cause was shown: no second box", .start = Start::NotArmed,
       .event = EVENT_FAILURE, .value = static_cast<int>(ERR_FILE_OPEN), .causeShown = true,
       .next = NOT_ARMED, .status = {kData}, .check = [&] { logged("Saving data failure!"); }},
      {.name = "NOT_ARMED ignores a cancel", .start = Start::NotArmed, .event = EVENT_CANCEL, .next = NOT_ARMED},

      // ARM_PENDING
      {.name = "ARM_PENDING: the arm input with an empty record: a new record", .start = Start::PendingEmpty,
       .event = EVENT_EXTERNAL_ARM, .next = ARMED, .status = {kArmed}, .calls = kArm, .hooks = {"Pre_Arm"}},
      {.name = "ARM_PENDING: the arm input with shots in memory keeps them", .start = Start::PendingData,
       .event = EVENT_EXTERNAL_ARM, .next = ARMED, .status = {kArmed}, .calls = kArm,
       .check = [&] {
         // The external arm looks at the record and not at how the pending arm began: with a shot
         // in memory no Pre_Arm runs, with an empty record it does.
         holdsShots(1);
         EXPECT_EQ(c()->ShotCount, 1u);
       }},
      {.name = "ARM_PENDING: the arm input, the instrument refuses", .start = Start::PendingData,
       .tweak = instrumentArmed, .event = EVENT_EXTERNAL_ARM, .next = NOT_ARMED,
       .status = {kArmFailed, kData, kArmFailed}, .calls = kSetupDisarm},
      {.name = "ARM_PENDING: cancel with an empty record", .start = Start::PendingEmpty, .event = EVENT_CANCEL,
       .next = IDLE, .queued = {kRefresh}, .status = {kNoData}, .calls = kDisarm, .hooks = {"Pre_Init"},
       .check = [&] { logged("Pending arm aborted."); }},
      {.name = "ARM_PENDING: cancel with data", .start = Start::PendingData, .event = EVENT_CANCEL,
       .next = NOT_ARMED, .status = {kData}, .calls = kDisarm},
      {.name = "ARM_PENDING: time-out with data", .start = Start::PendingData, .event = EVENT_ARM_TIMEOUT,
       .next = NOT_ARMED, .status = {kError, kCleared, kData}, .calls = kDisarm,
       .boxes = {"Error [80000300h]|Pending arm timed out!"}, .check = [&] { logged("Pending arm timed out."); }},
      {.name = "ARM_PENDING: time-out with an empty record", .start = Start::PendingEmpty,
       .event = EVENT_ARM_TIMEOUT, .next = IDLE, .queued = {kRefresh}, .status = {kError, kCleared, kNoData},
       .calls = kDisarm, .hooks = {"Pre_Init"}, .boxes = {"Error [80000300h]|Pending arm timed out!"}},
      {.name = "ARM_PENDING: stop and save with an empty record", .start = Start::PendingEmpty,
       .event = EVENT_STOP_AND_SAVE, .next = IDLE, .queued = {kRefresh}, .status = {kNoData}, .calls = kDisarm,
       .hooks = {"Pre_Init"}},
      {.name = "ARM_PENDING: stop and save with data", .start = Start::PendingData, .event = EVENT_STOP_AND_SAVE,
       .next = NOT_ARMED, .queued = {E(EVENT_FORCE_SAVE)}, .status = {kData}, .calls = kDisarm},
      {.name = "ARM_PENDING ignores F3", .start = Start::PendingData, .event = EVENT_SAVE, .next = ARM_PENDING},

      // ARMED
      {.name = "ARMED: cancel with an empty record", .start = Start::ArmedEmpty,
       .tweak = [&] { setup.NoiseMonitorEnabled = 1; }, .event = EVENT_CANCEL, .next = IDLE,
       .queued = {C(ID_STOP_NOISE_MONITOR), kRefresh}, .status = {kNoData}, .calls = kDisarm,
       .hooks = {"Pre_Init"}, .check = [&] { logged("KillThread"); }},
      {.name = "ARMED: cancel with data", .start = Start::ArmedData, .event = EVENT_CANCEL, .next = NOT_ARMED,
       .status = {kData}, .calls = kDisarm, .check = [&] { EXPECT_TRUE(record->Modified); }},
      {.name = "ARMED: cancel after the operator's save: the record stays saved", .start = Start::ArmedData,
       .tweak = [&] { record->Modified = false; }, .event = EVENT_CANCEL, .next = NOT_ARMED,
       .status = {kData}, .calls = kDisarm, .check = [&] { EXPECT_FALSE(record->Modified); }},
      {.name = "ARMED: a forced trigger arrives through the poll", .start = Start::ArmedEmpty,
       .event = EVENT_FORCE_TRIG, .next = ARMED, .queued = {E(EVENT_TRIGGERED, kAnyValue)}, .calls = {"trig()"}},
      {.name = "ARMED: a forced trigger the instrument refuses", .start = Start::ArmedEmpty,
       .tweak = [] { Configure([](Script& s) { s.armed = false; }); }, .event = EVENT_FORCE_TRIG, .next = ARMED,
       .status = {{"ERROR: Trig failed!", AcqColour::Red, AcqColour::Black}}},
      {.name = "ARMED: F3 with an empty record", .start = Start::ArmedEmpty, .event = EVENT_SAVE, .next = IDLE,
       .queued = {kRefresh}, .status = {kNoData}, .calls = kDisarm, .hooks = {"Pre_Init"}},
      {.name = "ARMED: F3 with data saves from NOT_ARMED", .start = Start::ArmedData, .event = EVENT_SAVE,
       .next = NOT_ARMED, .queued = {E(EVENT_SAVE)}, .status = {kData}, .calls = kDisarm},
      {.name = "ARMED: Ctrl+F3 with data", .start = Start::ArmedData, .event = EVENT_FORCE_SAVE, .next = NOT_ARMED,
       .queued = {E(EVENT_FORCE_SAVE)}, .status = {kData}, .calls = kDisarm},
      {.name = "ARMED: Shift+F3 with data", .start = Start::ArmedData, .event = EVENT_SAVE_AS, .next = NOT_ARMED,
       .queued = {E(EVENT_SAVE_AS)}, .status = {kData}, .calls = kDisarm},
      {.name = "ARMED: its poll's trigger; the GPS position goes into the header", .start = Start::ArmedEmpty,
       .tweak = [] {
         // The machine is armed already and its poll is running, so this script makes that same
         // poll report the trigger, and kPoll picks up the matching value.
         Configure([](Script& s) {
           s.gpsAnswers = true;
           // The header writes six decimals, so 47.5 is expected as 47.500000 and the altitude 420
           // as 420.000000m.
           s.latitude = 47.5;
           s.longitude = 8.25;
           s.altitude = 420;
           // Keeps the sampling from ending, or an EVENT_SAMPLING_DONE would arrive in a row that
           // expects nothing queued.
           s.samplingPolls = -1;
           s.trigAfterPolls = 0;
         });
       },
       .event = EVENT_TRIGGERED, .value = kPoll, .next = TRIGGERED, .status = {kTriggered},
       .check = [&] { EXPECT_EQ(record->Header.GpsText, "LAT 47.500000 LONG 8.250000 ALT 420.000000m"); }},
      {.name = "ARMED: a trigger event of another poll is ignored", .start = Start::ArmedEmpty,
       .event = EVENT_TRIGGERED, .value = 0x7777, .next = ARMED},
      {.name = "ARMED: stop and save with an empty record", .start = Start::ArmedEmpty,
       .event = EVENT_STOP_AND_SAVE, .next = IDLE, .queued = {kRefresh}, .status = {kNoData}, .calls = kDisarm,
       .hooks = {"Pre_Init"}},
      {.name = "ARMED: stop and save with data", .start = Start::ArmedData, .event = EVENT_STOP_AND_SAVE,
       .next = NOT_ARMED, .queued = {E(EVENT_FORCE_SAVE)}, .status = {kData}, .calls = kDisarm},
      {.name = "ARMED: simulated data: a simulated shot without disarming", .start = Start::ArmedEmpty,
       .event = EVENT_TEST_SIGNAL, .next = TRANSFERRING, .queued = {E(EVENT_TRANSFER)},
       .status = {{"Generating test data!", AcqColour::Blue, AcqColour::Black}, kTransferring},
       .check = [&] { EXPECT_TRUE(c()->Simulated); }},
      {.name = "ARMED: the boards went away or lost the arm, with an empty record", .start = Start::ArmedEmpty,
       .event = EVENT_BOARDS_OFFLINE, .next = IDLE, .queued = {kRefresh}, .status = {kBoardsOffline, kNoData},
       .calls = kDisarm, .hooks = {"Pre_Init"}, .boxes = {kWentAway}},
      {.name = "ARMED: the boards went away or lost the arm: the stack stays", .start = Start::ArmedData,
       .event = EVENT_BOARDS_OFFLINE, .next = NOT_ARMED, .status = {kBoardsOffline, kData}, .calls = kDisarm,
       .boxes = {kWentAway}, .check = [&] { holdsShots(1); }},
      {.name = "ARMED ignores F2", .start = Start::ArmedEmpty, .event = EVENT_USER_ARM, .next = ARMED},

      // TRIGGERED
      {.name = "TRIGGERED: cancel with an empty record", .start = Start::TriggeredEmpty, .event = EVENT_CANCEL,
       .next = IDLE, .queued = {kRefresh}, .status = {kNoData}, .calls = kDisarm, .hooks = {"Pre_Init"},
       .check = [&] { EXPECT_EQ(record->Header.GpsText, "N/A"); }},
      {.name = "TRIGGERED: cancel with data", .start = Start::TriggeredData, .event = EVENT_CANCEL,
       .next = NOT_ARMED, .status = {kData}, .calls = kDisarm},
      {.name = "TRIGGERED: its poll's end of sampling", .start = Start::TriggeredEmpty,
       .tweak = [] { Configure([](Script& s) { s.samplingLeft = 0; }); }, .event = EVENT_SAMPLING_DONE,
       .value = kPoll, .next = TRANSFERRING, .queued = {E(EVENT_TRANSFER)}, .status = {kTransferring},
       .calls = kDisarm, .check = [&] { logged("Data acquired"); }},
      {.name = "TRIGGERED: an end of sampling of another poll is ignored", .start = Start::TriggeredEmpty,
       .event = EVENT_SAMPLING_DONE, .value = 0x7777, .next = TRIGGERED},
      {.name = "TRIGGERED: stop and save with an empty record", .start = Start::TriggeredEmpty,
       .event = EVENT_STOP_AND_SAVE, .next = IDLE, .queued = {kRefresh}, .status = {kNoData}, .calls = kDisarm,
       .hooks = {"Pre_Init"}},
      {.name = "TRIGGERED: stop and save drops the shot being sampled", .start = Start::TriggeredData,
       .event = EVENT_STOP_AND_SAVE, .next = NOT_ARMED, .queued = {E(EVENT_FORCE_SAVE)}, .status = {kData},
       .calls = kDisarm, .check = [&] { holdsShots(1); }},

      // TRANSFERRING
      {.name = "TRANSFERRING: cancel with an empty record", .start = Start::TransferringEmpty,
       .event = EVENT_CANCEL, .next = IDLE, .queued = {kRefresh}, .status = {kNoData},
       .calls = {"cancelDataTransfer()"}, .hooks = {"Pre_Init"}},
      {.name = "TRANSFERRING: cancel with data", .start = Start::TransferringData, .event = EVENT_CANCEL,
       .next = NOT_ARMED, .status = {kData}, .calls = {"cancelDataTransfer()"}},
      {.name = "TRANSFERRING: the transfer", .start = Start::TransferringEmpty, .event = EVENT_TRANSFER,
       .next = TRANSFERRING, .queued = {E(EVENT_TRANSFER_DONE)}, .status = {kTransferring},
       .calls = {"getDataForAllChannels(96000)"}, .check = [&] { logged("Transfer OK!"); }},
      {.name = "TRANSFERRING: a failed transfer", .start = Start::TransferringEmpty,
       .tweak = [] { Configure([](Script& s) { s.transferFails = true; }); }, .event = EVENT_TRANSFER,
       .next = TRANSFERRING, .queued = {E(EVENT_FAILURE, static_cast<int>(ERR_TRANSFER_FAILED))},
       .status = {kTransferring}, .calls = {"getDataForAllChannels(96000)"},
       .check = [&] { logged("Transfer FAILED!"); }},
      {.name = "TRANSFERRING: automatic stacking; the trigger warnings are kept",
       .start = Start::TransferringEmpty,
       .tweak = [&] {
         transferred();
         // Raised after the transfer, so the row passes only if the flags are read as late as
         // EVENT_TRANSFER_DONE. They are or-ed in because a plain assignment would drop the bits
         // that say the boards are online, as the offline tweak does on purpose.
         Configure([](Script& s) { s.statusFlags |= STATUS_NOISY_TRIG | STATUS_EARLY_TRIG; });
       },
       .event = EVENT_TRANSFER_DONE, .next = NOT_ARMED, .queued = {C(ID_DATA_STACKED), kRefresh, E(EVENT_ARM)},
       .status = {kData}, .hooks = {"Pre_Stack", "Post_Stack"},
       .check = [&] {
         holdsShots(1);
         EXPECT_EQ(c()->ShotCount, 1u);
         // Both trigger warnings together: the record must hold the two flags, not just the last
         // one seen.
         EXPECT_EQ(record->WarningFlags, 3u);
         EXPECT_TRUE(record->Modified);
       }},
      {.name = "TRANSFERRING: fast stacking does not refresh", .start = Start::TransferringEmpty,
       .tweak = [&] {
         transferred();
         // Changed only now because it is the handling of EVENT_TRANSFER_DONE that looks at the
         // mode. The row differs from automatic stacking in the refresh alone, and still arms
         // again.
         setup.StackingMode = STACK_FAST;
       },
       .event = EVENT_TRANSFER_DONE, .next = NOT_ARMED, .queued = {C(ID_DATA_STACKED), E(EVENT_ARM)},
       .status = {kData}, .hooks = {"Pre_Stack", "Post_Stack"}},
      {.name = "TRANSFERRING: single stacking does not arm again", .start = Start::TransferringEmpty,
       .tweak = [&] {
         transferred();
         // The opposite of fast stacking: the refresh stays and the automatic arm goes.
         setup.StackingMode = STACK_SINGLE;
       },
       .event = EVENT_TRANSFER_DONE, .next = NOT_ARMED, .queued = {C(ID_DATA_STACKED), kRefresh},
       .status = {kData}, .hooks = {"Pre_Stack", "Post_Stack"}},
      {.name = "TRANSFERRING: the last of NoOfStacks asks for the save before the next arm",
       .start = Start::TransferringData,
       .tweak = [&] {
         transferred();
         // One shot is stacked and this is the second, so the limit is reached. EVENT_SAVE must be
         // queued ahead of EVENT_ARM: an arm acted on first would start the next shot before the
         // record is saved.
         setup.NoOfStacks = 2;
       },
       .event = EVENT_TRANSFER_DONE, .next = NOT_ARMED,
       .queued = {C(ID_DATA_STACKED), kRefresh, E(EVENT_SAVE), E(EVENT_ARM)}, .status = {kData},
       .hooks = {"Pre_Stack", "Post_Stack"}, .check = [&] { holdsShots(2); }},
      {.name = "TRANSFERRING: preview stacking shows the shot alone", .start = Start::TransferringData,
       .tweak = [&] {
         transferred();
         // Has to wait until the start is arranged. Set earlier, it would have held the first shot
         // in DATA_PENDING as well.
         setup.StackingMode = STACK_PREVIEW;
       },
       .event = EVENT_TRANSFER_DONE, .next = DATA_PENDING, .queued = {C(ID_DATA_STACKED), kRefresh},
       .status = {kAcceptOrReject}, .hooks = {"Pre_Stack"},
       .check = [&] {
         // The previewed shot is not counted until it is accepted, so only the earlier one shows
         // here.
         EXPECT_EQ(c()->ShotCount, 1u);
         EXPECT_EQ(trace0()->StackCount, 2u) << "the stack count goes on";
         EXPECT_DOUBLE_EQ(trace0()->Samples.at(7), 1007.0) << "the new shot alone";
       }},
      {.name = "TRANSFERRING: stop and save with an empty record", .start = Start::TransferringEmpty,
       .event = EVENT_STOP_AND_SAVE, .next = IDLE, .queued = {kRefresh}, .status = {kNoData}, .calls = kDisarm,
       .hooks = {"Pre_Init"}},
      {.name = "TRANSFERRING: stop and save with data", .start = Start::TransferringData,
       .event = EVENT_STOP_AND_SAVE, .next = NOT_ARMED, .queued = {E(EVENT_FORCE_SAVE)}, .status = {kData},
       .calls = kDisarm},
      {.name = "TRANSFERRING: a failure with an empty record", .start = Start::TransferringEmpty,
       .event = EVENT_FAILURE, .value = static_cast<int>(ERR_TRANSFER_FAILED), .next = IDLE, .queued = {kRefresh},
       .status = {kError, kCleared, kNoData}, .hooks = {"Pre_Init"},
       .boxes = {"Error [80000100h]|Data transfer failed!"}, .check = [&] { logged("Data transfer failure!"); }},
      {.name = "TRANSFERRING: a failure with data keeps it", .start = Start::TransferringData,
       .event = EVENT_FAILURE, .value = static_cast<int>(ERR_TRANSFER_FAILED), .next = NOT_ARMED,
       .status = {kError, kCleared, kData}, .boxes = {"Error [80000100h]|Data transfer failed!"},
       .check = [&] { holdsShots(1); }},
      {.name = "TRANSFERRING ignores F2", .start = Start::TransferringEmpty, .event = EVENT_USER_ARM,
       .next = TRANSFERRING},

      // DATA_PENDING
      {.name = "DATA_PENDING: accept", .start = Start::Preview, .event = EVENT_ACCEPT, .next = NOT_ARMED,
       .queued = {kRefresh, C(ID_DATA_STACKED), E(EVENT_ARM)}, .status = {kData}, .hooks = {"Post_Stack"},
       .check = [&] {
         // Accepting counts the shot, and this is the first time ShotCount includes it.
         holdsShots(1);
         EXPECT_EQ(c()->ShotCount, 1u);
       }},
      {.name = "DATA_PENDING: reject the first shot", .start = Start::Preview, .event = EVENT_REJECT, .next = IDLE,
       .queued = {kRefresh, E(EVENT_ARM), kRefresh}, .status = {kNoData}, .hooks = {"Post_Stack", "Pre_Init"},
       .check = [&] { EXPECT_FALSE(c()->LastShotDeletable); }},
      {.name = "DATA_PENDING: reject: the accepted stack, and the shot cannot be deleted",
       .start = Start::PreviewData, .event = EVENT_REJECT, .next = NOT_ARMED, .queued = {kRefresh, E(EVENT_ARM)},
       .status = {kData}, .hooks = {"Post_Stack"},
       .check = [&] {
         // The rejected shot is gone from count and samples alike, leaving the one accepted
         // before.
         holdsShots(1);
         EXPECT_EQ(c()->ShotCount, 1u);
         // The last shot was thrown away already, so a delete now would take an accepted one off
         // the stack.
         EXPECT_FALSE(c()->LastShotDeletable);
       }},
      {.name = "DATA_PENDING: stop and save with no accepted shot", .start = Start::Preview,
       .event = EVENT_STOP_AND_SAVE, .next = IDLE, .queued = {kRefresh, E(EVENT_ARM), kRefresh},
       .status = {kNoData}, .hooks = {"Post_Stack", "Pre_Init"}},
      {.name = "DATA_PENDING: stop and save saves the accepted stack", .start = Start::PreviewData,
       .event = EVENT_STOP_AND_SAVE, .next = NOT_ARMED, .queued = {kRefresh, E(EVENT_FORCE_SAVE), E(EVENT_ARM)},
       .status = {kData}, .hooks = {"Post_Stack"},
       .check = [&] {
         // Stop and save treats the shot still waiting for an answer as rejected, so only the
         // accepted stack goes into the file.
         holdsShots(1);
         EXPECT_FALSE(c()->LastShotDeletable);
       }},
      {.name = "DATA_PENDING ignores F3", .start = Start::Preview, .event = EVENT_SAVE, .next = DATA_PENDING},

      // SAVING
      {.name = "SAVING: saved: a new record with the next number on the moved-up spread", .start = Start::Saving,
       .tweak = [&] {
         recordNumber = SystemConfig::GetInstance()->RecordNumber;
         // Source and receivers both move by 2 along x, so the check can tell that neither move-up
         // was left out.
         layout.SourceMoveup = Location(2, 0, 0);
         layout.ReceiverMoveup = Location(2, 0, 0);
       },
       .event = EVENT_SAVED, .next = IDLE, .queued = {kRefresh, kRefresh}, .status = {kNoData},
       .hooks = {"Post_Save", "Pre_Init"},
       .check = [&] {
         // Here the record itself takes the next number, as it is a new one. If 12 was current
         // before the save, the number is now 13 and the name DAT_0013.
         EXPECT_EQ(record->RecordNumber, recordNumber + 1);
         EXPECT_EQ(record->RecordName, TextCodec::CFormat("DAT_%04d", recordNumber + 1));
         EXPECT_FALSE(record->Modified);
         // The saved data are gone from memory, which is what allows the machine to go to IDLE.
         EXPECT_TRUE(record->Traces->IsClear());
         // Channel 1 stood at x = 0 with its source, so one move-up of 2 puts both at 2.
         EXPECT_EQ(trace0()->SourceLocation.x, 2.0);
         EXPECT_EQ(trace0()->ReceiverLocation.x, 2.0);
       }},
      {.name = "SAVING: saved, the state line names the file over IDLE's", .start = Start::Saving,
       .event = EVENT_SAVED, .text = "DAT_0012.sg2", .next = IDLE, .queued = {kRefresh, kRefresh},
       .status = {kNoData, {"Saved DAT_0012.sg2", AcqColour::Black, AcqColour::Green}},
       .hooks = {"Post_Save", "Pre_Init"}},
      {.name = "SAVING: saved, re-arming automatically", .start = Start::Saving,
       .tweak = [&] { setup.RearmMode = REARM_AUTO; }, .event = EVENT_SAVED, .next = IDLE,
       .queued = {kRefresh, E(EVENT_ARM), kRefresh}, .status = {kNoData}, .hooks = {"Post_Save", "Pre_Init"}},
      {.name = "SAVING: saved by common-offset rules: the record is not cleared here", .start = Start::Saving,
       .tweak = [&] { tableRules->mode = MEASURE_COMMON_OFFSET; }, .event = EVENT_SAVED, .next = IDLE,
       .queued = {kRefresh}, .status = {kNoData}, .hooks = {"Post_Save", "Pre_Init"}},
      {.name = "SAVING: the operator cancelled: no box, the data stay", .start = Start::Saving,
       .event = EVENT_FAILURE, .value = static_cast<int>(WARN_SAVE_CANCELLED), .next = NOT_ARMED,
       .status = {kData},
       .check = [&] {
         holdsShots(1);
         EXPECT_TRUE(record->Modified);
       }},
      {.name = "SAVING: the file could not be opened", .start = Start::Saving, .event = EVENT_FAILURE,
       .value = static_cast<int>(ERR_FILE_OPEN), .next = NOT_ARMED, .status = {kError, kCleared, kData},
       .boxes = {"Error [00020011h]|Saving data failed."}, .check = [&] { logged("Saving data failure!"); }},
      {.name = "SAVING: the main window showed why the file could not be written: no second box",
       .start = Start::Saving, .event = EVENT_FAILURE, .value = static_cast<int>(ERR_FILE_OPEN),
       .causeShown = true, .next = NOT_ARMED, .status = {kData},
       .check = [&] {
         logged("Saving data failure!");
         // A failed save must not cost the operator the shot: it is still in the stack and still
         // marked as unsaved, so another save can be tried.
         holdsShots(1);
         EXPECT_TRUE(record->Modified);
       }},
      {.name = "SAVING ignores an automatic arm", .start = Start::Saving, .event = EVENT_ARM, .next = SAVING},

      // TESTING
      {.name = "TESTING: the test record is saved without asking", .start = Start::Testing,
       .event = EVENT_GEOPHONE_TEST_DONE, .next = TESTING, .queued = {C(wxID_SAVE, 1)},
       .status = {{"Geophone test data", AcqColour::Green, AcqColour::Black}}},
      {.name = "TESTING: the end of the test", .start = Start::Testing, .event = EVENT_CANCEL, .next = IDLE,
       .queued = {C(ID_END_GEOPHONE_TEST), kRefresh}, .status = {kNoData}, .hooks = {"Pre_Init"}},
      {.name = "TESTING: a failed test", .start = Start::Testing, .event = EVENT_FAILURE,
       .value = static_cast<int>(ERR_GEOPHONE_TEST), .next = IDLE, .queued = {C(ID_END_GEOPHONE_TEST), kRefresh},
       .status = {kError, kCleared, kNoData}, .hooks = {"Pre_Init"},
       .boxes = {"Error [80000400h]|The geophone test failed"}},
      {.name = "TESTING: another failure", .start = Start::Testing, .event = EVENT_FAILURE,
       .value = static_cast<int>(ERR_OBJECT_MISSING), .next = IDLE, .queued = {C(ID_END_GEOPHONE_TEST), kRefresh},
       .status = {kError, kCleared, kNoData}, .hooks = {"Pre_Init"}, .boxes = {"Error [00010001h]|Operation failed."}},
      {.name = "TESTING ignores F2", .start = Start::Testing, .event = EVENT_USER_ARM, .next = TESTING},
  };
  // Each row builds its own driver, record and machine, so rows can be added, removed or moved
  // without affecting the others.
  for (const Cell& cell : cells) Run(cell);
}
