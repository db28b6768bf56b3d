// What the end-to-end tests of the built program share: the instrument (two channel boards and a
// 4-channel trigger board, 28 channels), the settings they start from, and the operator's steps
// with their checks against boardsim (armed, shots), the screen and the saved files. The steps
// type their keys into whatever has the focus: the program takes it itself, as no window manager
// hands it out on the instrument.
#pragma once

#include <gtest/gtest.h>

#include <wx/wfstream.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/TraceArray.h"
#include "support/Eventually.h"
#include "support/GuiTest.h"
#include "support/RealQuarlo.h"
#include "support/RecordFile.h"

namespace real_program {

using quarlo_test::RealQuarlo;

inline const std::vector<std::string> kBoards{"--boards", "std,std,trig:4"};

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

// boardsim's status words: board 0 armed (its ARM bit).
inline bool Armed(RealQuarlo& quarlo) {
  const std::string reply = quarlo.Chain().Say("status");
  const size_t at = reply.find(" 0:0x");
  return at != std::string::npos && (std::stoi(reply.substr(at + 5, 2), nullptr, 16) & 0x01) != 0;
}

// The shot number boardsim has reached.
inline int Shots(RealQuarlo& quarlo) {
  const std::string reply = quarlo.Chain().Say("status");
  return reply.rfind("ok shot ", 0) == 0 ? std::stoi(reply.substr(8)) : -1;
}

// The program's windows, for failure messages.
inline std::string Windows(RealQuarlo& quarlo) {
  std::string titles;
  for (unsigned long window : quarlo.Windows()) titles += "\"" + quarlo.Title(window) + "\" ";
  return titles;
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

class RealProgram : public ::testing::Test {
 protected:
  // The instrument and the program on it, with the given settings file.
  void StartAll(RealQuarlo& quarlo, const std::string& settings = kStackingSettings) {
    quarlo.WriteSettings(settings + std::string("[Main]\nWorkingDir=") + quarlo.work + "\n");
    ASSERT_TRUE(quarlo.StartInstrument(kBoards, 3)) << quarlo.Error();
    ASSERT_TRUE(quarlo.Start()) << quarlo.Error();
  }

  // F2 from the main window with no acquisition open opens one: its record view shows.
  void OpenAcquisition(RealQuarlo& quarlo) {
    ASSERT_FALSE(ShowsAcquisition(quarlo));
    ASSERT_TRUE(quarlo.Press("F2"));
    ASSERT_TRUE(Eventually([&] { return ShowsAcquisition(quarlo); }, 20000)) << Windows(quarlo);
    // The window sets the boards up once it shows; F2 then arms.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  }

  // F2 arms the acquisition in front; the boards say so.
  void Arm(RealQuarlo& quarlo) {
    ASSERT_TRUE(quarlo.Press("F2"));
    ASSERT_TRUE(Eventually([&] { return Armed(quarlo); }, 20000)) << quarlo.Chain().Say("status");
  }

  // Waits until primary has set board `board` up again after it came back (its data connection
  // accepted once more than `before` times).
  void WaitForBoardBack(RealQuarlo& quarlo, int board, size_t before) {
    const std::string line = "board " + std::to_string(board) + ": data connection accepted";
    ASSERT_TRUE(Eventually([&] { return quarlo.Chain().Count("boardsim.out", line) > before; }, 30000))
        << quarlo.Chain().Output("boardsim.out");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }

  // The boards-offline box: shown, read, screenshot, closed with OK. It tells of boards offline
  // at the arm, or, `whileArmed`, of boards that went away under the armed instrument.
  void ExpectBoardsOfflineBox(RealQuarlo& quarlo, const std::string& screen, int timeoutMs,
                              bool whileArmed = false) {
    const unsigned long box = quarlo.WaitForWindow("Measurement boards are not online", timeoutMs);
    ASSERT_NE(box, 0u) << Windows(quarlo);
    quarlo_test::SaveWindowScreenshot(box, screen);
    ASSERT_TRUE(Eventually([&] { return quarlo.FocusWindow() == box; }, 5000))
        << "the box has the keys";
    EXPECT_EQ(quarlo.FocusedDialogText(),
              whileArmed ? "The measurement boards went away while\nthe instrument was armed: it is "
                           "no longer armed.\nArm again once all boards are back.\n\nMore "
                           "information is available on the About\npage from the Help menu."
                         : "All measurement boards must be available\nwhen arming the instrument.\n\n"
                           "More information is available on the About\npage from the Help menu.");
    ASSERT_TRUE(quarlo.Press("Return"));
    ASSERT_TRUE(quarlo.WaitForWindowGone(box));
  }

  // F3 saves the record in front to `path`: there within ten seconds, then given a moment to be
  // written out.
  void SaveWithF3(RealQuarlo& quarlo, const std::string& path) {
    ASSERT_TRUE(quarlo.Press("F3"));
    ASSERT_TRUE(quarlo.WaitForFile(path, 10000)) << Windows(quarlo);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  }

  // A shot fired into the armed instrument, taken when the boards are idle again.
  void Shot(RealQuarlo& quarlo) {
    const int before = Shots(quarlo);
    ASSERT_EQ(quarlo.Chain().Say("fire").rfind("ok", 0), 0u);
    ASSERT_TRUE(Eventually([&] { return Shots(quarlo) > before && !Armed(quarlo); }, 20000))
        << quarlo.Chain().Say("status") << "\n" << Windows(quarlo);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }
};

}  // namespace real_program
