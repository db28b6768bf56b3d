// Numbers typed into the built program's spin fields through the X server, as the operator
// types them: the acquisition setup's delay takes "2,5" as 2.5 ms at 100 us, a delay between two
// samples ("2,55") is refused naming the interval, and texts that are no whole number ("1-2",
// "e5", "0x10", "2,5") are refused with a box naming the field instead of being changed into
// another number; what OK stores reaches Quarlo.txt.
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
  // Samples of 100 us: 2.5 ms is 25 of them.
  std::string hundredUs = kStackingSettings;
  hundredUs.replace(hundredUs.find("SampleInterval=1000"), 19, "SampleInterval=100");
  StartAll(quarlo, hundredUs);
  const unsigned long setup = OpenFromMain(quarlo, "1", "Acquisition setup");  // Setup > Sampling
  ASSERT_NE(setup, 0u);
  // The operator clicks into the delay's entry (the Setup page's third row).
  ASSERT_TRUE(quarlo.Click(setup, 185, 167));
  for (const std::string text : {"1-2", "e5", "0x10"}) {
    SCOPED_TRACE("delay \"" + text + "\"");
    const std::string said = TypeAndOk(quarlo, setup, text);
    EXPECT_NE(said.find("Pretrig/delay [ms]"), std::string::npos) << said;
  }
  // The instrument delays by whole samples: a delay between two is refused, its neighbours named.
  EXPECT_EQ(TypeAndOk(quarlo, setup, "2,55"),
            "Pretrig/delay [ms]: 2.55 ms is not a whole number of samples at the sampling interval "
            "of 100 us.\nThe nearest delays are 2.5 ms and 2.6 ms.");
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
