// The built Quarlo program as the operator meets it, on boardsim (two channel boards and a
// 4-channel trigger board), primary and the real driver library, driven only with keys and clicks
// from outside.
#include <gtest/gtest.h>

#include "support/GuiTest.h"
#include "support/RealQuarlo.h"

using quarlo_test::RealQuarlo;

namespace {

const std::vector<std::string> kBoards{"--boards", "std,std,trig:4"};

}  // namespace

TEST(RealProgram, AboutNamesTheBoardsAndTheWindowClosesCleanly) {
  RealQuarlo quarlo("real_about");
  ASSERT_TRUE(quarlo.StartInstrument(kBoards, 3)) << quarlo.Error();
  ASSERT_TRUE(quarlo.Start()) << quarlo.Error();

  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "shift+F1"));
  const unsigned long about = quarlo.WaitForWindow("About");
  ASSERT_NE(about, 0u) << quarlo.Output();
  const std::string text = quarlo.DialogText(about);
  EXPECT_NE(text.find("3 boards, 24 measurement channels + 4 reference channels"), std::string::npos)
      << text;
  ASSERT_TRUE(quarlo.Keys(about, "Return"));
  EXPECT_TRUE(quarlo.WaitForWindowGone(about));

  ASSERT_TRUE(quarlo.Close(quarlo.MainWindow()));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
  EXPECT_EQ(quarlo.PowerLog(), "");
}
