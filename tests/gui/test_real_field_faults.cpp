// The built Quarlo program on an instrument whose parts come and go, driven from outside as an
// operator would: the program started before the server, the server killed and restarted while
// idle and while armed, the boards killed while armed and restarted at once, a channel board
// restarted or dropping its arm while armed; each time one F2 arms, the shot comes in whole and
// one F3 saves it, without restarting the program. Every shot
// is fired the moment the window says armed (its acquisition field read off the screen), and a
// field day of such shots is all in the saved stacks. And a save killed in the middle leaves no
// temporary file once the program has started again.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RealProgramSteps.h"
#include "RealShotTruth.h"
#include "RealSurveyKit.h"
#include "records/ReplacementFile.h"
#include "records/SeismicRecord.h"
#include "records/Trace.h"
#include "records/TraceArray.h"
#include "support/BoardsimStatus.h"
#include "support/Eventually.h"
#include "support/FileBytes.h"
#include "support/RealQuarlo.h"
#include "support/RecordFile.h"
#include "support/StateField.h"

using quarlo_test::Eventually;
using quarlo_test::RealQuarlo;
using quarlo_test::StateShown;
using real_program::BoardsNow;
using real_program::kBoardCount;
using real_program::kBoards;
using real_program::kTrigBoard;
using real_program::Shown;
using real_program::Shows;
using real_program::Shots;

namespace {

namespace fs = std::filesystem;

constexpr unsigned kTraces = 28;    // the registry's channels: two boards of twelve and four
constexpr unsigned kMeasured = 24;  // those with a geophone signal

// primary as RealQuarlo starts it: on the battery double, with its readings file.
class PrimaryEnvironment {
 public:
  explicit PrimaryEnvironment(const RealQuarlo& quarlo) {
    const char* path = std::getenv("LD_LIBRARY_PATH");
    if (path) saved_ = path, hadPath_ = true;
    setenv("LD_LIBRARY_PATH",
           (std::string(QUARLO_SUSI_DIR) + (path && *path ? ":" + saved_ : "")).c_str(), 1);
    setenv("SUSI_FAKE_STATE", (quarlo.root + "/susi.state").c_str(), 1);
  }
  ~PrimaryEnvironment() {
    if (hadPath_) {
      setenv("LD_LIBRARY_PATH", saved_.c_str(), 1);
    } else {
      unsetenv("LD_LIBRARY_PATH");
    }
  }

 private:
  std::string saved_;
  bool hadPath_ = false;
};

class RealFieldFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    quarlo = std::make_unique<RealQuarlo>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    quarlo->WriteSettings(real_program::kOneShotSettings);
  }

  // Every window the program shows besides the main window (a message box or a question) is
  // read into `messages` and answered with its default button.
  void CloseMessageBoxes() {
    for (int round = 0; round < 5; ++round) {
      unsigned long box = 0;
      for (unsigned long window : quarlo->Windows()) {
        if (window != quarlo->MainWindow()) box = window;
      }
      if (box == 0) return;
      ASSERT_NO_FATAL_FAILURE(ToFocus(box));
      messages += quarlo->Title(box) + ": " + quarlo->FocusedDialogText() + "\n";
      ASSERT_TRUE(quarlo->Press("Return"));
      quarlo->WaitForWindowGone(box, 5000);
    }
  }

  // The program gives `window` the keys: the keys pressed next reach it.
  void ToFocus(unsigned long window) {
    ASSERT_TRUE(quarlo->WaitForFocus(window)) << quarlo->Focused() << "; " << Seen();
  }

  // `keys` pressed once the main window has the focus.
  void PressInMain(const std::string& keys) {
    ASSERT_NO_FATAL_FAILURE(ToFocus(quarlo->MainWindow()));
    ASSERT_TRUE(quarlo->Press(keys));
  }

  // The program, its windows and boardsim, for failure messages.
  std::string Seen() { return real_program::Seen(*quarlo) + "\n" + messages; }

  // F2 with no acquisition open: a new one, waiting in "No data".
  void OpenAcquisition() {
    ASSERT_NO_FATAL_FAILURE(PressInMain("F2"));
    ASSERT_TRUE(Shows(*quarlo, StateShown::NoData)) << Seen();
  }

  // One F2 arms: the window shows "<<< ARMED >>>" and the trigger board holds the arm.
  void Arm() {
    ASSERT_NO_FATAL_FAILURE(PressInMain("F2"));
    ASSERT_TRUE(Shows(*quarlo, StateShown::Armed)) << Seen();
    EXPECT_TRUE(BoardsNow(*quarlo).Armed(kTrigBoard)) << Seen();
  }

  // A shot fired into the armed instrument triggers it and is stacked: "Data in memory".
  void Fire() {
    const int before = Shots(*quarlo);
    ASSERT_EQ(quarlo->Chain().Say("fire").rfind("ok shot", 0), 0u) << Seen();
    EXPECT_EQ(Shots(*quarlo), before + 1);
    ASSERT_TRUE(Shows(*quarlo, StateShown::DataInMemory)) << Seen();
  }

  // One F3 saves the record to `name` in the working folder; the window waits in "No data".
  void Save(const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(PressInMain("F3"));
    ASSERT_TRUE(RealQuarlo::WaitForFile(quarlo->work + "/" + name, 20000)) << Seen();
    ASSERT_TRUE(Shows(*quarlo, StateShown::NoData)) << Seen();
  }

  // The box `caption` with `text`: shown, its screenshot kept as `screen`, read and closed with
  // Return; the window is not armed.
  void ToldInBox(const std::string& caption, const std::string& text, const std::string& screen) {
    const unsigned long box = quarlo->WaitForWindow(caption, 20000);
    ASSERT_NE(box, 0u) << Seen();
    ASSERT_NO_FATAL_FAILURE(ToFocus(box));
    quarlo_test::SaveWindowScreenshot(box, screen);
    EXPECT_EQ(quarlo->FocusedDialogText(),
              text + "\n\nMore information is available on the About\npage from the Help menu.");
    ASSERT_TRUE(quarlo->Press("Return"));
    ASSERT_TRUE(quarlo->WaitForWindowGone(box)) << Seen();
    EXPECT_NE(Shown(*quarlo), StateShown::Armed);
  }

  // The boards-offline box about boards that went away under the armed instrument, shown within
  // `ms` of `since`, read and closed; the window no longer says armed. `who` names the boards the
  // box names ("Board 0"; empty when the server itself went away and no board can be named).
  void ToldBoardsWentAway(int ms, std::chrono::steady_clock::time_point since, const std::string& who = "") {
    const unsigned long box = quarlo->WaitForWindow("Measurement boards are not online", ms + 5000);
    const auto shown = std::chrono::steady_clock::now();
    ASSERT_NE(box, 0u) << Seen();
    EXPECT_LT(shown - since, std::chrono::milliseconds(ms)) << "the box came late";
    ASSERT_NO_FATAL_FAILURE(ToFocus(box));
    EXPECT_EQ(quarlo->FocusedDialogText(),
              who.empty() ? "The measurement boards went away while\nthe instrument was armed: it is no longer "
                            "armed.\nArm again once all boards are back.\n\nMore information is available on the "
                            "About\npage from the Help menu."
                          : who + " went away or lost the arm while\nthe instrument was armed: it is no longer "
                                  "armed.\nArm again once all boards are back.\n\nMore information is available "
                                  "on the About\npage from the Help menu.");
    ASSERT_TRUE(quarlo->Press("Return"));
    ASSERT_TRUE(quarlo->WaitForWindowGone(box)) << Seen();
    EXPECT_NE(Shown(*quarlo), StateShown::Armed);
  }

  // The shot in `name` is whole: every measurement trace there, each with all its samples, and
  // none of them silent.
  void ExpectWholeShot(const std::string& name) {
    SCOPED_TRACE(name);
    const auto read = quarlo_test::ReadRecordFile(quarlo->work + "/" + name);
    ASSERT_TRUE(read) << "the file reads whole";
    const SeismicRecord& record = *read;
    ASSERT_EQ(record.Traces->GetCount(), kTraces);
    const size_t samples = record.Traces->Item(0)->Samples.size();
    EXPECT_GT(samples, 0u);
    for (unsigned i = 0; i < record.Traces->GetCount(); ++i) {
      const Trace* trace = record.Traces->Item(i);
      EXPECT_EQ(trace->Samples.size(), samples) << "trace " << i + 1;
      EXPECT_EQ(trace->StackCount, 1) << "trace " << i + 1;
      bool moves = false;
      for (double v : trace->Samples) moves = moves || v != trace->Samples[0];
      if (i < kMeasured) {
        EXPECT_TRUE(moves) << "trace " << i + 1 << " holds one value only";
      }
    }
  }

  // The measurement traces of the shot in `name` each hold their own channel's signal of
  // boardsim's shot `shot`, whose truth is in `truthDir`.
  void ExpectOwnSignals(const std::string& name, const fs::path& truthDir, int shot) {
    SCOPED_TRACE(name);
    const auto read = quarlo_test::ReadRecordFile(quarlo->work + "/" + name);
    ASSERT_TRUE(read) << "the file reads whole";
    std::vector<const Trace*> measured;
    for (unsigned i = 0; i < kMeasured; ++i) measured.push_back(read->Traces->Item(i));
    real_truth::ExpectOwnSignals(measured, truthDir, shot);
  }

  bool RestartPrimary() {
    PrimaryEnvironment environment(*quarlo);
    std::string error;
    const size_t accepted = quarlo->Chain().Count("boardsim.out", "data connection accepted");
    if (!quarlo->Chain().StartPrimary(QUARLO_PRIMARY_BIN, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    // primary has set every board up again once it opened their data connections anew.
    return Eventually(
        [&] {
          return quarlo->Chain().Count("boardsim.out", "data connection accepted") >=
                 accepted + kBoardCount;
        },
        30000, 100);
  }

  std::unique_ptr<RealQuarlo> quarlo;
  std::string messages;  // the texts of the message boxes closed
};

TEST_F(RealFieldFaults, TheServerLateThenRestartedWhileIdleAndWhileArmed) {
  // The program first; the server comes ten seconds later.
  ASSERT_TRUE(quarlo->Start()) << quarlo->Error();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  // One channel board of each kind: board 1 shows only an arm of its own, never sent to it.
  ASSERT_TRUE(quarlo->StartInstrument(real_program::kMixedBoards, kBoardCount)) << quarlo->Error();
  CloseMessageBoxes();
  EXPECT_EQ(messages.find("No Kestrane driver detected."), std::string::npos) << messages;

  // New works: the shot is armed, taken and saved.
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition());
  ASSERT_NO_FATAL_FAILURE(Arm());
  ASSERT_NO_FATAL_FAILURE(Fire());
  ASSERT_NO_FATAL_FAILURE(Save("DAT_0001.sg2"));
  ExpectWholeShot("DAT_0001.sg2");

  // The server killed while idle and started again.
  quarlo->Chain().StopPrimary();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(RestartPrimary()) << quarlo->Chain().Output("primary.out");
  ASSERT_NO_FATAL_FAILURE(Arm());
  ASSERT_NO_FATAL_FAILURE(Fire());
  ASSERT_NO_FATAL_FAILURE(Save("DAT_0002.sg2"));
  ExpectWholeShot("DAT_0002.sg2");

  // The server killed while armed: the window leaves its arm and says so. The boards keep
  // theirs while no server is there; once it is back, the first F2 arms all the same.
  ASSERT_NO_FATAL_FAILURE(Arm());
  quarlo->Chain().StopPrimary();
  ASSERT_NO_FATAL_FAILURE(ToldBoardsWentAway(5000, std::chrono::steady_clock::now()));
  ASSERT_TRUE(RestartPrimary()) << quarlo->Chain().Output("primary.out");
  EXPECT_TRUE(real_program::Armed(*quarlo)) << "the boards kept their arm through the server's restart";
  ASSERT_NO_FATAL_FAILURE(Arm());
  ASSERT_NO_FATAL_FAILURE(Fire());
  ASSERT_NO_FATAL_FAILURE(Save("DAT_0003.sg2"));
  ExpectWholeShot("DAT_0003.sg2");

  ASSERT_TRUE(quarlo->Close(quarlo->MainWindow()));
  CloseMessageBoxes();
  EXPECT_EQ(quarlo->Wait(20000), 0) << quarlo->Output();
}

TEST_F(RealFieldFaults, TheBoardsKilledWhileArmedAndRestartedAtOnce) {
  ASSERT_TRUE(quarlo->StartInstrument(kBoards, kBoardCount)) << quarlo->Error();
  ASSERT_TRUE(quarlo->Start()) << quarlo->Error();
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition());
  ASSERT_NO_FATAL_FAILURE(Arm());
  ASSERT_NO_FATAL_FAILURE(Fire());
  ASSERT_NO_FATAL_FAILURE(Save("DAT_0001.sg2"));

  // A reset shorter than the monitor's second: the boards come back at once, unarmed. The window
  // leaves its arm and says so within seconds.
  ASSERT_NO_FATAL_FAILURE(Arm());
  quarlo->Chain().StopBoardsim();
  const auto lost = std::chrono::steady_clock::now();
  std::string error;
  ASSERT_TRUE(quarlo->Chain().StartBoardsim(QUARLO_BOARDSIM_BIN, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(ToldBoardsWentAway(5000, lost, "Boards 0, 1 and 2"));
  ASSERT_TRUE(quarlo->Chain().WaitForBoardsRunning(kBoardCount, 60000))
      << quarlo->Chain().Output("primary.out");

  // One F2 arms anew and the shot comes in whole.
  ASSERT_NO_FATAL_FAILURE(Arm());
  ASSERT_NO_FATAL_FAILURE(Fire());
  ASSERT_NO_FATAL_FAILURE(Save("DAT_0002.sg2"));
  ExpectWholeShot("DAT_0002.sg2");
  ASSERT_TRUE(quarlo->Close(quarlo->MainWindow()));
  CloseMessageBoxes();
  EXPECT_EQ(quarlo->Wait(20000), 0) << quarlo->Output();
}

TEST_F(RealFieldFaults, AChannelBoardRestartedOrDroppingTheArmWhileArmedIsTold) {
  const fs::path truth = real_survey::TruthDir(*quarlo);
  ASSERT_TRUE(real_survey::StartKit(*quarlo, truth)) << quarlo->Error();
  ASSERT_TRUE(quarlo->Start()) << quarlo->Error();
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition());

  // A channel board restarts (its settings and arm gone, its connections made anew at once, within
  // the monitor's second), or it drops its arm and is put right; the trigger board keeps its arm
  // throughout. The window leaves its arm and says so, naming the board, within five seconds, and
  // the next F2 arms every board for a whole shot. On both kinds of channel board: those that show
  // the instrument's arm line, and those that show only an arm of their own, which they are never
  // sent (the arm holds on them, and a board of that kind cannot be seen to drop it). Then an arm
  // the trigger board refuses, and a channel board restarted while the shot is recorded.
  const struct {
    bool own;
    const char* fault;
    const char* remedy;  // boardsim command once the operator has read the box, if any
    const char* board;   // as the box names it
  } cases[] = {{false, "reset 0", nullptr, "Board 0"},
               {false, "fault 0 noarm", "clear 0", "Board 0"},
               {true, nullptr, nullptr, nullptr},
               {true, "reset 0", nullptr, "Board 0"},
               {true, "reset 1", nullptr, "Board 1"}};
  int saved = 0;
  bool own = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.own ? "own arm, " : "arm line, ") + (c.fault ? c.fault : "no fault"));
    if (c.own != own) {
      // The channel boards swapped for the other kind: connected anew.
      own = c.own;
      ASSERT_EQ(quarlo->Chain().Say(own ? "channelarm own" : "channelarm bus"), "ok");
      for (int board : {0, 1}) {
        const std::string line = "board " + std::to_string(board) + ": data connection accepted";
        const size_t connected = quarlo->Chain().Count("boardsim.out", line);
        ASSERT_EQ(quarlo->Chain().Say("reset " + std::to_string(board)), "ok");
        ASSERT_TRUE(Eventually([&] { return quarlo->Chain().Count("boardsim.out", line) > connected; }, 20000, 100))
            << Seen();
      }
    }
    if (c.fault) {
      const int board = c.board[6] - '0';
      const std::string line = "board " + std::to_string(board) + ": data connection accepted";
      ASSERT_NO_FATAL_FAILURE(Arm());
      const size_t connected = quarlo->Chain().Count("boardsim.out", line);
      ASSERT_EQ(quarlo->Chain().Say(c.fault), "ok");
      const auto lost = std::chrono::steady_clock::now();
      ASSERT_NO_FATAL_FAILURE(ToldBoardsWentAway(5000, lost, c.board));
      if (c.remedy) {
        ASSERT_EQ(quarlo->Chain().Say(c.remedy), "ok");
      } else {
        // primary has set the restarted board up again.
        ASSERT_TRUE(Eventually([&] { return quarlo->Chain().Count("boardsim.out", line) > connected; }, 20000, 100))
            << Seen();
      }
    }

    ASSERT_NO_FATAL_FAILURE(Arm());
    if (!c.fault) {
      // Armed on boards that do not show it: the window stays armed past the monitor's ticks.
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      EXPECT_EQ(Shown(*quarlo), StateShown::Armed) << Seen();
      EXPECT_FALSE(BoardsNow(*quarlo).Armed(0)) << "board 0 shows no arm";
    }
    ASSERT_NO_FATAL_FAILURE(Fire());
    const int shot = Shots(*quarlo);
    char name[32];
    std::snprintf(name, sizeof name, "DAT_%04d.sg2", ++saved);
    ASSERT_NO_FATAL_FAILURE(Save(name));
    ExpectWholeShot(name);
    ExpectOwnSignals(name, truth, shot);
  }

  // The trigger board refuses the arm: F2 says the arm failed, naming it, and arms nothing.
  ASSERT_EQ(quarlo->Chain().Say("fault 2 noarm"), "ok");
  ASSERT_NO_FATAL_FAILURE(PressInMain("F2"));
  ASSERT_NO_FATAL_FAILURE(
      ToldInBox("Arm failed", "Arm failed: board 2 did not take the arm.\nThe instrument is not armed.", "real_arm_failed"));
  EXPECT_FALSE(real_program::Armed(*quarlo));
  ASSERT_EQ(quarlo->Chain().Say("clear 2"), "ok");

  // A channel board restarts while the shot is being recorded: the shot is incomplete, not stacked,
  // and the window does not arm again by itself.
  ASSERT_NO_FATAL_FAILURE(Arm());
  const size_t connected = quarlo->Chain().Count("boardsim.out", "board 0: data connection accepted");
  ASSERT_EQ(quarlo->Chain().Say("fire").rfind("ok shot", 0), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(quarlo->Chain().Say("reset 0"), "ok");
  ASSERT_NO_FATAL_FAILURE(ToldInBox("Shot incomplete",
                                    "Board 0 lost the arm or restarted while the\nshot was recorded or sent: the shot is "
                                    "incomplete\nand was not stacked. Arm again to repeat it.",
                                    "real_shot_incomplete"));
  EXPECT_TRUE(Shows(*quarlo, StateShown::NoData)) << Seen();
  ASSERT_TRUE(Eventually(
      [&] { return quarlo->Chain().Count("boardsim.out", "board 0: data connection accepted") > connected; }, 20000,
      100))
      << Seen();
  // The next F2 takes the shot whole.
  ASSERT_NO_FATAL_FAILURE(Arm());
  ASSERT_NO_FATAL_FAILURE(Fire());
  const int shot = Shots(*quarlo);
  char name[32];
  std::snprintf(name, sizeof name, "DAT_%04d.sg2", ++saved);
  ASSERT_NO_FATAL_FAILURE(Save(name));
  ExpectWholeShot(name);
  ExpectOwnSignals(name, truth, shot);

  ASSERT_TRUE(quarlo->Close(quarlo->MainWindow()));
  CloseMessageBoxes();
  EXPECT_EQ(quarlo->Wait(20000), 0) << quarlo->Output();
}

TEST_F(RealFieldFaults, ThirtyShotsFiredTheMomentTheWindowSaysArmedAreAllStacked) {
  // Stacks of three, each saved by itself; after each shot and each save the program arms again.
  quarlo->WriteSettings(
      "[Acquisition]\nSampleInterval=1000\nNoOfSamples=1024\nNoOfStacks=3\nStackingMode=1\n"
      "RearmMode=1\nNoiseMonitorEnabled=0\n[Layout/TraceMap]\nNrOfActiveTraces=28\n");
  ASSERT_TRUE(quarlo->StartInstrument(kBoards, kBoardCount)) << quarlo->Error();
  ASSERT_TRUE(quarlo->Start()) << quarlo->Error();
  // The new acquisition's warm-up arms the boards for a moment; only the F2 after it arms.
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition());
  ASSERT_NO_FATAL_FAILURE(PressInMain("F2"));
  constexpr int kShots = 30;
  for (int shot = 1; shot <= kShots; ++shot) {
    SCOPED_TRACE("shot " + std::to_string(shot));
    ASSERT_TRUE(Shows(*quarlo, StateShown::Armed)) << Seen();
    const std::string fired = quarlo->Chain().Say("fire");
    ASSERT_EQ(fired, "ok shot " + std::to_string(shot)) << Seen();
    // The window takes the shot into its stack, or saves the full stack, and arms again by
    // itself: it says armed, and the boards hold an arm given since the shot (an arm clears the
    // shot's trigger latch).
    ASSERT_TRUE(Eventually(
                    [&] {
                      if (Shown(*quarlo) != StateShown::Armed) return false;
                      const quarlo_test::BoardsimStatus status = BoardsNow(*quarlo);
                      return status.shot >= shot && status.ArmedAnew(kTrigBoard);
                    },
                    20000, 20))
        << Seen();
  }
  const int records = kShots / 3;
  char last[32];
  std::snprintf(last, sizeof last, "/DAT_%04d.sg2", records);
  ASSERT_TRUE(RealQuarlo::WaitForFile(quarlo->work + last, 20000)) << Seen();
  // Armed again after the last save: Esc disarms, and the window closes.
  ASSERT_TRUE(Shows(*quarlo, StateShown::Armed)) << Seen();
  ASSERT_NO_FATAL_FAILURE(PressInMain("Escape"));
  ASSERT_TRUE(Shows(*quarlo, StateShown::NoData)) << Seen();
  EXPECT_EQ(Shots(*quarlo), kShots);

  // Every shot fired is in the files: each record a stack of three on every trace.
  int stacked = 0;
  for (int n = 1; n <= records; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "DAT_%04d.sg2", n);
    SCOPED_TRACE(name);
    const auto read = quarlo_test::ReadRecordFile(quarlo->work + "/" + name);
    ASSERT_TRUE(read) << "the file reads whole";
    const SeismicRecord& record = *read;
    ASSERT_EQ(record.Traces->GetCount(), kTraces);
    for (unsigned i = 0; i < kTraces; ++i) {
      EXPECT_EQ(record.Traces->Item(i)->StackCount, 3) << "trace " << i + 1;
    }
    stacked += record.Traces->Item(0)->StackCount;
  }
  EXPECT_EQ(stacked, kShots);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(quarlo->work)) {
    files += entry.path().extension() == ".sg2" ? 1 : 0;
  }
  EXPECT_EQ(files, size_t(records));

  ASSERT_TRUE(quarlo->Close(quarlo->MainWindow()));
  CloseMessageBoxes();
  EXPECT_EQ(quarlo->Wait(20000), 0) << quarlo->Output() << messages;
}

TEST_F(RealFieldFaults, ASaveKilledInTheMiddleLeavesNoTemporaryFileAfterTheNextStart) {
  // A save killed half-way, as a power cut would: its temporary file stays in the working folder.
  const std::string record = quarlo->work + "/DAT_0004.sg2";
  quarlo_test::WriteBytes(record, "the record before");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplacementFile out(wxString::FromUTF8(record));
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 3; ++i) out.Write(block.data(), block.size());
    raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(quarlo->work)) {
    files += ReplacementFile::IsLeftoverName(entry.path().filename().string()) ? 1 : 0;
  }
  ASSERT_EQ(files, 1u);

  ASSERT_TRUE(quarlo->Start()) << quarlo->Error();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(quarlo->work)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"DAT_0004.sg2"});
  EXPECT_EQ(RealQuarlo::Read(record), "the record before");
  ASSERT_TRUE(quarlo->Close(quarlo->MainWindow()));
  EXPECT_EQ(quarlo->Wait(20000), 0) << quarlo->Output();
}

}  // namespace

namespace {

TEST(RealCommandLine, AFileNamedOnTheCommandLineOpensOrTheProgramSaysWhyNot) {
  {
    RealQuarlo quarlo("command_line_text");
    quarlo_test::WriteBytes(quarlo.work + "/notes.txt", "first line of the notes\nsecond\n");
    ASSERT_TRUE(quarlo.Start({"notes.txt"})) << quarlo.Error();
    const unsigned long viewer = quarlo.WaitForWindow("Textfile viewer", 15000);
    ASSERT_NE(viewer, 0u) << quarlo.Output();
    ASSERT_TRUE(quarlo.WaitForFocus(viewer)) << quarlo.Focused();
    ASSERT_TRUE(quarlo.Press("Return"));
    EXPECT_TRUE(quarlo.WaitForWindowGone(viewer));
    ASSERT_TRUE(quarlo.Close(quarlo.MainWindow()));
    EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
  }
  {
    RealQuarlo quarlo("command_line_missing");
    ASSERT_TRUE(quarlo.Start({"gone.sg2"})) << quarlo.Error();
    const unsigned long box = quarlo.WaitForWindow("Error", 15000);
    ASSERT_NE(box, 0u) << quarlo.Output();
    ASSERT_TRUE(quarlo.WaitForFocus(box)) << quarlo.Focused();
    EXPECT_EQ(quarlo.FocusedDialogText(), "Could not open file " + quarlo.work +
                                              "/gone.sg2 for reading.\nNo such file or directory");
    ASSERT_TRUE(quarlo.Press("Return"));
    EXPECT_TRUE(quarlo.WaitForWindowGone(box));
    ASSERT_TRUE(quarlo.Close(quarlo.MainWindow()));
    EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
  }
}

}  // namespace
