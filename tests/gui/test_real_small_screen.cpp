// The built Quarlo program on the instrument's own screen, 800 x 600 with no window manager,
// driven from outside as an operator would:
// - the battery runs low while the acquisition setup dialog is open: the dialog lies wholly on the
//   screen, the power-off countdown shows above it (read off the screen) while the dialog keeps
//   the keys, and the program powers off;
// - a save that cannot write its file: one box names the cause, the shot stays in memory, the
//   next key reaches the main window, and the save once the file's place is free writes it.
// Each case runs in a process of its own (ctest -R gui_real_small_screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RealProgramSteps.h"
#include "records/SeismicRecord.h"
#include "records/TraceArray.h"
#include "support/Eventually.h"
#include "support/GuiTest.h"
#include "support/RealQuarlo.h"
#include "support/RecordFile.h"
#include "support/StateField.h"

using quarlo_test::Eventually;
using quarlo_test::RealQuarlo;
using quarlo_test::StateShown;
using real_program::Shows;

namespace {

namespace fs = std::filesystem;

constexpr unsigned kTraces = 28;  // the registry's channels: two boards of twelve and four
// The countdown's window, found by its title.
const char* const kCountdown = "Shutdown countdown";

class RealSmallScreen : public real_program::RealProgram {
 protected:
  void SetUp() override {
    const RealQuarlo::Rect screen = RealQuarlo::Screen();
    ASSERT_EQ(screen.width, 800) << "the instrument's screen (QUARLO_TEST_SCREEN=800x600x24)";
    ASSERT_EQ(screen.height, 600);
    quarlo = std::make_unique<RealQuarlo>(
        std::string("small_screen_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_NO_FATAL_FAILURE(StartAll(*quarlo, real_program::kOneShotSettings));
  }

  // What the program shows, for failure messages.
  std::string Seen() { return real_program::Seen(*quarlo); }

  // The program's windows besides the main window and the countdown.
  std::vector<unsigned long> Boxes() {
    std::vector<unsigned long> boxes;
    for (unsigned long window : quarlo->Windows()) {
      if (window != quarlo->MainWindow() && quarlo->Title(window) != kCountdown) {
        boxes.push_back(window);
      }
    }
    return boxes;
  }

  // `keys` once the main window has the focus.
  void PressInMain(const std::string& keys) {
    ASSERT_TRUE(quarlo->Keys(quarlo->MainWindow(), keys)) << Seen();
  }

  static void ExpectOnScreen(const RealQuarlo::Rect& rect, const std::string& what) {
    EXPECT_GE(rect.x, 0) << what;
    EXPECT_GE(rect.y, 0) << what;
    EXPECT_LE(rect.x + rect.width, 800) << what << " is " << rect.width << " wide at x " << rect.x;
    EXPECT_LE(rect.y + rect.height, 600) << what << " is " << rect.height << " high at y " << rect.y;
  }

  std::unique_ptr<RealQuarlo> quarlo;
};

TEST_F(RealSmallScreen, TheCountdownShowsAboveTheSetupDialogWhichKeepsTheKeys) {
  const unsigned long main = quarlo->MainWindow();
  ExpectOnScreen(RealQuarlo::Geometry(main), "the main window");
  ASSERT_NO_FATAL_FAILURE(PressInMain("1"));  // Setup > Sampling
  const unsigned long setup = quarlo->WaitForWindow("Acquisition setup");
  ASSERT_NE(setup, 0u) << Seen();
  ASSERT_TRUE(quarlo->WaitForFocus(setup)) << Seen();
  // Its OK and Cancel lie on the screen, and so does every other part of it.
  ExpectOnScreen(RealQuarlo::Geometry(setup), "the acquisition setup dialog");

  // 9.0 V on the internal battery alone: the shown voltage falls by 0.5 V a second to 9.5 V,
  // then the countdown runs.
  quarlo->SetBattery(RealQuarlo::kLowBattery);
  const unsigned long notice = quarlo->WaitForWindow(kCountdown, 30000);
  ASSERT_NE(notice, 0u) << Seen();
  const RealQuarlo::Rect at = RealQuarlo::Geometry(notice);
  ExpectOnScreen(at, "the countdown");
  // Over the status bar's state field at the bottom of the main window.
  const RealQuarlo::Rect window = RealQuarlo::Geometry(main);
  EXPECT_GE(at.y, window.y + window.height - 40);
  EXPECT_GT(at.width, 150);
  // Above the dialog in the X server's stack.
  const auto above = [&] {
    const std::vector<unsigned long> stack = RealQuarlo::Stacking();
    const auto dialog = std::find(stack.begin(), stack.end(), setup);
    const auto countdown = std::find(stack.begin(), stack.end(), notice);
    return dialog != stack.end() && countdown != stack.end() && countdown > dialog;
  };
  EXPECT_TRUE(Eventually(above, 5000, 50)) << "the countdown is stacked below the setup dialog";
  // On the screen: the field blinks red with the battery's low text, a second on, a second off.
  const int area = at.width * at.height;
  EXPECT_TRUE(Eventually([&] { return RealQuarlo::CountColour(notice, 255, 0, 0) > area / 2; },
                         5000, 100))
      << "no red countdown on the screen";
  quarlo_test::SaveWindowScreenshot(main, "real_small_screen_countdown");
  // The dialog keeps the keys: the countdown takes none.
  EXPECT_EQ(quarlo->FocusWindow(), setup) << Seen();

  // The countdown runs out: every dialog ends, the program powers the instrument off.
  EXPECT_EQ(quarlo->Wait(40000), 0) << Seen() << "\n" << quarlo->Output();
  EXPECT_EQ(quarlo->PowerLog(), "poweroff\n");
}

TEST_F(RealSmallScreen, AFailedSaveShowsOneBoxWithItsCauseAndTheNextKeyReachesTheWindow) {
  const std::string path = quarlo->work + "/DAT_0001.sg2";
  ASSERT_NO_FATAL_FAILURE(PressInMain("F2"));
  ASSERT_TRUE(Shows(*quarlo, StateShown::NoData)) << Seen();
  ASSERT_NO_FATAL_FAILURE(PressInMain("F2"));
  ASSERT_TRUE(Shows(*quarlo, StateShown::Armed)) << Seen();
  ASSERT_EQ(quarlo->Chain().Say("fire").rfind("ok", 0), 0u);
  ASSERT_TRUE(Shows(*quarlo, StateShown::DataInMemory)) << Seen();
  // Saved by the operator (Ctrl+S), then the record's own file is taken by a folder: its next
  // save cannot write it.
  ASSERT_NO_FATAL_FAILURE(PressInMain("ctrl+s"));
  ASSERT_TRUE(Eventually([&] { return quarlo_test::ReadRecordFile(path) != nullptr; }, 10000, 50)) << Seen();
  fs::remove(path);
  fs::create_directories(path);

  std::string cause;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_NO_FATAL_FAILURE(PressInMain("F3"));
    const unsigned long box = quarlo->WaitForWindow("Error", 10000);
    ASSERT_NE(box, 0u) << Seen();
    ExpectOnScreen(RealQuarlo::Geometry(box), "the box");
    const std::string text = quarlo->DialogText(box);
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find('\n'), std::string::npos) << "the system's cause follows: " << text;
    if (attempt == 1) {
      cause = text;
      quarlo_test::SaveWindowScreenshot(box, "real_small_screen_failed_save");
    } else {
      EXPECT_EQ(text, cause);
    }
    ASSERT_TRUE(quarlo->Press("Return"));
    ASSERT_TRUE(quarlo->WaitForWindowGone(box)) << Seen();
    // No second box follows: the data wait in memory and the main window has the keys again.
    ASSERT_TRUE(Shows(*quarlo, StateShown::DataInMemory)) << Seen();
    ASSERT_TRUE(quarlo->WaitForFocus(quarlo->MainWindow())) << Seen();
    EXPECT_TRUE(Boxes().empty()) << Seen();
  }

  // The file's place is free again: F3 writes the shot kept in memory.
  fs::remove(path);
  ASSERT_NO_FATAL_FAILURE(PressInMain("F3"));
  ASSERT_TRUE(quarlo->WaitForFile(path, 10000)) << Seen();
  const auto record = quarlo_test::ReadRecordFile(path);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->Traces->GetCount(), kTraces);
  EXPECT_EQ(record->Traces->Item(0)->StackCount, 1u);
}

}  // namespace
