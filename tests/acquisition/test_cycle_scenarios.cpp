// The acquisition cycle as the operator runs it, without a display: the harness's window answers
// saves and runs the geophone test, the fake driver triggers and samples, the keys go through the
// key handler. Each shot of the fake carries its own number in its samples, so a saved or shown
// record tells exactly which shots were stacked into it.
#include <wx/defs.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "FakeKestrane.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionEvtHandler.h"
#include "acquisition/AcquisitionIds.h"
#include "acquisition/support/CycleHarness.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"

using namespace acq_test;
using fake_kestrane::Configure;
using fake_kestrane::Script;
using Strings = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

namespace {

// Sample j of channel c (from 0) in shot `shot` (from 1).
double ShotSample(int shot, int c, int j) { return shot * 100000.0 + (c + 1) * 100.0 + j % 50; }

// Bit values, so modifiers combine with |. kCtrl | kShift | kAlt gives 7, which is why Press takes
// a plain int and tests each bit by itself.
enum Mods { kNone = 0, kCtrl = 1, kShift = 2, kAlt = 4 };

// Joins the fake driver, the harness's cycle and the key handler. The count in transfers is the
// thread through the tests: it numbers the shots, Reach waits on it, and ExpectShots recomputes
// the samples from the same numbers.
class CycleScenario : public CycleHarness {
 protected:
  // The order matters: the fake is reset before the harness starts using it, and the numbering
  // sampler goes in last, so the reset cannot wipe it. The short poll interval keeps the many
  // waits of these tests brief.
  void SetUp() override {
    fake_kestrane::Reset();
    NotifyThread::SetPollInterval(2);
    CycleHarness::SetUp();
    NumberShots();
  }
  // The key handler holds a bare pointer to the machine, so it goes before the harness takes the
  // machine down. The poll interval is a static setting that outlives the fixture, hence it is set
  // again here.
  void TearDown() override {
    keys.reset();
    CycleHarness::TearDown();
    NotifyThread::SetPollInterval(20);
  }

  // The fake's shots carry their numbers; a stop and save is queued during transfer
  // `stopAtTransfer`.
  void NumberShots() {
    // Channel 0, sample 0 marks the start of a transfer and raises the count; the other samples of
    // that transfer then use the same number. Shot 2 gives 2 * 100000 + 1 * 100 + 7 = 200107 at
    // channel 0, sample 7. This relies on a transfer asking for its first sample first, and once.
    Configure([this](Script& s) {
      s.sample = [this](int c, int j) {
        if (c == 0 && j == 0) {
          const int shot = ++transfers;
          // Shots count from 1, so the value 0 matches none and means no stop. The event is posted
          // rather than run, so it waits in the queue while the transfer goes on.
          if (shot == stopAtTransfer) machine->PostEvent(EVENT_STOP_AND_SAVE);
        }
        return static_cast<int>(ShotSample(transfers, c, j));
      };
    });
  }

  // The acquisition window opened (start-up calls included) with the key handler on it.
  void Open() {
    // The old handler points at the machine of an earlier opening, so it is dropped before
    // OpenWindow. Tests that loop over cases come through here more than once.
    keys.reset();
    OpenWindow();
    keys = std::make_unique<AcquisitionEvtHandler>(machine.get());
    // Drops the driver calls made while opening, so a test that looks at the calls sees what its
    // own keys caused.
    fake_kestrane::ClearCalls();
  }
  // ProcessEvent runs the handler before it returns, so a state change made directly by a key can
  // be checked on the next line without pumping. Whatever the key posts still needs Pump or
  // RunUntil.
  void Press(int key, int mods = kNone) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = key;
    event.SetControlDown((mods & kCtrl) != 0);
    event.SetShiftDown((mods & kShift) != 0);
    event.SetAltDown((mods & kAlt) != 0);
    keys->ProcessEvent(event);
  }
  // With 0 polls an arm triggers at once; with -1 it stays armed with no shot coming. Tests switch
  // this in the middle of a cycle, before the key whose arm should behave differently.
  static void TriggerEveryArm(bool on) {
    Configure([on](Script& s) {
      s.trigAfterPolls = on ? 0 : -1;
      s.samplingPolls = 0;
    });
  }
  // The machine in `state` with `shots` transfers done, and nothing queued left.
  bool Reach(int state, int shots, int timeoutMs = 60000) {
    // Both conditions must hold at the same moment: the state alone could be the one left from the
    // shot before, and the count rises at the start of a transfer, before its data are stacked.
    const bool reached =
        RunUntil([&] { return transfers.load() == shots && machine->GetStateId() == state; }, timeoutMs);
    // Events still queued get their turn here. If one of them moves the machine on, the second
    // look at the state makes the result false, so a state merely passed through does not count as
    // reached.
    Pump(20);
    return reached && machine->GetStateId() == state;
  }
  // Every trace holds exactly the sum of `shots`, stacked that many times.
  static void ExpectShots(const SeismicRecord& r, const std::vector<int>& shots) {
    // A failed ASSERT in this helper leaves the helper only; the calling test goes on, already
    // marked as failed.
    ASSERT_EQ(r.Traces->GetCount(), static_cast<unsigned>(kTraces));
    for (unsigned i = 0; i < r.Traces->GetCount(); ++i) {
      const Trace& trace = *r.Traces->Item(i);
      EXPECT_EQ(trace.StackCount, shots.size()) << "trace " << i;
      ASSERT_EQ(trace.Samples.size(), static_cast<size_t>(kSamples));
      // The first sample, one near the start and the last. For shots 1 and 3, trace 0 must hold
      // 100107 + 300107 = 400214 at sample 7.
      for (const int j : {0, 7, kSamples - 1}) {
        double sum = 0;
        for (const int shot : shots) sum += ShotSample(shot, static_cast<int>(i), j);
        // Exact comparison of doubles is right here: samples are whole numbers and their sums stay
        // far below the range where a double loses whole numbers.
        EXPECT_EQ(trace.Samples[static_cast<size_t>(j)], sum) << "trace " << i << " sample " << j;
      }
    }
  }
  // Pads the number to four digits: 7 becomes DAT_0007.
  static std::string RecordName(int number) { return TextCodec::CFormat("DAT_%04d", number).utf8_string(); }
  static bool Armed() { return fake_kestrane::Current().armed; }
  // A call that was not made gives calls.size(), which is greater than the index of any call
  // found. An order check with "less than" therefore also needs the later call to be checked
  // against the size.
  static size_t IndexOf(const Strings& calls, const std::string& call) {
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
  }
  // Joins caption and text of each box in the order shown, so one comparison covers the number of
  // boxes, their order and their wording.
  Strings Boxes() const {
    Strings boxes;
    for (const HarnessPrompt::Box& box : prompt.boxes) boxes.push_back(box.caption + "|" + box.text);
    return boxes;
  }
  // False means that no callback is installed. After the join the callback has returned, but an
  // event it posted is handled only when the test's loop runs again.
  bool ExternalArm() {
    const ExtArmCallback callback = fake_kestrane::Current().armCallback;
    if (!callback) return false;
    std::thread([callback] { callback(1); }).join();  // the driver library's polling thread
    return true;
  }

  // Atomic because a transfer may count it up on one thread while a wait on another reads it. A
  // test that loops over cases sets it to 0 so that each case starts with shot 1.
  std::atomic<int> transfers{0};
  std::atomic<int> stopAtTransfer{0};  // a stop and save queued during that transfer
  std::unique_ptr<AcquisitionEvtHandler> keys;
};

}  // namespace

// One key press must give the whole record: the operator arms once, the three further arms come by
// themselves, and the fourth stack leads to the save. The window's list of events then shows that
// the save was asked for before the arm.
TEST_F(CycleScenario, FourAutomaticStacksAreSavedBeforeTheNextArmAndANewRecordFollows) {
  setup.NoOfStacks = 4;
  TriggerEveryArm(true);
  Open();
  // Read once the window is open and before the save, because saving moves the number on: the file
  // must carry this one, the waiting record the next.
  const int number = SystemConfig::GetInstance()->RecordNumber;
  EXPECT_EQ(record->RecordName, RecordName(number));

  Press(WXK_F2);
  ASSERT_TRUE(RunUntil([&] { return window.savedFiles.size() == 1 && machine->GetStateId() == IDLE; }, 60000));
  // Time for a surplus arm to show itself. Since each arm triggers at once, a fifth shot would
  // appear in the count below.
  Pump(50);
  EXPECT_EQ(transfers.load(), 4);
  // The fourth shot asked for the save before its arm; the arm reached SAVING, which ignored it.
  const std::vector<int> ids = window.EventIds();
  const auto save = std::find(ids.begin(), ids.end(), int{EVENT_SAVE});
  ASSERT_NE(save, ids.end());
  EXPECT_EQ(std::count(ids.begin(), ids.end(), int{EVENT_SAVE}), 1);
  ASSERT_NE(save + 1, ids.end());
  EXPECT_EQ(*(save + 1), EVENT_ARM);
  EXPECT_TRUE(log.Contains("DoAction: SAVING:0001"));

  ASSERT_NE(window.savedFiles[0].find(RecordName(number) + ".sg2"), std::string::npos) << window.savedFiles[0];
  const auto saved = ReadBack(window.savedFiles[0]);
  ASSERT_TRUE(saved);
  ExpectShots(*saved, {1, 2, 3, 4});
  EXPECT_EQ(machine->GetStateId(), IDLE);
  EXPECT_EQ(record->RecordName, RecordName(number + 1));
  EXPECT_TRUE(record->Traces->IsClear());
  EXPECT_FALSE(Armed());
}

// The fast case takes three shots from one press; the single case takes one shot a press and is
// saved by hand. Both run through the same checks, with the expected counts chosen by mode.
TEST_F(CycleScenario, FastStackingRunsWithoutRefreshesAndSingleStackingWaitsForTheOperator) {
  struct Case {
    int mode, stacks;
    int presses;  // F2 presses, one per shot; the operator saves with F3 when NoOfStacks is 0
  };
  for (const Case tc : {Case{STACK_FAST, 3, 1}, Case{STACK_SINGLE, 0, 2}}) {
    SCOPED_TRACE(tc.mode);
    // The window, the counter and the lists outlive a pass of the loop. Without clearing them the
    // second case would find the first one's file and start with shot 4.
    FreshRecord();
    transfers = 0;
    window.events.clear();
    window.commands.clear();
    window.savedFiles.clear();
    setup.StackingMode = tc.mode;
    setup.NoOfStacks = tc.stacks;
    TriggerEveryArm(true);
    Open();
    for (int shot = 1; shot <= tc.presses; ++shot) {
      Press(WXK_F2);
      if (tc.mode == STACK_SINGLE) {
        ASSERT_TRUE(Reach(NOT_ARMED, shot));
        // Reach has already seen NOT_ARMED; this further wait would let a late automatic arm
        // change the state.
        Pump(30);
        EXPECT_EQ(machine->GetStateId(), NOT_ARMED) << "no arm of its own";
        EXPECT_FALSE(Armed());
      }
    }
    if (tc.stacks == 0) Press(WXK_F3);
    ASSERT_TRUE(RunUntil([&] { return window.savedFiles.size() == 1 && machine->GetStateId() == IDLE; }, 60000));
    const auto saved = ReadBack(window.savedFiles[0]);
    ASSERT_TRUE(saved);
    ExpectShots(*saved, tc.mode == STACK_FAST ? std::vector<int>{1, 2, 3} : std::vector<int>{1, 2});

    const std::vector<int> commands = window.CommandIds();
    const auto firstStacked = std::find(commands.begin(), commands.end(), int{ID_DATA_STACKED});
    const auto saveCommand = std::find(commands.begin(), commands.end(), int{wxID_SAVE});
    // The range from the first stacked shot to the save is counted next, so its ends must be in
    // order. Starting there leaves out refreshes made while the window opened.
    ASSERT_LT(firstStacked, saveCommand);
    EXPECT_EQ(std::count(firstStacked, saveCommand, int{wxID_REFRESH}), tc.mode == STACK_FAST ? 0 : tc.presses);
    const std::vector<int> events = window.EventIds();
    // Fast stacking posts one arm per shot, the last shot included, hence 3. The operator's F2
    // does not appear as this event, so single stacking gives 0.
    EXPECT_EQ(std::count(events.begin(), events.end(), int{EVENT_ARM}), tc.mode == STACK_FAST ? 3 : 0);
  }
}

// Three shots, the second rejected: the stack must go from {1} to {1, 3}, with the display showing
// the pending shot alone in between.
TEST_F(CycleScenario, PreviewShowsEachShotAloneAndARejectedShotLeavesTheAcceptedStack) {
  setup.StackingMode = STACK_PREVIEW;
  TriggerEveryArm(true);
  Open();
  Press(WXK_F2);
  ASSERT_TRUE(Reach(DATA_PENDING, 1));
  ExpectShots(*record, {1});
  Press(WXK_RETURN);  // accept; leaving arms, and the next shot comes at once
  ASSERT_TRUE(Reach(DATA_PENDING, 2));
  for (unsigned i = 0; i < kTraces; ++i) {
    EXPECT_EQ(record->Traces->Item(i)->Samples[7], ShotSample(2, static_cast<int>(i), 7)) << "shown alone";
    // The count already includes the pending shot although the samples show it alone: 2 here, and
    // back to 1 after the rejection.
    EXPECT_EQ(record->Traces->Item(i)->StackCount, 2u);
  }
  // Noted while a shot is pending, because the rejection releases the buffer. It is compared later
  // with the buffer made for the next shot.
  const uint32_t shotBytes = AcquisitionController::GetInstance()->RawBufferSize;
  Press(WXK_ESCAPE);  // reject
  // The key rejects at once, but the arm that follows is still queued, so NOT_ARMED and the
  // restored stack can be checked before shot 3 comes.
  EXPECT_EQ(machine->GetStateId(), NOT_ARMED);
  ExpectShots(*record, {1});
  EXPECT_EQ(AcquisitionController::GetInstance()->RawBuffer, nullptr) << "the answer gives back what it kept";
  ASSERT_TRUE(Reach(DATA_PENDING, 3));
  // Switched off before the shot is accepted: the arm that follows would otherwise bring a fourth
  // shot, and ARMED could not be observed.
  TriggerEveryArm(false);
  Press(WXK_NUMPAD_ENTER);
  ASSERT_TRUE(Reach(ARMED, 3));
  ExpectShots(*record, {1, 3});
  EXPECT_EQ(AcquisitionController::GetInstance()->ShotCount, 2u);
  // Armed again: the next shot's buffer is made while the instrument waits, of the shot's size,
  // holding no stack any more.
  const AcquisitionController* c = AcquisitionController::GetInstance();
  ASSERT_NE(c->RawBuffer, nullptr);
  EXPECT_EQ(c->RawBufferSize, shotBytes);
  // The size is in bytes and the elements are four bytes wide, so the division by 4 gives their
  // number. All of them must be zero.
  EXPECT_EQ(std::count(c->RawBuffer, c->RawBuffer + c->RawBufferSize / 4, 0), std::ptrdiff_t{c->RawBufferSize / 4});
  Press(WXK_ESCAPE);
  EXPECT_EQ(machine->GetStateId(), NOT_ARMED);
  EXPECT_FALSE(Armed());
}

// The first shot comes from the operator's key; the automatic arm after it stops in ARM_PENDING
// until the external input confirms it. With two stacks wanted, the second shot also brings the
// save.
TEST_F(CycleScenario, TwoShotsThroughAVerifiedExternalArmStackIntoOneRecord) {
  setup.NoOfStacks = 2;
  setup.ArmInputMode = SETUP_ARM_TTL_RISING;
  setup.ExternalArmVerify = true;
  setup.VerifyTimeout = 1000;
  TriggerEveryArm(true);
  Open();
  Press(WXK_F2);  // the operator's arm never waits
  ASSERT_TRUE(Reach(ARM_PENDING, 1));
  ASSERT_TRUE(ExternalArm());
  ASSERT_TRUE(RunUntil([&] { return window.savedFiles.size() == 1 && machine->GetStateId() == IDLE; }, 60000));
  const auto saved = ReadBack(window.savedFiles[0]);
  ASSERT_TRUE(saved);
  ExpectShots(*saved, {1, 2});
  Pump(1200);  // past the time-out: the timer stopped when the arm input came
  // The text after << is evaluated only when the check fails, and then there is at least one box,
  // so taking the first element is valid.
  EXPECT_TRUE(prompt.boxes.empty()) << Boxes()[0];
  EXPECT_FALSE(log.Contains("Pending timeout."));
}

// Nobody confirms the arm here, so the time-out must show one error box, leave the instrument
// disarmed and keep shot 1.
TEST_F(CycleScenario, APendingArmTimesOutAfterAtLeastTheShortestTimeAndKeepsTheData) {
  setup.ArmInputMode = SETUP_ARM_TTL_FALLING;
  setup.ExternalArmVerify = true;
  setup.VerifyTimeout = 0;  // the shortest time-out, not none
  TriggerEveryArm(true);
  Open();
  // Taken before the key: the time-out cannot start earlier, however late the test sees the
  // pending state on a loaded machine.
  const auto pending = Clock::now();
  Press(WXK_F2);
  ASSERT_TRUE(RunUntil([&] { return machine->GetStateId() == ARM_PENDING; }, 60000));
  ASSERT_TRUE(RunUntil([&] { return !prompt.boxes.empty(); }, 60000));
  // Only a lower bound is checked. An upper one would depend on how loaded the machine is.
  EXPECT_GE(Clock::now() - pending, std::chrono::milliseconds(80));
  EXPECT_EQ(Boxes(), Strings{"Error [80000300h]|Pending arm timed out!"});
  ASSERT_TRUE(Reach(NOT_ARMED, 1));
  ExpectShots(*record, {1});
  EXPECT_FALSE(Armed());
  // Long enough for a timer that was still running to bring a second box.
  Pump(300);
  EXPECT_EQ(prompt.boxes.size(), 1u);
}

// Each case brings the machine to one state with shot 1 accepted, then a stop and save arrives. In
// every case the file must hold shot 1 alone and the machine must stay disarmed until the operator
// arms again.
TEST_F(CycleScenario, StopAndSaveFromEveryStateWithDataEndsSavedAndDisarmed) {
  struct Case {
    const char* name;
    // The state in which the loop posts the stop. IDLE serves as the mark that reach has arranged
    // the stop itself, through stopAtTransfer.
    int state;
    std::function<void()> reach;
  };
  // Single stacking rests in NOT_ARMED after its shot, a steady point from which the other cases
  // go on.
  const auto oneShot = [&] {
    setup.StackingMode = STACK_SINGLE;
    TriggerEveryArm(true);
    Open();
    Press(WXK_F2);
    ASSERT_TRUE(Reach(NOT_ARMED, 1));
  };
  // Triggering is switched off before the second arm, so the machine stays ARMED and no second
  // shot reaches the record.
  const auto armAgain = [&] {
    oneShot();
    setup.StackingMode = STACK_AUTO;
    TriggerEveryArm(false);
    Press(WXK_F2);
  };
  const Case cases[] = {
      {"NOT_ARMED", NOT_ARMED, oneShot},
      {"ARM_PENDING", ARM_PENDING,
       [&] {
         setup.ArmInputMode = SETUP_ARM_TTL_RISING;
         setup.ExternalArmVerify = true;
         // A minute, so that the pending arm does not time out before the stop arrives.
         setup.VerifyTimeout = 60000;
         TriggerEveryArm(true);
         Open();
         Press(WXK_F2);
       }},
      {"ARMED", ARMED, armAgain},
      {"TRIGGERED", TRIGGERED,
       [&] {
         armAgain();
         // The trigger comes at once but sampling does not end, which holds the machine in
         // TRIGGERED.
         Configure([](Script& s) {
           s.samplingPolls = -1;
           s.trigAfterPolls = 0;
         });
       }},
      {"TRANSFERRING", IDLE,  // queued while the second shot is fetched
       [&] {
         oneShot();
         // Set after shot 1, so the stop is queued during the second fetch. That shot must not
         // reach the saved record.
         stopAtTransfer = 2;
         Press(WXK_F2);
       }},
      {"DATA_PENDING", DATA_PENDING,
       [&] {
         setup.StackingMode = STACK_PREVIEW;
         TriggerEveryArm(true);
         Open();
         Press(WXK_F2);
         ASSERT_TRUE(Reach(DATA_PENDING, 1));
         Press(WXK_RETURN);  // the second shot is shown, not accepted
       }},
      {"SAVING", SAVING,
       [&] {
         oneShot();
         // Run directly rather than posted, so the machine has entered SAVING when the stop is
         // queued. One file, not two, must come of it.
         ASSERT_TRUE(machine->DoAction(EVENT_SAVE));
       }},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    FreshRecord();
    // Puts back what an earlier case changed, such as the arm input and the stacking mode. The
    // sample count and the rearm mode must then be set again, since the checks and the automatic
    // arms depend on them.
    setup = AcquisitionSetup();
    setup.NoOfSamples = kSamples;
    setup.RearmMode = REARM_AUTO;
    transfers = 0;
    stopAtTransfer = 0;
    window.savedFiles.clear();
    fake_kestrane::Reset();
    // Must follow the reset of the fake, as in SetUp.
    NumberShots();
    log.Clear();
    tc.reach();
    if (tc.state != IDLE) {
      ASSERT_TRUE(RunUntil([&] { return machine->GetStateId() == tc.state; }, 60000));
      machine->PostEvent(EVENT_STOP_AND_SAVE);  // as the main window's power-off countdown
    }
    ASSERT_TRUE(RunUntil([&] { return window.savedFiles.size() == 1 && machine->GetStateId() == IDLE; }, 60000));
    Pump(100);
    EXPECT_EQ(machine->GetStateId(), IDLE);
    EXPECT_FALSE(Armed());
    EXPECT_EQ(window.savedFiles.size(), 1u);
    EXPECT_TRUE(log.Contains("Automatic arm dropped after stop and save"));
    const auto saved = ReadBack(window.savedFiles[0]);
    ASSERT_TRUE(saved);
    ExpectShots(*saved, {1});
    // The external arm input is held as well, until the operator arms.
    const size_t dropped = log.Count("Automatic arm dropped after stop and save");
    fake_kestrane::ClearCalls();
    machine->PostEvent(EVENT_EXTERNAL_ARM);
    Pump(100);
    EXPECT_EQ(machine->GetStateId(), IDLE);
    EXPECT_FALSE(Armed());
    EXPECT_TRUE(fake_kestrane::CallsNamed("setArmState").empty());
    EXPECT_EQ(log.Count("Automatic arm dropped after stop and save"), dropped + 1);
  }
  // The operator's arm ends the stop: automatic arms work again, shot after shot.
  setup.StackingMode = STACK_AUTO;
  TriggerEveryArm(true);
  // Two more shots are needed as proof: the first comes from the operator's key, the second can
  // only come from an automatic arm.
  const int before = transfers.load();
  Press(WXK_F2);
  EXPECT_TRUE(RunUntil([&] { return transfers.load() >= before + 2; }, 60000));
  // Ends the run of shots, which would otherwise go on while the fixture is taken down.
  TriggerEveryArm(false);
}

// The noise monitor leaves the driver with other settings than the record's. The next arm must
// send the record's own set-up again, or the second shot would not fit the stack.
TEST_F(CycleScenario, AnArmAfterTheNoiseMonitorsSetupSendsTheRecordsSetupFirst) {
  setup.StackingMode = STACK_SINGLE;
  TriggerEveryArm(true);
  Open();
  Press(WXK_F2);
  ASSERT_TRUE(Reach(NOT_ARMED, 1));
  // The setup dialog's noise monitor samples 20 us, 512 samples.
  AcquisitionController::GetInstance()->SetupSampleAcquisition(20, 512, 0, 0, 0, 1);
  fake_kestrane::ClearCalls();
  Press(WXK_F2);
  ASSERT_TRUE(Reach(NOT_ARMED, 2));
  const Strings calls = fake_kestrane::Calls();
  EXPECT_LT(IndexOf(calls, "setupSampleAcquisition(100, 1000, 0)"), IndexOf(calls, "setArmState(1)"));
  // Shows that the arm was really made. Together with the line above, this also proves that the
  // set-up call is present.
  EXPECT_LT(IndexOf(calls, "setArmState(1)"), calls.size());
  ExpectShots(*record, {1, 2});
}

TEST_F(CycleScenario, AWindowClosedWhileArmedGetsNoLaterExternalArm) {
  setup.ArmInputMode = SETUP_ARM_TTL_FALLING;
  Open();
  // Kept before the window closes, because closing takes the callback out of the driver. The copy
  // stands for a call that the driver's thread makes late.
  const ExtArmCallback callback = fake_kestrane::Current().armCallback;
  ASSERT_NE(callback, nullptr);
  Press(WXK_F2);
  ASSERT_EQ(machine->GetStateId(), ARMED);
  ASSERT_TRUE(Armed());
  fake_kestrane::ClearCalls();
  CloseCycle();  // the window closes while armed (the power-off after a failed disarm)
  // Exactly one call: the callback is replaced by null once.
  EXPECT_EQ(fake_kestrane::CallsNamed("setArmAuxInputMode"), Strings{"setArmAuxInputMode(0, null)"});
  log.Clear();
  // Both values are sent, one for an arm and one for a cancel. Neither may leave its line in the
  // log after the window has closed.
  std::thread([callback] {
    callback(1);
    callback(0);
  }).join();
  Pump(20);
  EXPECT_FALSE(log.Contains("External ARM received..."));
  EXPECT_FALSE(log.Contains("External CANCEL received..."));
}

// The error box runs an event loop of its own, so an external arm can be handled while the
// time-out is still being dealt with. When the box closes, the rest of the time-out must not undo
// that arm.
TEST_F(CycleScenario, AnExternalArmWhileTheTimeOutBoxIsOpenEndsArmedWithItsPoll) {
  setup.ArmInputMode = SETUP_ARM_TTL_RISING;
  setup.ExternalArmVerify = true;
  setup.VerifyTimeout = 100;
  TriggerEveryArm(true);
  Open();
  prompt.whileOpen = [&] {
    // The arm made while the box is open must last, so the fake stops triggering first.
    TriggerEveryArm(false);
    ExternalArm();
    Pump(30);  // the box's own event loop
  };
  Press(WXK_F2);
  ASSERT_TRUE(RunUntil([&] { return !prompt.boxes.empty(); }, 60000));
  Pump(50);
  EXPECT_EQ(Boxes(), Strings{"Error [80000300h]|Pending arm timed out!"});
  EXPECT_EQ(machine->GetStateId(), ARMED);
  EXPECT_TRUE(Armed());
  // An armed state without a polling worker would never notice a trigger, so the worker is checked
  // besides the state and the driver.
  ASSERT_NE(machine->GetState()->Worker(), nullptr);
  EXPECT_TRUE(machine->GetState()->Worker()->IsPolling());
  EXPECT_EQ(status.Current().text, "<<< ARMED >>>");
  ExpectShots(*record, {1});
  // Three times the time-out of 100 ms: the old timer must not fire again for an arm that has been
  // answered.
  Pump(300);
  EXPECT_EQ(prompt.boxes.size(), 1u);
}

// The failed shot must leave no trace: with nothing stacked the machine returns to IDLE and an
// empty record, with one shot stacked it returns to NOT_ARMED and keeps it.
TEST_F(CycleScenario, AFailedTransferShowsTheErrorAndKeepsWhatWasStacked) {
  for (const bool withData : {false, true}) {
    SCOPED_TRACE(withData ? "with data" : "empty");
    FreshRecord();
    transfers = 0;
    prompt.boxes.clear();
    setup.StackingMode = STACK_SINGLE;
    TriggerEveryArm(true);
    Open();
    if (withData) {
      Press(WXK_F2);
      ASSERT_TRUE(Reach(NOT_ARMED, 1));
    }
    Configure([](Script& s) { s.transferFails = true; });
    Press(WXK_F2);
    ASSERT_TRUE(RunUntil([&] { return !prompt.boxes.empty(); }, 60000));
    // The failed transfer delivers no samples, so the count stays at 1 or 0.
    ASSERT_TRUE(Reach(withData ? NOT_ARMED : IDLE, withData ? 1 : 0));
    EXPECT_EQ(Boxes(), Strings{"Error [80000100h]|Data transfer failed!"});
    if (withData) {
      ExpectShots(*record, {1});
    } else {
      EXPECT_TRUE(record->Traces->IsClear());
    }
    // The script is not reset between passes, so the failure must be switched off before the next
    // one.
    Configure([](Script& s) { s.transferFails = false; });
  }
}

TEST_F(CycleScenario, AGeophoneTestSavesItsRecordBeforeItEndsAndAFailedOneIsShown) {
  Open();
  // Replaces the controller's waits by nothing, so the test does not spend real time in them.
  AcquisitionController::GetInstance()->SetSleepFunction([](int) {});
  Press(WXK_F2, kShift);
  ASSERT_TRUE(RunUntil([&] { return window.savedFiles.size() == 1 && machine->GetStateId() == IDLE; }, 60000));
  Pump(50);
  const std::vector<HarnessWindow::Received>& commands = window.commands;
  // Finds the first command with this id and value. The iterators point into one list in order of
  // arrival, so comparing two of them compares times.
  const auto at = [&](int id, int value) {
    return std::find_if(commands.begin(), commands.end(),
                        [&](const HarnessWindow::Received& r) { return r.id == id && r.value == value; });
  };
  EXPECT_LT(at(wxID_SAVE, 1), at(ID_END_GEOPHONE_TEST, 0)) << "the test record is saved while it is shown";
  EXPECT_NE(window.savedFiles[0].find("/TEST_"), std::string::npos) << window.savedFiles[0];
  const auto saved = ReadBack(window.savedFiles[0]);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Traces->Item(0)->StackCount, 1u);
  EXPECT_TRUE(log.Contains("DoAction: IDLE:000B")) << "the save's answer reaches IDLE, which ignores it";
  EXPECT_EQ(machine->GetStateId(), IDLE);

  // From here on the driver refuses the set-up, so the second test must show its error and add no
  // file to the one already saved.
  Configure([](Script& s) { s.setupAccepted = false; });
  Press(WXK_F2, kShift);
  ASSERT_TRUE(RunUntil([&] { return !prompt.boxes.empty(); }, 60000));
  ASSERT_TRUE(Until(IDLE));
  EXPECT_EQ(Boxes(), Strings{"Error [80000400h]|The geophone test failed"});
  Pump(30);
  EXPECT_EQ(window.savedFiles.size(), 1u);
}

TEST_F(CycleScenario, TheLastShotIsDeletedOnceAndTheRestIsSaved) {
  setup.StackingMode = STACK_SINGLE;
  TriggerEveryArm(true);
  Open();
  Press(WXK_F2);
  ASSERT_TRUE(Reach(NOT_ARMED, 1));
  Press(WXK_F2);
  ASSERT_TRUE(Reach(NOT_ARMED, 2));
  // One yes for each of the two confirmations. The error box that follows the second only informs.
  prompt.answers = {true, true};
  Press(WXK_BACK);
  ASSERT_TRUE(RunUntil([&] { return prompt.boxes.size() == 1; }, 60000));
  Pump(30);
  ExpectShots(*record, {1});
  EXPECT_EQ(AcquisitionController::GetInstance()->ShotCount, 1u);
  Press(WXK_BACK);
  // The first press gave one box. The second adds its confirmation and then the error, since the
  // shot it would remove is already gone: 1 + 2 = 3.
  ASSERT_TRUE(RunUntil([&] { return prompt.boxes.size() == 3; }, 60000));
  EXPECT_EQ(Boxes(), (Strings{"Confirm?|Delete last shot?", "Confirm?|Delete last shot?",
                              "Error [80000101h]|Delete last shot from stack failed.\n\nReasons:\n  * Last shot has "
                              "already been deleted.\n  * Last shot already overwritten with new data.\n"}));
  ExpectShots(*record, {1});
  Press(WXK_F3);
  ASSERT_TRUE(RunUntil([&] { return window.savedFiles.size() == 1 && machine->GetStateId() == IDLE; }, 60000));
  const auto saved = ReadBack(window.savedFiles[0]);
  ASSERT_TRUE(saved);
  ExpectShots(*saved, {1});
}

TEST_F(CycleScenario, ASimulatedShotWithoutADriver) {
  // No driver: the library refuses every set-up.
  Configure([](Script& s) {
    s.openSucceeds = false;
    s.setupAccepted = false;
  });
  Open();
  ASSERT_FALSE(AcquisitionController::GetInstance()->DriverOpen);
  // The same key combination is used twice. Before the arm it readies simulated data, so that F2
  // can arm although the set-up is refused; once armed, it delivers a shot.
  Press(WXK_F12, kCtrl | kShift | kAlt);
  Press(WXK_F2);
  ASSERT_EQ(machine->GetStateId(), ARMED);
  EXPECT_TRUE(log.Contains("Simulated data: no driver to set up, arming without it"));
  Press(WXK_F12, kCtrl | kShift | kAlt);  // a simulated shot
  ASSERT_TRUE(RunUntil(
      [&] { return record->Traces->Item(0)->StackCount == 1 && machine->GetStateId() == ARMED; }, 60000));
  // Channel 1's wavelet starts at sample 35 and peaks about 44 samples later; noise stays
  // within 2500 counts.
  const SampleVector& s = record->Traces->Item(0)->Samples;
  for (size_t j = 0; j < 35; ++j) ASSERT_LE(std::abs(s[j]), 2500.0) << j;
  double peak = 0;
  // The expected peak is near sample 35 + 44 = 79, well inside this range. The limit of 50000 is
  // twenty times the noise bound, so noise alone cannot pass.
  for (size_t j = 35; j < 200; ++j) peak = std::max(peak, std::abs(s[j]));
  EXPECT_GT(peak, 50000.0);
  Press(WXK_ESCAPE);
  EXPECT_EQ(machine->GetStateId(), NOT_ARMED);
}

// Mode 7 matches none of the four listed modes and must fall back to the standard rules, with a
// log line of its own.
TEST_F(CycleScenario, TheRulesAreChosenByTheLayoutsMeasureMode) {
  struct Case {
    int mode;
    int rules;  // the survey type the rules made carry out
    const char* line;
  };
  const Case cases[] = {{MEASURE_STANDARD, MEASURE_STANDARD, "Creating StandardRules"},
                        {MEASURE_ROLL_ALONG, MEASURE_ROLL_ALONG, "Creating RollAlongRules"},
                        {MEASURE_OPTIMUM_OFFSET, MEASURE_OPTIMUM_OFFSET, "Creating OptimumOffsetRules"},
                        {MEASURE_COMMON_OFFSET, MEASURE_COMMON_OFFSET, "Creating CommonOffsetRules"},
                        {7, MEASURE_STANDARD, "Creating StandardRules (default)"}};
  for (const Case& tc : cases) {
    layout.MeasureMode = tc.mode;
    log.Clear();
    const auto made = CreateAcquisitionRules(&window, &setup, &layout, record.get());
    EXPECT_EQ(made->MeasureMode(), tc.rules) << tc.mode;
    EXPECT_EQ(made->Frame(), &window);
    // The log is cleared in each pass and compared as a whole, so a second line would fail the
    // test too.
    EXPECT_EQ(log.Lines(), Strings{tc.line}) << tc.mode;
  }
}

TEST_F(CycleScenario, ARecordNumberSetWhileIdleNamesTheWaitingRecord) {
  setup.StackingMode = STACK_SINGLE;
  TriggerEveryArm(true);
  Open();
  // An offset of 40 keeps the new number well apart from the one the cycle would reach by itself.
  const int number = SystemConfig::GetInstance()->RecordNumber + 40;
  // Preferences set the number; the main window tells the acquisition the record changed.
  SystemConfig::GetInstance()->RecordNumber = number;
  // Changing the setting alone does not rename the waiting record in this test; the event is what
  // makes the machine take the number over.
  machine->PostEvent(EVENT_RECORD_CHANGED);
  Pump(20);
  EXPECT_EQ(record->RecordName, RecordName(number));
  EXPECT_EQ(record->RecordNumber, number);
  Press(WXK_F2);
  ASSERT_TRUE(Reach(NOT_ARMED, 1));
  Press(WXK_F3);
  ASSERT_TRUE(RunUntil([&] { return window.savedFiles.size() == 1 && machine->GetStateId() == IDLE; }));
  EXPECT_NE(window.savedFiles[0].find(RecordName(number) + ".sg2"), std::string::npos) << window.savedFiles[0];
  EXPECT_EQ(SystemConfig::GetInstance()->RecordNumber, number + 1);
  EXPECT_EQ(record->RecordName, RecordName(number + 1));
}

TEST_F(CycleScenario, EachRecordIsDatedByTheTriggerOfItsFirstShot) {
  setup.StackingMode = STACK_SINGLE;
  TriggerEveryArm(true);
  Open();
  // Cut to whole seconds so that a record time without milliseconds compares fairly: a trigger at
  // 5.7 s stored as 5 s would otherwise lie before a start noted at 5.3 s. IsBetween includes both
  // ends, so equal seconds pass.
  const auto now = [] {
    wxDateTime t = wxDateTime::Now();
    t.SetMillisecond(0);
    return t;
  };
  // The window opened long before the first shot.
  record->Header.AcquisitionTime = wxDateTime(1, wxDateTime::Jan, 2001, 8, 0, 0);
  const wxDateTime beforeFirst = now();
  Press(WXK_F2);
  ASSERT_TRUE(Reach(NOT_ARMED, 1));
  const wxDateTime afterFirst = now();
  EXPECT_TRUE(record->Header.AcquisitionTime.IsBetween(beforeFirst, afterFirst))
      << record->Header.AcquisitionTime.FormatISOCombined().utf8_string();

  // A second shot stacked into the same record keeps the record's time: a mark put on it stays.
  const wxDateTime first(2, wxDateTime::Feb, 2002, 9, 30, 15);
  record->Header.AcquisitionTime = first;
  Press(WXK_F2);
  ASSERT_TRUE(Reach(NOT_ARMED, 2));
  EXPECT_EQ(record->Header.AcquisitionTime, first);
  Press(WXK_F3);
  ASSERT_TRUE(RunUntil([&] { return window.savedFiles.size() == 1 && machine->GetStateId() == IDLE; }));
  const auto saved = ReadBack(window.savedFiles[0]);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Header.AcquisitionTime, first) << saved->Header.AcquisitionTime.FormatISOCombined().utf8_string();

  // The next record is dated by its own first trigger.
  const wxDateTime beforeNext = now();
  Press(WXK_F2);
  // The counter runs on across the save, so the first shot of the new record is number 3.
  ASSERT_TRUE(Reach(NOT_ARMED, 3));
  EXPECT_TRUE(record->Header.AcquisitionTime.IsBetween(beforeNext, now()))
      << record->Header.AcquisitionTime.FormatISOCombined().utf8_string();
}
