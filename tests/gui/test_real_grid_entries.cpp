// Slips of the finger in the built program's grids, typed through the X server into whatever has
// the focus: "x1" on a selected channel cell of the receiver spread and "1O" in a receiver cell of
// the layout geometry are each refused in a box naming the cell, and change nothing: the shot
// saved afterwards still has every trace on its own channel and every receiver where it was.
#include <gtest/gtest.h>

#include <string>

#include "RealProgramSteps.h"
#include "records/Trace.h"

using namespace real_program;

namespace {

// Receiver 1 holds more digits than two decimals show; the others lie on a line.
std::string Settings() {
  std::string settings = std::string(kStackingSettings) + "[Layout]\n";
  for (int n = 1; n <= 28; ++n) {
    settings += "Receiver-" + std::to_string(n) + "=" +
                (n == 1 ? std::string("X=28.8123456 Y=0.5 Z=-1")
                        : "X=" + std::to_string(5 * n) + " Y=0 Z=0") +
                "\n";
  }
  return settings;
}

}  // namespace

TEST_F(RealProgram, AStrayKeyInTheSpreadAndALetterInALayoutCellAreRefusedByNameAndChangeNothing) {
  RealQuarlo quarlo("real_grid_entries");
  StartAll(quarlo, Settings());

  // Setup > Receiver spread: the cursor on trace 1's channel, Down to trace 2's; "x1", Return.
  const unsigned long spread = OpenFromMain(quarlo, "5", "Receiver spread");
  ASSERT_NE(spread, 0u);
  ASSERT_TRUE(quarlo.Press("Down"));
  ASSERT_TRUE(quarlo.Type("x1"));
  ASSERT_TRUE(quarlo.Press("Return"));
  const std::string channel = ReadAndCloseBox(quarlo, "Error message", "real_spread_refused");
  EXPECT_EQ(channel,
            "Error!\nChannel number \"x1\" (trace 2) is not a whole number.\nValid range [1,28]");
  // Tab goes to OK, Return presses it.
  ASSERT_TRUE(quarlo.WaitForFocus(spread)) << quarlo.Focused();
  ASSERT_TRUE(quarlo.Press("Tab Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(spread)) << Windows(quarlo);

  // Setup > Layout geometry: from the source X field on into the grid, right to trace 1's X;
  // "1O", Return.
  const unsigned long layout = OpenFromMain(quarlo, "6", "Layout geometry");
  ASSERT_NE(layout, 0u);
  ASSERT_TRUE(quarlo.Press("Tab Tab Tab Right"));
  ASSERT_TRUE(quarlo.Type("1O"));
  ASSERT_TRUE(quarlo.Press("Return"));
  const std::string cell =
      ReadAndCloseBox(quarlo, "Layout geometry: entry refused", "real_layout_cell_refused");
  EXPECT_EQ(cell, "Trace 1, X: enter a number from -10000000 to 10000000.");
  // Shift+Tab leaves the grid for the source Z field, where Return presses OK.
  ASSERT_TRUE(quarlo.WaitForFocus(layout)) << quarlo.Focused();
  ASSERT_TRUE(quarlo.Press("shift+Tab Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(layout)) << Windows(quarlo);

  // A shot, saved: every trace on its own channel, every receiver where the settings put it.
  ASSERT_TRUE(quarlo.WaitForFocus(quarlo.MainWindow())) << quarlo.Focused();
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));
  ASSERT_NO_FATAL_FAILURE(Arm(quarlo));
  ASSERT_NO_FATAL_FAILURE(Shot(quarlo));
  const std::string saved = quarlo.work + "/DAT_0001.sg2";
  ASSERT_NO_FATAL_FAILURE(SaveWithF3(quarlo, saved));
  const auto record = ReadRecord(saved);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->Traces->GetCount(), 28u);
  for (unsigned t = 0; t < 28; ++t) {
    const Trace& trace = *record->Traces->Item(t);
    EXPECT_EQ(trace.MapItem.channel, static_cast<int>(t) + 1) << "trace " << t + 1;
    const Location expected =
        t == 0 ? Location(28.8123456, 0.5, -1) : Location(5.0 * (t + 1), 0, 0);
    EXPECT_EQ(trace.ReceiverLocation, expected) << "trace " << t + 1;
  }

  ASSERT_TRUE(quarlo.Close(quarlo.MainWindow()));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
  const std::string settings = RealQuarlo::Read(quarlo.inst + "/Quarlo.txt");
  EXPECT_NE(settings.find("\nReceiver-1=X=28.8123456 Y=0.5 Z=-1\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\nTraceMapItem-2=2,1,1,1\n"), std::string::npos) << settings;
}
