// Numbers typed into the built program's spin fields through the X server, as the operator
// types them: the acquisition setup's delay takes "2,5" as 2.5 ms, and texts that are no whole
// number ("1-2", "e5", "0x10", "2,5") are refused with a box naming the field instead of being
// changed into another number; what OK stores reaches Quarlo.txt.
#include <gtest/gtest.h>

#include <string>

#include "RealProgramSteps.h"

using namespace real_program;

namespace {

class RealTypedNumbers : public RealProgram {
 protected:
  // Replaces the text of the focused field of `dialog` with `text` and presses Return (OK). The
  // refusal box that shows is read, closed and its text returned; "" when none showed.
  std::string TypeAndOk(RealQuarlo& quarlo, unsigned long dialog, const std::string& text) {
    if (!quarlo.WaitForFocus(dialog)) {
      ADD_FAILURE() << "the dialog never gets the keys: " << quarlo.Focused();
      return "";
    }
    EXPECT_TRUE(quarlo.Press("ctrl+a BackSpace"));
    EXPECT_TRUE(quarlo.Type(text));
    EXPECT_TRUE(quarlo.Press("Return"));
    return ReadAndCloseBox(quarlo, "entry refused");
  }
};

}  // namespace

TEST_F(RealTypedNumbers, TheDelayTakesDecimalsAndWholeNumberFieldsRefuseTheRestByName) {
  RealQuarlo quarlo("real_typed_numbers");
  StartAll(quarlo);
  const unsigned long setup = OpenFromMain(quarlo, "1", "Acquisition setup");  // Setup > Sampling
  ASSERT_NE(setup, 0u);
  // The operator clicks into the delay's entry (the Setup page's third row).
  ASSERT_TRUE(quarlo.Click(setup, 185, 167));
  for (const std::string text : {"1-2", "e5", "0x10"}) {
    SCOPED_TRACE("delay \"" + text + "\"");
    const std::string said = TypeAndOk(quarlo, setup, text);
    EXPECT_NE(said.find("Pretrig/delay [ms]"), std::string::npos) << said;
  }
  ASSERT_TRUE(quarlo.WaitForFocus(setup)) << quarlo.Focused();
  ASSERT_TRUE(quarlo.Press("ctrl+a BackSpace"));
  ASSERT_TRUE(quarlo.Type("2,5"));
  ASSERT_TRUE(quarlo.Click(setup, 175, 218));  // on to the number of stacks
  for (const std::string text : {"1-2", "e5", "0x10", "2,5"}) {
    SCOPED_TRACE("stacks \"" + text + "\"");
    const std::string said = TypeAndOk(quarlo, setup, text);
    EXPECT_NE(said.find("No of stacks"), std::string::npos) << said;
  }
  EXPECT_EQ(TypeAndOk(quarlo, setup, "3"), "");
  ASSERT_TRUE(quarlo.WaitForWindowGone(setup)) << Windows(quarlo);

  ASSERT_TRUE(quarlo.Close(quarlo.MainWindow()));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
  const std::string settings = RealQuarlo::Read(quarlo.inst + "/Quarlo.txt");
  EXPECT_NE(settings.find("\nDelay=2.5\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\nNoOfStacks=3\n"), std::string::npos) << settings;
}
