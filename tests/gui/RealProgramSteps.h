// What the end-to-end tests of the built program share: the instrument (two channel boards and a
// 4-channel trigger board, 28 channels), the settings they start from, and the operator's steps
// with their checks against boardsim (armed, shots), the screen and the saved files. The steps
// type their keys once the program has given the main window the focus, as no window manager
// hands it out on the instrument, and each ends when the operator sees its outcome: the
// acquisition field of the status bar (StateField.h), the saved file; never after a pause.
#pragma once

#include <gtest/gtest.h>

#include <wx/wfstream.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RealShotTruth.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/TraceArray.h"
#include "support/BoardsimStatus.h"
#include "support/Eventually.h"
#include "support/GuiTest.h"
#include "support/RealQuarlo.h"
#include "support/RecordFile.h"
#include "support/StateField.h"

namespace real_program {

using quarlo_test::RealQuarlo;
using quarlo_test::StateShown;

inline const std::vector<std::string> kBoards{"--boards", "std,std,trig:4"};
// The same boards with channel boards of both kinds: board 0 shows the instrument's arm line, board
// 1 shows only an arm of its own (the arm goes to the trigger board alone).
inline const std::vector<std::string> kMixedBoards{"--boards", "std,std,trig:4", "--cmd", "channelarm 1 own"};
inline constexpr int kBoardCount = 3;
// The board the arm is sent to, which shows it whatever kind the channel boards are.
inline constexpr int kTrigBoard = 2;
inline constexpr int kChannelCount = 28;  // two boards of twelve channels and the trigger board's four

// boardsim's arguments for the instrument with the noise-free truth of every shot dumped into
// `truth`.
inline std::vector<std::string> BoardsDumpingTruth(const std::filesystem::path& truth) {
  std::vector<std::string> args = kBoards;
  args.insert(args.end(), {"--dump-truth", truth.string()});
  return args;
}

// Short shots of every channel, one shot a record, saved by the operator; without the noise
// monitor.
inline const char* const kOneShotSettings =
    "[Acquisition]\nSampleInterval=1000\nNoOfSamples=1024\nNoOfStacks=0\nStackingMode=3\n"
    "NoiseMonitorEnabled=0\n[Layout/TraceMap]\nNrOfActiveTraces=28\n";

// Up to four stacks of 1024 samples at 1 ms, one shot per arm; the record waits for the
// operator's save.
inline const char* const kStackingSettings =
    "[Acquisition]\nSampleInterval=1000\nNoOfSamples=1024\nNoOfStacks=4\nStackingMode=3\n"
    "NoiseMonitorEnabled=0\n[Layout/TraceMap]\nNrOfActiveTraces=28\n";

// Each look asks boardsim or the X server: every 50 ms.
template <typename Pred>
inline bool Eventually(Pred done, int timeoutMs) {
  return quarlo_test::Eventually(done, timeoutMs, 50);
}

// boardsim's status: the shot it has reached and every board's status word.
inline quarlo_test::BoardsimStatus BoardsNow(RealQuarlo& quarlo) {
  return quarlo_test::ParseBoardsimStatus(quarlo.Chain().Say("status"));
}

// boardsim's status words: the trigger board armed (its ARM bit).
inline bool Armed(RealQuarlo& quarlo) { return BoardsNow(quarlo).Armed(kTrigBoard); }

// The shot number boardsim has reached.
inline int Shots(RealQuarlo& quarlo) { return BoardsNow(quarlo).shot; }

// What the main window's acquisition field shows now, read off the screen.
inline StateShown Shown(RealQuarlo& quarlo) { return quarlo_test::ShownState(quarlo.MainWindow()); }

// Waits until the acquisition field shows `state`.
inline bool Shows(RealQuarlo& quarlo, StateShown state, int timeoutMs = 20000) {
  return Eventually([&] { return Shown(quarlo) == state; }, timeoutMs);
}

// The program's windows, for failure messages.
inline std::string Windows(RealQuarlo& quarlo) { return quarlo.WindowTitles(); }

// What the operator and the boards show, for failure messages: the acquisition field, the
// windows, the focus and boardsim's status.
inline std::string Seen(RealQuarlo& quarlo) {
  return std::string("the field shows ") + quarlo_test::StateShownName(Shown(quarlo)) +
         "; windows: " + Windows(quarlo) + "; " + quarlo.Focused() +
         "; boardsim: " + quarlo.Chain().Say("status");
}

// `key` typed into the main window once it has the focus opens the window titled `title`, and the
// program gives that the keys: the window, or 0 (a failure noted).
inline unsigned long OpenFromMain(RealQuarlo& quarlo, const std::string& key, const std::string& title) {
  if (!quarlo.Keys(quarlo.MainWindow(), key)) {
    ADD_FAILURE() << "the main window never gets the keys: " << quarlo.Focused();
    return 0;
  }
  const unsigned long window = quarlo.WaitForWindow(title);
  if (window == 0) {
    ADD_FAILURE() << "no \"" << title << "\": " << Windows(quarlo);
  } else if (!quarlo.WaitForFocus(window)) {
    ADD_FAILURE() << "\"" << title << "\" never gets the keys: " << quarlo.Focused();
    return 0;
  }
  return window;
}

// The box whose title holds `title` that the last keys brought up: its text read (a screenshot
// kept as `screen` unless that is empty), closed with Return; "" when none showed within 5 s.
inline std::string ReadAndCloseBox(RealQuarlo& quarlo, const std::string& title, const std::string& screen = "") {
  const unsigned long box = quarlo.WaitForWindow(title, 5000);
  if (box == 0) return "";
  if (!quarlo.WaitForFocus(box)) {
    ADD_FAILURE() << "the box never gets the keys: " << quarlo.Focused();
    return "";
  }
  if (!screen.empty()) quarlo_test::SaveWindowScreenshot(box, screen);
  const std::string said = quarlo.FocusedDialogText();
  EXPECT_TRUE(quarlo.Press("Return"));
  EXPECT_TRUE(quarlo.WaitForWindowGone(box));
  return said;
}

// The acquisition's record view shows in the main window: its active background
// (ActivePlotBackgroundColour, 190, 230, 230) covers a good part of the window.
inline bool ShowsAcquisition(RealQuarlo& quarlo) {
  const RealQuarlo::Rect main = RealQuarlo::Geometry(quarlo.MainWindow());
  return RealQuarlo::CountColour(quarlo.MainWindow(), 190, 230, 230) >
         main.width * main.height / 10;
}

// A record file read back, or null.
inline std::unique_ptr<SeismicRecord> ReadRecord(const std::string& path) {
  return quarlo_test::ReadRecordFile(path);
}

// The window has taken shot `shot` (boardsim's number) into its stack: it shows "Data in memory"
// (a shot at a time, the operator arms the next), or "<<< ARMED >>>" again for the next shot of an
// automatic stack with the boards armed anew since the shot (the arm that follows the stacking
// clears the shot's trigger latch; the window showed the trigger and the transfer in between).
inline bool TookShot(RealQuarlo& quarlo, int shot) {
  switch (Shown(quarlo)) {
    case StateShown::DataInMemory:
      return true;
    case StateShown::Armed: {
      const quarlo_test::BoardsimStatus status = BoardsNow(quarlo);
      return status.shot >= shot && status.ArmedAnew(kTrigBoard);
    }
    default:
      return false;
  }
}

class RealProgram : public ::testing::Test {
 protected:
  // The instrument and the program on it, with the given settings file.
  void StartAll(RealQuarlo& quarlo, const std::string& settings = kStackingSettings,
                const std::vector<std::string>& boards = kBoards) {
    quarlo.WriteSettings(settings + std::string("[Main]\nWorkingDir=") + quarlo.work + "\n");
    ASSERT_TRUE(quarlo.StartInstrument(boards, kBoardCount)) << quarlo.Error();
    ASSERT_TRUE(quarlo.Start()) << quarlo.Error();
  }

  // F2 from the main window with no acquisition open opens one: its record view shows and its
  // field says "No data" (the window set the boards up before it showed).
  void OpenAcquisition(RealQuarlo& quarlo) {
    ASSERT_FALSE(ShowsAcquisition(quarlo));
    ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "F2")) << Seen(quarlo);
    ASSERT_TRUE(Eventually([&] { return ShowsAcquisition(quarlo) && Shown(quarlo) == StateShown::NoData; },
                           20000))
        << Seen(quarlo);
  }

  // F2 arms the acquisition in front: the window says "<<< ARMED >>>", and the boards hold the arm.
  void Arm(RealQuarlo& quarlo) {
    ASSERT_NE(Shown(quarlo), StateShown::Armed) << "armed before F2: " << Seen(quarlo);
    ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "F2")) << Seen(quarlo);
    ASSERT_TRUE(Shows(quarlo, StateShown::Armed)) << Seen(quarlo);
    EXPECT_TRUE(Armed(quarlo)) << Seen(quarlo);
  }

  // Waits until primary has set board `board` up again after it came back: its data connection,
  // the last step of the board's set-up, accepted once more than `before` times.
  void WaitForBoardBack(RealQuarlo& quarlo, int board, size_t before) {
    const std::string line = "board " + std::to_string(board) + ": data connection accepted";
    ASSERT_TRUE(Eventually([&] { return quarlo.Chain().Count("boardsim.out", line) > before; }, 30000))
        << quarlo.Chain().Output("boardsim.out");
  }

  // Takes board `board` off the network and waits until primary has seen its connection close.
  void BoardDown(RealQuarlo& quarlo, int board) {
    const std::string line = "connection closed by board " + std::to_string(board);
    const size_t before = quarlo.Chain().Count("primary.out", line);
    ASSERT_EQ(quarlo.Chain().Say("down " + std::to_string(board)).rfind("ok", 0), 0u);
    ASSERT_TRUE(Eventually([&] { return quarlo.Chain().Count("primary.out", line) > before; }, 30000))
        << quarlo.Chain().Output("primary.out");
  }

  // The boards-offline box: shown, read, screenshot, closed with OK; the window does not say
  // armed. It tells of boards offline at the arm, or, with `wentAway` ("Board 1"), of that board
  // gone away under the armed instrument.
  void ExpectBoardsOfflineBox(RealQuarlo& quarlo, const std::string& screen, int timeoutMs,
                              const std::string& wentAway = "") {
    const unsigned long box = quarlo.WaitForWindow("Measurement boards are not online", timeoutMs);
    ASSERT_NE(box, 0u) << Windows(quarlo);
    quarlo_test::SaveWindowScreenshot(box, screen);
    ASSERT_TRUE(Eventually([&] { return quarlo.FocusWindow() == box; }, 5000))
        << "the box has the keys";
    EXPECT_EQ(quarlo.FocusedDialogText(),
              !wentAway.empty() ? wentAway + " went away or lost the arm while\nthe instrument was armed: it "
                                  "is no longer armed.\nArm again once all boards are back.\n\nMore "
                                  "information is available on the About\npage from the Help menu."
                                : "All measurement boards must be available\nwhen arming the instrument.\n\n"
                                  "More information is available on the About\npage from the Help menu.");
    ASSERT_TRUE(quarlo.Press("Return"));
    ASSERT_TRUE(quarlo.WaitForWindowGone(box));
    EXPECT_NE(Shown(quarlo), StateShown::Armed) << Seen(quarlo);
  }

  // F3 saves the record in front to `path` (written whole under its name at once); the window
  // then waits in "No data" with the file's name in its field.
  void SaveWithF3(RealQuarlo& quarlo, const std::string& path) {
    ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "F3")) << Seen(quarlo);
    ASSERT_TRUE(quarlo.WaitForFile(path, 20000)) << Seen(quarlo);
    ASSERT_TRUE(Shows(quarlo, StateShown::NoData)) << Seen(quarlo);
  }

  // A shot fired into the armed instrument: boardsim takes it as the next shot, and the window
  // takes it into its stack (TookShot).
  void Shot(RealQuarlo& quarlo) {
    ASSERT_EQ(Shown(quarlo), StateShown::Armed) << Seen(quarlo);
    const int before = Shots(quarlo);
    const std::string fired = quarlo.Chain().Say("fire");
    ASSERT_EQ(fired, "ok shot " + std::to_string(before + 1)) << Seen(quarlo);
    ASSERT_TRUE(Eventually([&] { return TookShot(quarlo, before + 1); }, 30000)) << Seen(quarlo);
  }

  // F2 arms the acquisition in front, a shot, F3 saves it to DAT_0001.sg2, read back into
  // `record`: a trace of `samples` samples for each of the instrument's channels, trace j on
  // channel j + 1 with one stack, and each measurement channel's (the first 24) holding its own
  // channel's signal of the shot, whose truth boardsim dumped into `truth`.
  void ShootSaveAndCheckSignals(RealQuarlo& quarlo, const std::filesystem::path& truth, int samples,
                                std::unique_ptr<SeismicRecord>* record) {
    ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
    ASSERT_NO_FATAL_FAILURE(Shot(quarlo));
    const int shot = Shots(quarlo);
    const std::string saved = quarlo.work + "/DAT_0001.sg2";
    ASSERT_NO_FATAL_FAILURE(SaveWithF3(quarlo, saved));
    *record = ReadRecord(saved);
    ASSERT_NE(*record, nullptr);
    const TraceArray& traces = *(*record)->Traces;
    ASSERT_EQ(traces.GetCount(), static_cast<unsigned>(kChannelCount));
    for (unsigned j = 0; j < traces.GetCount(); ++j) {
      const Trace& trace = *traces.Item(j);
      EXPECT_EQ(trace.MapItem.channel, static_cast<int>(j) + 1) << j;
      EXPECT_EQ(trace.StackCount, 1u) << j;
      EXPECT_EQ(trace.Samples.size(), static_cast<size_t>(samples)) << j;
    }
    std::vector<const Trace*> measured;
    for (unsigned j = 0; j < static_cast<unsigned>(real_truth::kGeophones); ++j) measured.push_back(traces.Item(j));
    real_truth::ExpectOwnSignals(measured, truth, shot);
  }
};

}  // namespace real_program
