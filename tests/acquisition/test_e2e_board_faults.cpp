// Board faults against the whole chain (boardsim with two standard boards and a trigger board,
// the real primary and libkestrane.so, the harness as the acquisition window with the standard
// rules, single shots): a board restarted, refusing the arm, or taken off the network and back,
// for a standard and the trigger board, at each place of the cycle (F2 while idle, armed,
// recording, transferring). Each row checks the box the operator gets and its words, and whether
// the shot was stacked; the record saved at the end holds exactly the shots that were stacked,
// checked against the simulator's truth. Run on both kinds of standard board, one after the other
// on the same program: one that shows the instrument's arm line, and one that shows only an arm
// of its own (never sent to it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/support/BoardTruth.h"
#include "acquisition/support/CycleHarness.h"
#include "acquisition/support/InstrumentChain.h"
#include "driver/kestrane.h"
#include "records/SystemConfig.h"
#include "support/BoardsimStatus.h"
#include "support/ScopedTempDir.h"

namespace fs = std::filesystem;
using namespace acq_test;

namespace {

constexpr int kLeadIn = 5000;
constexpr int kChainTraces = 24;

enum class At { Idle, Armed, Recording, Transfer };
enum class Fault { Reset, NoArm, Down };

struct Row {
  Fault fault;
  int board;
  At at;
  const char* caption;  // the box; null: none, the shot is stacked
  const char* words;    // in the box's text
};

const char* FaultName(Fault f) { return f == Fault::Reset ? "reset" : f == Fault::NoArm ? "noarm" : "down/up"; }
const char* AtName(At a) {
  return a == At::Idle ? "F2 while idle" : a == At::Armed ? "armed" : a == At::Recording ? "recording" : "transfer";
}

constexpr const char* kOffline = "Measurement boards are not online";
constexpr const char* kIncomplete = "Shot incomplete";
constexpr const char* kArmFailed = "Arm failed";

// The rows in the order they run. A standard board that refuses the arm while idle is told only
// when it is known to show the arm line from an earlier arm (that row follows a good shot).
const Row kRows[] = {
    {Fault::NoArm, 0, At::Idle, kArmFailed, "board 0 did not take the arm"},
    {Fault::NoArm, 2, At::Idle, kArmFailed, "board 2 did not take the arm"},
    {Fault::Down, 0, At::Idle, kOffline, "All measurement boards must be available"},
    {Fault::Down, 2, At::Idle, kOffline, "All measurement boards must be available"},
    {Fault::Reset, 0, At::Armed, kOffline, "Board 0 went away or lost the arm"},
    {Fault::Reset, 2, At::Armed, kOffline, "Board 2 went away or lost the arm"},
    {Fault::NoArm, 0, At::Armed, kOffline, "Board 0 went away or lost the arm"},
    {Fault::NoArm, 2, At::Armed, kOffline, "Board 2 went away or lost the arm"},
    {Fault::Down, 0, At::Armed, kOffline, "Board 0 went away or lost the arm"},
    {Fault::Down, 2, At::Armed, kOffline, "Board 2 went away or lost the arm"},
    {Fault::Reset, 0, At::Recording, kIncomplete, "Board 0 lost the arm or restarted"},
    {Fault::Reset, 2, At::Recording, kIncomplete, "Board 2 lost the arm or restarted"},
    {Fault::NoArm, 0, At::Recording, nullptr, ""},  // the board keeps the shot it took
    {Fault::Down, 0, At::Recording, kIncomplete, "Board 0 lost the arm or restarted"},
    {Fault::Down, 2, At::Recording, kIncomplete, "Board 2 lost the arm or restarted"},
    {Fault::Reset, 0, At::Transfer, kIncomplete, "Board 0 lost the arm or restarted"},
    {Fault::Reset, 2, At::Transfer, kIncomplete, "Board 2 lost the arm or restarted"},
    {Fault::NoArm, 2, At::Transfer, nullptr, ""},
    {Fault::Down, 0, At::Transfer, kIncomplete, "Board 0 lost the arm or restarted"},
};

class BoardFaults : public CycleHarness {
 protected:
  // Runs the loop until `done`, doing what the system monitor does while the window says armed:
  // boards offline, or the arm no longer held, end the arm (once each time ARMED is entered).
  bool Watch(const std::function<bool()>& done, int timeoutMs) {
    bool told = false;
    auto next = std::chrono::steady_clock::now();
    return RunUntil(
        [&] {
          if (done()) return true;
          if (machine->GetStateId() != ARMED) {
            told = false;
          } else if (!told && std::chrono::steady_clock::now() >= next) {
            next = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            AcquisitionController* c = AcquisitionController::GetInstance();
            if (!c->IsOnline() || !c->HoldsArm()) {
              told = true;
              machine->PostEvent(EVENT_BOARDS_OFFLINE);
            }
          }
          return false;
        },
        timeoutMs);
  }
  bool AtRest() {
    const int id = machine->GetStateId();
    return id == IDLE || id == NOT_ARMED;
  }
  // The board's connections are made again and it runs (its data connection accepted anew).
  bool BackAgain(InstrumentChain& chain, int board, size_t accepted) {
    const std::string line = "board " + std::to_string(board) + ": data connection accepted";
    AcquisitionController* c = AcquisitionController::GetInstance();
    if (!RunUntil([&] { return chain.Count("boardsim.out", line) > accepted && c->IsOnline(); }, 30000)) return false;
    Pump(300);  // the board runs right after its data connection
    return true;
  }
  static std::string Command(Fault f, int board, bool undo = false) {
    const std::string b = std::to_string(board);
    switch (f) {
      case Fault::Reset: return "reset " + b;
      case Fault::NoArm: return undo ? "clear " + b : "fault " + b + " noarm";
      case Fault::Down: return (undo ? "up " : "down ") + b;
    }
    return "";
  }
};

int FiredShot(const std::string& reply) {
  int shot = 0;
  return std::sscanf(reply.c_str(), "ok shot %d", &shot) == 1 ? shot : 0;
}

}  // namespace

TEST_F(BoardFaults, EachFaultAtEachPlaceOfTheCycleIsToldAndSpoilsNoStack) {
  quarlo_test::ScopedTempDir dir("acq-e2e-board-faults");
  const fs::path truthDir = dir.path / "truth";
  fs::create_directories(truthDir);
  InstrumentChain chain(dir.path.string(), 3,
                        {"--boards", "std,std,trig", "--hum", "0", "--drift", "0", "--max-record", "0.4", "--dump-truth",
                         truthDir.string()});
  std::string error;
  ASSERT_TRUE(chain.Start(QUARLO_BOARDSIM_BIN, QUARLO_PRIMARY_BIN, &error)) << error;
  ASSERT_TRUE(chain.WaitForBoardsRunning(3)) << chain.Output("boardsim.out");
  SystemConfig::GetInstance()->NumberOfChannels = kChainTraces;
  // The shot records for 0.4 s.
  setup.SampleInterval = 1000;
  setup.NoOfStacks = 99;
  setup.StackingMode = STACK_SINGLE;
  setup.ChannelCalibratedDCRemoval = true;
  for (int j = 0; j < kChainTraces; ++j) layout.TraceMap[static_cast<size_t>(j)] = TraceMapItem(j + 1, 1, true, true);
  OpenWindow();
  AcquisitionController* c = AcquisitionController::GetInstance();
  ASSERT_TRUE(c->DriverOpen);

  std::vector<int> stacked;  // boardsim's numbers of the shots in the stack
  // F2, a shot fired once armed and stacked.
  auto goodShot = [&] {
    ASSERT_TRUE(machine->DoAction(EVENT_USER_ARM));
    ASSERT_EQ(machine->GetStateId(), ARMED);
    const int shot = FiredShot(chain.Say("fire"));
    ASSERT_GT(shot, 0);
    const unsigned count = c->ShotCount;
    ASSERT_TRUE(Watch([&] { return c->ShotCount == count + 1 && AtRest(); }, 20000)) << machine->GetStateName();
    stacked.push_back(shot);
  };

  for (const bool own : {false, true}) {
    if (own) {
      // The standard boards swapped for boards that show only an arm of their own: connected anew.
      ASSERT_EQ(chain.Say("channelarm own"), "ok");
      for (int board : {0, 1}) {
        const size_t accepted = chain.Count("boardsim.out", "board " + std::to_string(board) + ": data connection accepted");
        ASSERT_EQ(chain.Say("reset " + std::to_string(board)), "ok");
        ASSERT_TRUE(BackAgain(chain, board, accepted));
      }
    }
    ASSERT_NO_FATAL_FAILURE(goodShot());
    for (const Row& row : kRows) {
      // A standard board that shows only an arm of its own cannot be seen to refuse one.
      if (own && row.fault == Fault::NoArm && row.board != 2 && row.at != At::Recording) continue;
      SCOPED_TRACE(std::string(own ? "own arm: " : "arm line: ") + FaultName(row.fault) + " board " +
                   std::to_string(row.board) + ", " + AtName(row.at));
      const size_t boxes = prompt.boxes.size();
      const unsigned count = c->ShotCount;
      const size_t accepted =
          chain.Count("boardsim.out", "board " + std::to_string(row.board) + ": data connection accepted");
      const std::string fault = Command(row.fault, row.board);
      int shot = 0;
      std::thread later;  // the fault given while the window waits for the transfer
      if (row.at == At::Idle) {
        ASSERT_EQ(chain.Say(fault), "ok");
        if (row.fault == Fault::Down) {
          ASSERT_TRUE(RunUntil([&] { return !c->IsOnline(); }, 20000));
        }
        ASSERT_TRUE(machine->DoAction(EVENT_USER_ARM));
      } else {
        if (row.at == At::Transfer) {
          ASSERT_EQ(chain.Say("data " + std::to_string(row.board) + " late 3000"), "ok");
        }
        ASSERT_TRUE(machine->DoAction(EVENT_USER_ARM));
        ASSERT_EQ(machine->GetStateId(), ARMED);
        if (row.at == At::Armed) {
          ASSERT_EQ(chain.Say(fault), "ok");
        } else {
          shot = FiredShot(chain.Say("fire"));
          ASSERT_GT(shot, 0);
        }
        if (row.at == At::Recording) {
          std::this_thread::sleep_for(std::chrono::milliseconds(150));
          ASSERT_EQ(chain.Say(fault), "ok");
        }
        if (row.at == At::Transfer) {
          // Once the recording has ended, the transfer waits three seconds for the board's data.
          later = std::thread([&chain, fault] {
            while (quarlo_test::ParseBoardsimStatus(chain.Say("status")).Has(2, 0x02)) {
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            chain.Say(fault);
          });
        }
      }
      const bool told = Watch(
          [&] { return (row.caption ? prompt.boxes.size() > boxes : c->ShotCount == count + 1) && AtRest(); }, 20000);
      if (later.joinable()) later.join();
      ASSERT_TRUE(told) << machine->GetStateName();
      if (row.caption) {
        ASSERT_EQ(prompt.boxes.size(), boxes + 1);
        EXPECT_EQ(prompt.boxes.back().caption, row.caption);
        EXPECT_NE(prompt.boxes.back().text.find(row.words), std::string::npos) << prompt.boxes.back().text;
        EXPECT_EQ(c->ShotCount, count) << "not stacked";
      } else {
        EXPECT_EQ(prompt.boxes.size(), boxes);
        stacked.push_back(shot);
      }
      Pump(200);
      EXPECT_TRUE(AtRest()) << "no new arm follows by itself: " << machine->GetStateName();
      EXPECT_FALSE(getArmState());
      ASSERT_EQ(chain.Say("clear all"), "ok");
      if (row.fault == Fault::Down) {
        ASSERT_EQ(chain.Say(Command(row.fault, row.board, true)), "ok");
      }
      if (row.fault != Fault::NoArm) {
        ASSERT_TRUE(BackAgain(chain, row.board, accepted)) << chain.Output("primary.out");
      }
      // The stack goes on with the next good shot: it holds exactly the shots stacked so far.
      ASSERT_NO_FATAL_FAILURE(goodShot());
      ExpectTracesFitTheirChannels(*record, truthDir, stacked, kLeadIn);
      ASSERT_FALSE(HasFailure());
    }
  }

  // The record holds the stacked shots, every trace its own channel's.
  ASSERT_TRUE(machine->DoAction(EVENT_SAVE));
  ASSERT_TRUE(RunUntil([&] { return window.savedFiles.size() == 1 && machine->GetStateId() == IDLE; }, 30000))
      << machine->GetStateName();
  const auto saved = ReadBack(window.savedFiles[0]);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->Traces->GetCount(), static_cast<unsigned>(kChainTraces));
  for (unsigned j = 0; j < saved->Traces->GetCount(); ++j) {
    EXPECT_EQ(saved->Traces->Item(j)->StackCount, stacked.size()) << j;
  }
  ExpectTracesFitTheirChannels(*saved, truthDir, stacked, kLeadIn);
  CloseCycle();
}
