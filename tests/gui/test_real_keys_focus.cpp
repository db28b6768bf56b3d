// The built Quarlo program's keys and windows where no window manager runs, as on the instrument:
// the test types every key into whatever has the X input focus, gives no window the focus and
// moves the pointer nowhere. The program takes the focus itself at start-up, hands it to each of
// its boxes, dialogs and viewers and takes it back when they close; a box shows over the dialog
// or the box it belongs to and leaves that one above the main window; keys typed ahead go to the
// dialog the key before them opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "RealProgramSteps.h"

using namespace real_program;

namespace {

// Where `window` lies in the X server's stack, counted from the bottom; -1 when it is not there.
int StackPlace(unsigned long window) {
  const std::vector<unsigned long> stack = RealQuarlo::Stacking();
  const auto at = std::find(stack.begin(), stack.end(), window);
  return at == stack.end() ? -1 : static_cast<int>(at - stack.begin());
}

class RealKeysAndWindows : public RealProgram {
 protected:
  // Esc in the main window disarms: the window waits in "No data" and the boards hold no arm.
  static void EscapeDisarms(RealQuarlo& quarlo) {
    ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "Escape")) << Seen(quarlo);
    EXPECT_TRUE(Shows(quarlo, StateShown::NoData)) << Seen(quarlo);
    EXPECT_FALSE(Armed(quarlo)) << Seen(quarlo);
  }

  // Waits until `window` has the keys.
  static void ExpectFocus(RealQuarlo& quarlo, unsigned long window, const char* what) {
    EXPECT_TRUE(Eventually([&] { return quarlo.FocusWindow() == window; }, 10000))
        << what << " has no keys; the focus is on " << quarlo.FocusWindow() << " \""
        << quarlo.Title(quarlo.FocusWindow()) << "\"; " << Windows(quarlo);
  }
};

TEST_F(RealKeysAndWindows, F2RightAfterStartUpOpensAnAcquisitionInAWindowSmallerThanTheScreen) {
  RealQuarlo quarlo("real_focus_startup");
  StartAll(quarlo);

  // The window keeps its 800 x 600 (nothing maximises it) and start-up put the pointer beside it,
  // over no window of the program.
  const RealQuarlo::Rect main = RealQuarlo::Geometry(quarlo.MainWindow());
  const RealQuarlo::Rect screen = RealQuarlo::Screen();
  ASSERT_LT(main.width, screen.width);
  ASSERT_LT(main.height, screen.height);
  const auto [x, y] = RealQuarlo::Pointer();
  EXPECT_EQ(x, main.x + main.width + 10);
  EXPECT_EQ(y, main.y + main.height / 2);

  ExpectFocus(quarlo, quarlo.MainWindow(), "the main window");
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
  ASSERT_NO_FATAL_FAILURE(EscapeDisarms(quarlo));
  EXPECT_EQ(RealQuarlo::Pointer(), std::make_pair(x, y)) << "nothing moved the pointer";
}

TEST_F(RealKeysAndWindows, KeysWorkAfterABoxAndAfterTheReportViewerClose) {
  RealQuarlo quarlo("real_focus_viewer");
  StartAll(quarlo);
  const std::string report = quarlo.work + "/report.txt";
  std::ofstream(report) << "Line 7, shots 1 to 12: geophones checked.\n";

  // A box: it has the keys while it shows, and Return closes it.
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "shift+F1")) << Seen(quarlo);
  const unsigned long about = quarlo.WaitForWindow("About");
  ASSERT_NE(about, 0u) << Windows(quarlo);
  ExpectFocus(quarlo, about, "the About box");
  ASSERT_TRUE(quarlo.Press("Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(about));
  ExpectFocus(quarlo, quarlo.MainWindow(), "the main window after the box");

  // The report viewer, opened through File > Open with the file's path typed, closed with Esc.
  ASSERT_TRUE(quarlo.Press("ctrl+o"));
  const unsigned long open = quarlo.WaitForWindow("Open");
  ASSERT_NE(open, 0u) << Windows(quarlo);
  ExpectFocus(quarlo, open, "the file dialog");
  ASSERT_TRUE(quarlo.Press("ctrl+l"));
  ASSERT_TRUE(quarlo.Type(report));
  quarlo_test::SaveWindowScreenshot(open, "real_open_report");
  ASSERT_TRUE(quarlo.Press("Return"));
  const unsigned long viewer = quarlo.WaitForWindow("Textfile viewer");
  ASSERT_NE(viewer, 0u) << Windows(quarlo);
  ExpectFocus(quarlo, viewer, "the report viewer");
  quarlo_test::SaveWindowScreenshot(viewer, "real_report_viewer");
  ASSERT_TRUE(quarlo.Press("Escape"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(viewer)) << Windows(quarlo);
  ExpectFocus(quarlo, quarlo.MainWindow(), "the main window after the viewer");

  // The keys are the main window's again: F2 opens the acquisition, F2 arms it.
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
  ASSERT_NO_FATAL_FAILURE(EscapeDisarms(quarlo));
}

// Ctrl+F4 closes the acquisition's tab, and the widget that had the keys goes with it: F2 typed
// right behind it, before the program has been idle, opens the acquisition again.
TEST_F(RealKeysAndWindows, AKeyTypedRightBehindTheCloseOfATabReachesTheWindow) {
  RealQuarlo quarlo("real_focus_tab_closed");
  StartAll(quarlo);
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));
  // Ctrl+F4 alone closes it.
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "ctrl+F4")) << Seen(quarlo);
  ASSERT_TRUE(Eventually([&] { return !ShowsAcquisition(quarlo) && Shown(quarlo) == StateShown::Other; }, 20000))
      << Seen(quarlo);
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));

  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "ctrl+F4 F2", 1)) << Seen(quarlo);
  EXPECT_TRUE(Eventually([&] { return ShowsAcquisition(quarlo) && Shown(quarlo) == StateShown::NoData; },
                         20000))
      << "the F2 typed behind the close was lost: " << Seen(quarlo);
  ExpectFocus(quarlo, quarlo.MainWindow(), "the main window");
}

// The keypad types ahead: 9 (View Options, a modal dialog whose command waits until the program
// is idle) with keys right behind it, all sent at once the moment the window says "No data".
// The keys behind go to the dialog as if typed once it showed, never past it to the window below:
// Esc cancels it and the F2 behind then arms; an F2 alone stays in the dialog. Keys that passed
// it would leave View Options open over an armed window: a few tries of each.
TEST_F(RealKeysAndWindows, KeysTypedBehindTheKeyOfADialogGoToTheDialog) {
  RealQuarlo quarlo("real_focus_typed_ahead");
  StartAll(quarlo);
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));
  struct Case {
    const char* keys;
    bool dialogStays;
  };
  const Case cases[] = {{"9 Escape F2", false}, {"9 F2", true}};
  for (int attempt = 0; attempt < 5; ++attempt) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.keys) + ", try " + std::to_string(attempt));
      ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
      ASSERT_NO_FATAL_FAILURE(EscapeDisarms(quarlo));
      ASSERT_TRUE(quarlo.Press(c.keys, 0));
      if (c.dialogStays) {
        const unsigned long options = quarlo.WaitForWindow("View Options");
        ASSERT_NE(options, 0u) << Seen(quarlo);
        ExpectFocus(quarlo, options, "View Options");
        ASSERT_TRUE(quarlo.Press("Escape"));
        ASSERT_TRUE(quarlo.WaitForWindowGone(options)) << Seen(quarlo);
        // An F2 that reached the window would have started the arm before the dialog took
        // the keys.
        EXPECT_EQ(Shown(quarlo), StateShown::NoData) << Seen(quarlo);
        EXPECT_FALSE(Armed(quarlo)) << Seen(quarlo);
      } else {
        ASSERT_TRUE(Shows(quarlo, StateShown::Armed)) << Seen(quarlo);
        ASSERT_EQ(Windows(quarlo).find("View Options"), std::string::npos) << Seen(quarlo);
        ASSERT_NO_FATAL_FAILURE(EscapeDisarms(quarlo));
      }
    }
  }
}

TEST_F(RealKeysAndWindows, ABoxOverTheSetupDialogLeavesTheDialogUsable) {
  RealQuarlo quarlo("real_focus_setup");
  StartAll(quarlo);
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));

  // Setup > Noise monitor (3): the dialog above the main window, with the keys.
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "3")) << Seen(quarlo);
  const unsigned long setup = quarlo.WaitForWindow("Acquisition setup");
  ASSERT_NE(setup, 0u) << Windows(quarlo);
  ExpectFocus(quarlo, setup, "the setup dialog");
  EXPECT_GT(StackPlace(setup), StackPlace(quarlo.MainWindow()));

  // From OK six Tabs reach Graph min [dB]: a value far out of its range, and Return (OK) is
  // refused with a box on the dialog.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(quarlo.Press("Tab"));
  ASSERT_TRUE(quarlo.Type("5000"));
  ASSERT_TRUE(quarlo.Press("Return"));
  const unsigned long box = quarlo.WaitForWindow("entry refused");
  ASSERT_NE(box, 0u) << Windows(quarlo);
  ExpectFocus(quarlo, box, "the box");
  EXPECT_EQ(RealQuarlo::TransientFor(box), setup) << "the box belongs to the dialog";
  EXPECT_GT(StackPlace(box), StackPlace(setup));
  EXPECT_GT(StackPlace(setup), StackPlace(quarlo.MainWindow()));
  quarlo_test::SaveWindowScreenshot(quarlo.MainWindow(), "real_box_over_setup");

  // Closed: the dialog is above the main window again and has the keys.
  ASSERT_TRUE(quarlo.Press("Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(box)) << Windows(quarlo);
  ExpectFocus(quarlo, setup, "the setup dialog after the box");
  EXPECT_GT(StackPlace(setup), StackPlace(quarlo.MainWindow()));
  quarlo_test::SaveWindowScreenshot(quarlo.MainWindow(), "real_setup_after_box");

  // Usable: Esc cancels it, and the main window's keys work again (F2 arms).
  ASSERT_TRUE(quarlo.Press("Escape"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(setup)) << Windows(quarlo);
  ExpectFocus(quarlo, quarlo.MainWindow(), "the main window after the dialog");
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
  ASSERT_NO_FATAL_FAILURE(EscapeDisarms(quarlo));
}

TEST_F(RealKeysAndWindows, TheBoardsBoxRaisedOverTheArmedBoxBelongsToItAndEachTakesTheKeysInTurn) {
  RealQuarlo quarlo("real_focus_box_over_box");
  StartAll(quarlo);
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));

  // Setup > Sampling (1) while armed: the box that refuses it, on the main window, with the keys.
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "1"));
  const unsigned long armed = quarlo.WaitForWindow("Instrument is armed");
  ASSERT_NE(armed, 0u) << Seen(quarlo);
  ExpectFocus(quarlo, armed, "the armed box");

  // A board goes away under the armed instrument while the box is open: the boards box shows
  // over it and belongs to it, and has the keys.
  ASSERT_EQ(quarlo.Chain().Say("down 1").rfind("ok", 0), 0u);
  const unsigned long boards = quarlo.WaitForWindow("Measurement boards are not online", 8000);
  ASSERT_NE(boards, 0u) << Seen(quarlo);
  ExpectFocus(quarlo, boards, "the boards box");
  EXPECT_EQ(RealQuarlo::TransientFor(boards), armed) << "the boards box belongs to the box under it";
  EXPECT_GT(StackPlace(boards), StackPlace(armed));
  EXPECT_GT(StackPlace(armed), StackPlace(quarlo.MainWindow()));
  quarlo_test::SaveWindowScreenshot(quarlo.MainWindow(), "real_boards_box_over_armed_box");

  // Return closes the boards box: the armed box has the keys again, and Return closes it too.
  ASSERT_TRUE(quarlo.Press("Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(boards)) << Seen(quarlo);
  ExpectFocus(quarlo, armed, "the armed box after the boards box");
  EXPECT_GT(StackPlace(armed), StackPlace(quarlo.MainWindow()));
  ASSERT_TRUE(quarlo.Press("Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(armed)) << Seen(quarlo);
  ExpectFocus(quarlo, quarlo.MainWindow(), "the main window after both boxes");
  EXPECT_NE(Shown(quarlo), StateShown::Armed) << Seen(quarlo);
  EXPECT_FALSE(Armed(quarlo)) << Seen(quarlo);
}

TEST_F(RealKeysAndWindows, TheNoiseMonitorStaysAboveTheMainWindowAfterABoxOnTheMainWindow) {
  RealQuarlo quarlo("real_focus_monitor");
  // The noise monitor opens beside the acquisition when it arms.
  StartAll(quarlo,
           "[Acquisition]\nSampleInterval=1000\nNoOfSamples=1024\nNoOfStacks=4\nStackingMode=3\n"
           "NoiseMonitorEnabled=1\n[Layout/TraceMap]\nNrOfActiveTraces=28\n");
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
  const unsigned long monitor = quarlo.WaitForWindow("Noise Monitor");
  ASSERT_NE(monitor, 0u) << Windows(quarlo);
  EXPECT_GT(StackPlace(monitor), StackPlace(quarlo.MainWindow()));

  // No modal dialog runs: the About box belongs to the main window, which the toolkit raises
  // under it. Once the box is closed the monitor lies above the main window again.
  ASSERT_TRUE(quarlo.Press("shift+F1"));
  const unsigned long about = quarlo.WaitForWindow("About");
  ASSERT_NE(about, 0u) << Windows(quarlo);
  ExpectFocus(quarlo, about, "the About box");
  EXPECT_GT(StackPlace(about), StackPlace(monitor));
  ASSERT_TRUE(quarlo.Press("Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(about));
  ExpectFocus(quarlo, quarlo.MainWindow(), "the main window after the box");
  EXPECT_TRUE(Eventually(
      [&] { return StackPlace(monitor) > StackPlace(quarlo.MainWindow()); }, 5000))
      << "the monitor under the main window";
  quarlo_test::SaveWindowScreenshot(quarlo.MainWindow(), "real_monitor_after_box");

  // The keys are the acquisition's: Esc disarms, and the monitor goes with the arm.
  ASSERT_NO_FATAL_FAILURE(EscapeDisarms(quarlo));
  EXPECT_TRUE(quarlo.WaitForWindowGone(monitor)) << Windows(quarlo);
}

}  // namespace
