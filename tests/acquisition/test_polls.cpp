// The trigger and sampling polls and the pending-arm time-out, on stand-in states: a pending
// trigger at once, no event from a stopped poll, an ended poll's event ignored by the next arm
// cycle, the polls of an unusable controller, and one time-out per start of the timer.
#include <atomic>
#include <chrono>
#include <thread>

#include "FakeKestrane.h"
#include "acquisition/support/Harness.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/support/StandInStates.h"

using namespace acq_test;
using fake_kestrane::Configure;
using fake_kestrane::Script;
using Clock = std::chrono::steady_clock;

namespace {

class Polls : public AcqHarness {
 protected:
  void SetUp() override {
    fake_kestrane::Reset();
    NotifyThread::SetPollInterval(20);
    AcqHarness::SetUp();
    MakeMachine(StandIns(&states));
  }
  void TearDown() override {
    NotifyThread::SetPollInterval(20);
    AcqHarness::TearDown();
  }

  size_t Count(int code) const {
    size_t n = 0;
    for (const int id : window.EventIds()) n += id == code ? 1 : 0;
    return n;
  }
  // Waits, without running the event loop, until the state's poll has ended by itself.
  static bool PollEnds(const State& state) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (state.Worker() && state.Worker()->IsPolling() && Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return state.Worker() && !state.Worker()->IsPolling();
  }

  std::vector<ScriptedState*> states;
};

}  // namespace

TEST_F(Polls, ATriggerAlreadyPendingIsReportedWithoutWaitingForTheFirstInterval) {
  NotifyThread::SetPollInterval(60000);
  Configure([](Script& s) {
    s.armed = true;
    s.trigAfterPolls = 0;
  });
  ScriptedState& idle = *states[IDLE];
  int taken = 0;
  idle.script[EVENT_TRIGGERED] = [&](ScriptedState& s, wxCommandEvent& e) {
    taken += s.TakePollEvent(e) ? 1 : 0;
    return 0;
  };
  NotifyThread* poll = idle.StartThread(NotifyTrig::Create, &window);
  ASSERT_NE(poll, nullptr);
  EXPECT_TRUE(idle.PollGuard());
  const int number = poll->Number();
  ASSERT_TRUE(RunUntil([&] { return Count(EVENT_TRIGGERED) == 1; }, 10000));
  EXPECT_EQ(window.events.back().value, number);
  EXPECT_EQ(taken, 1);
  EXPECT_EQ(idle.Worker(), nullptr) << "the ended poll was joined and forgotten";
  EXPECT_FALSE(idle.PollGuard());
  EXPECT_TRUE(log.Contains("StartThread"));
}

TEST_F(Polls, AStoppedPollNeverQueuesItsEvent) {
  struct Case {
    const char* name;
    NotifyThread::Factory factory;
    std::function<void(Script&)> waiting, done;
    int code;
  };
  const Case cases[] = {
      {"trigger poll", NotifyTrig::Create, [](Script& s) { s.armed = true; },
       [](Script& s) { s.trigAfterPolls = 0; }, EVENT_TRIGGERED},
      {"sampling poll", NotifyReady::Create, [](Script& s) { s.triggered = true, s.samplingLeft = -1; },
       [](Script& s) { s.samplingLeft = 0; }, EVENT_SAMPLING_DONE},
  };
  ScriptedState& armed = *states[ARMED];
  for (const Case& tc : cases) {
    fake_kestrane::Reset();
    Configure(tc.waiting);
    window.events.clear();
    log.Clear();
    ASSERT_NE(armed.StartThread(tc.factory, &window), nullptr) << tc.name;
    ASSERT_TRUE(RunUntil([] { return fake_kestrane::Calls().size() >= 3; })) << tc.name;
    EXPECT_TRUE(armed.KillThread()) << tc.name;
    EXPECT_TRUE(log.Contains("KillThread")) << tc.name;
    EXPECT_EQ(armed.Worker(), nullptr);
    EXPECT_FALSE(armed.PollGuard());
    Configure(tc.done);
    Pump(150);
    EXPECT_EQ(Count(tc.code), 0u) << tc.name;
  }

  // A poll that already ended is only joined: no wait, no "KillThread".
  fake_kestrane::Reset();
  Configure([](Script& s) {
    s.armed = true;
    s.trigAfterPolls = 0;
  });
  log.Clear();
  ASSERT_NE(armed.StartThread(NotifyTrig::Create, &window), nullptr);
  ASSERT_TRUE(PollEnds(armed));
  EXPECT_FALSE(armed.KillThread());
  EXPECT_FALSE(log.Contains("KillThread"));
  EXPECT_EQ(armed.Worker(), nullptr);
}

TEST_F(Polls, AnEndedPollsEventIsIgnoredByTheNextArmCycle) {
  ScriptedState& idle = *states[IDLE];
  ScriptedState& armed = *states[ARMED];
  armed.onEnter = [this](ScriptedState& s) { s.StartThread(NotifyTrig::Create, &window); };
  armed.script[EVENT_TRIGGERED] = [](ScriptedState& s, wxCommandEvent& e) {
    return s.TakePollEvent(e) ? static_cast<int>(TRIGGERED) : 0;
  };
  armed.script[EVENT_CANCEL] = [](ScriptedState& s, wxCommandEvent&) {
    s.KillThread();
    return static_cast<int>(IDLE);
  };
  idle.script[EVENT_ARM] = [](ScriptedState&, wxCommandEvent&) { return static_cast<int>(ARMED); };

  // The first cycle's poll sees a trigger and queues it, but the cycle is cancelled before the
  // event is processed.
  Configure([](Script& s) {
    s.armed = true;
    s.trigAfterPolls = 0;
  });
  ASSERT_TRUE(machine->DoAction(EVENT_ARM));
  ASSERT_TRUE(PollEnds(armed));
  ASSERT_TRUE(machine->DoAction(EVENT_CANCEL));
  // The next cycle waits for a trigger that does not come.
  Configure([](Script& s) {
    s.triggered = false;
    s.trigAfterPolls = -1;
  });
  ASSERT_TRUE(machine->DoAction(EVENT_ARM));
  ASSERT_NE(armed.Worker(), nullptr);

  Pump(100);
  EXPECT_EQ(Count(EVENT_TRIGGERED), 1u);
  EXPECT_EQ(machine->GetStateId(), ARMED);
  ASSERT_NE(armed.Worker(), nullptr);
  EXPECT_TRUE(armed.Worker()->IsPolling());
  ASSERT_TRUE(machine->DoAction(EVENT_CANCEL));
}

TEST_F(Polls, WithoutADriverTheTriggerPollWaitsUntilStoppedAndTheSamplingPollEndsAtOnce) {
  Configure([](Script& s) { s.openSucceeds = false; });
  AcquisitionController::DestroyInstanceForTests();
  ASSERT_FALSE(AcquisitionController::GetInstance()->IsAvailable());
  ScriptedState& armed = *states[ARMED];
  ScriptedState& triggered = *states[TRIGGERED];

  ASSERT_NE(armed.StartThread(NotifyTrig::Create, &window), nullptr);
  Pump(200);
  EXPECT_TRUE(armed.Worker()->IsPolling());
  EXPECT_TRUE(window.events.empty());
  EXPECT_TRUE(armed.KillThread());

  ASSERT_NE(triggered.StartThread(NotifyReady::Create, &window), nullptr);
  EXPECT_TRUE(RunUntil([this] { return Count(EVENT_SAMPLING_DONE) == 1; }));
  EXPECT_TRUE(fake_kestrane::CallsNamed("getTrigStatus").empty());
  EXPECT_TRUE(fake_kestrane::CallsNamed("getSamplingState").empty());
}

TEST_F(Polls, TheTimeOutIsQueuedOncePerStartAndARestartGivesTheFullTime) {
  ScriptedState& pending = *states[ARM_PENDING];
  // Timed on the wall clock, the one the timers of a program without windows count on: where the
  // machine's clock is being slewed, the steady clock may see the time out a millisecond or two early.
  using TimerClock = std::chrono::system_clock;
  TimerClock::time_point firedAt;
  pending.script[EVENT_ARM_TIMEOUT] = [&](ScriptedState&, wxCommandEvent&) {
    firedAt = TimerClock::now();
    return 0;
  };
  wxCommandEvent go = Event(EVENT_SELECT_POSITION, ARM_PENDING);
  ASSERT_TRUE(machine->DoAction(go));
  constexpr int kTimeoutMs = 400;
  pending.timeout.StartOnce(kTimeoutMs);
  Pump(150);
  const TimerClock::time_point restartedAt = TimerClock::now();
  pending.timeout.StartOnce(kTimeoutMs);
  ASSERT_TRUE(RunUntil([this] { return Count(EVENT_ARM_TIMEOUT) == 1; }));
  EXPECT_GE(firedAt - restartedAt, std::chrono::milliseconds(kTimeoutMs));
  Pump(kTimeoutMs + 200);
  EXPECT_EQ(Count(EVENT_ARM_TIMEOUT), 1u);
  EXPECT_EQ(log.Count("Pending timeout."), 1u);

  // Stopped before it fires: nothing.
  pending.timeout.StartOnce(kTimeoutMs);
  pending.timeout.Stop();
  Pump(kTimeoutMs + 200);
  EXPECT_EQ(Count(EVENT_ARM_TIMEOUT), 1u);
}

TEST_F(Polls, DeletingTheMachineStopsItsPollsAndTimersWithoutAnEvent) {
  Configure([](Script& s) { s.armed = true; });
  ScriptedState& armed = *states[ARMED];
  ScriptedState& pending = *states[ARM_PENDING];
  ASSERT_NE(armed.StartThread(NotifyTrig::Create, &window), nullptr);
  ASSERT_TRUE(RunUntil([] { return fake_kestrane::CallsNamed("getTrigStatus").size() >= 2; }));
  pending.timeout.StartOnce(50);
  DropMachine();
  Configure([](Script& s) { s.trigAfterPolls = 0; });
  Pump(200);
  EXPECT_TRUE(window.events.empty());
}
