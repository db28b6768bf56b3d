// The View Options dialog's mappings: what each control shows for a record, what OK writes back
// (a value the dialog does not offer is kept), which mode enables which controls, and the traces
// value of surveys that are not common offset.
#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "display/ViewOptions.h"
#include "display/ViewOptionsForm.h"
#include "records/CableLayout.h"

namespace {

// wxFileConfig parses the whole stream in its constructor, so the local stream may go away on
// return. No file is involved.
std::unique_ptr<wxFileConfig> ConfigOf(const char* text) {
  wxStringInputStream in(text);
  return std::make_unique<wxFileConfig>(in);
}

}  // namespace

TEST(ViewOptionsForm, TimeCompressionItemOfAFactor) {
  struct Case {
    int factor, index;
  };
  // The items stand for the factors 1, 2, 4 and 8, and a factor in between takes the next lower
  // one: 3 gives item 1 and 7 gives item 2. Anything below 1 shows the first item. From 16 on
  // there is no item, hence -1, and INT_MAX checks that the search ends without overflow.
  for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{7, 2},
                        Case{8, 3}, Case{15, 3}, Case{16, -1}, Case{INT_MAX, -1}}) {
    EXPECT_EQ(ViewOptionsChoices::CompressionIndex(c.factor), c.index) << c.factor;
  }
}

TEST(ViewOptionsForm, OkWritesEveryControlAndKeepsValuesTheChoicesDoNotOffer) {
  struct Case {
    const char* name;
    void (*set)(ViewOptions&);
    bool (*kept)(const ViewOptions&);
  };
  // Each value has no matching item, so the form cannot carry it and ApplyForm must leave the
  // field alone. A factor of 32, for instance, maps to item -1, which must not be turned back into
  // a factor.
  const Case cases[] = {
      {"MaxFreq 300", [](ViewOptions& o) { o.MaxFreq = 300; }, [](const ViewOptions& o) { return o.MaxFreq == 300; }},
      {"FFTDynamicRange 7", [](ViewOptions& o) { o.FFTDynamicRange = 7; },
       [](const ViewOptions& o) { return o.FFTDynamicRange == 7; }},
      {"Mode 9", [](ViewOptions& o) { o.Mode = 9; }, [](const ViewOptions& o) { return o.Mode == 9; }},
      {"Mode -1", [](ViewOptions& o) { o.Mode = -1; }, [](const ViewOptions& o) { return o.Mode == -1; }},
      {"TraceStyle 4", [](ViewOptions& o) { o.TraceStyle = 4; }, [](const ViewOptions& o) { return o.TraceStyle == 4; }},
      {"FFTWindowFunc 8", [](ViewOptions& o) { o.FFTWindowFunc = 8; },
       [](const ViewOptions& o) { return o.FFTWindowFunc == 8; }},
      {"ADCDisplayUnit 5", [](ViewOptions& o) { o.ADCDisplayUnit = 5; },
       [](const ViewOptions& o) { return o.ADCDisplayUnit == 5; }},
      {"DecimationFactor 32", [](ViewOptions& o) { o.DecimationFactor = 32; },
       [](const ViewOptions& o) { return o.DecimationFactor == 32; }},
  };
  for (const Case& c : cases) {
    ViewOptions options(true);
    c.set(options);
    ViewOptionsForm form = FormOf(options, 12);
    ApplyForm(form, &options);
    EXPECT_TRUE(c.kept(options)) << c.name;
  }

  // Every control on other values than the defaults comes back as it was shown.
  ViewOptions options(true);
  ViewOptionsForm form = FormOf(options, 12);
  EXPECT_EQ(form.maxFrequency, 4);   // "1000"
  EXPECT_EQ(form.dynamicRange, 19);  // "120"
  // The initialisers go by position, so reordering the members of ViewOptionsForm would silently
  // move values between fields of the same type. Some numbers are list positions, not settings: 8
  // becomes 25000 Hz, 32 becomes a range of 198, and time compression item 2 becomes factor 4.
  form = {3, 2, 2, 4, 7, 8, 32, 9, 24, 500, 140, 0, 40, false, false, true, false, false, true};
  ApplyForm(form, &options);
  EXPECT_EQ(options.Mode, 3);
  EXPECT_EQ(options.TraceStyle, 2);
  EXPECT_EQ(options.DecimationFactor, 4);
  EXPECT_EQ(options.ADCDisplayUnit, 4);
  EXPECT_EQ(options.FFTWindowFunc, 7);
  EXPECT_EQ(options.MaxFreq, 25000);
  EXPECT_EQ(options.FFTDynamicRange, 198);
  EXPECT_EQ(options.ScaleFactor, 9);
  EXPECT_EQ(options.Clipping, 24);
  EXPECT_EQ(options.AGC_Window, 500);
  EXPECT_EQ(options.LevelAttenuation, 140);
  EXPECT_EQ(options.LinearRangeMode, 0);
  EXPECT_EQ(options.NrOfTracesToDisplay, 40);
  EXPECT_FALSE(options.RemoveDCOffset);
  EXPECT_FALSE(options.ShowTicLines);
  EXPECT_TRUE(options.GlobalScaling);
  EXPECT_FALSE(options.AverageMode);
  EXPECT_FALSE(options.LogarithmicMode);
  EXPECT_TRUE(options.ShowLayoutGeometry);
  // The way back: the stored settings must select the same list positions that were applied above.
  const ViewOptionsForm back = FormOf(options, 40);
  EXPECT_EQ(back.maxFrequency, 8);
  EXPECT_EQ(back.dynamicRange, 32);
  EXPECT_EQ(back.timeCompression, 2);
}

TEST(ViewOptionsForm, ModesEnableTheirControls) {
  // Each mode switches on exactly two of the seven flags. Only the third is shared, by modes 1 and
  // 2.
  EXPECT_EQ(ModeControlsOf(0), (ModeControls{true, true, false, false, false, false, false}));
  EXPECT_EQ(ModeControlsOf(1), (ModeControls{false, false, true, true, false, false, false}));
  EXPECT_EQ(ModeControlsOf(2), (ModeControls{false, false, true, false, true, false, false}));
  EXPECT_EQ(ModeControlsOf(3), (ModeControls{false, false, false, false, false, true, true}));
  // A mode outside 0 to 3 gives an empty result, which is different from seven flags that are all
  // false.
  EXPECT_FALSE(ModeControlsOf(-1));
  EXPECT_FALSE(ModeControlsOf(4));
}

TEST(ViewOptionsForm, TracesShownOutsideCommonOffsetComeFromTheNewAcquisitionSession) {
  ViewOptions options(true);
  // 48 appears in none of the settings texts, so the result tells its source: 48 comes from the
  // options, 17 from the configuration, and 0 means that no usable number was found.
  options.NrOfTracesToDisplay = 48;
  struct Case {
    const char* settings;
    int measureMode;
    int shown;
  };
  // Common offset ignores the group even though it is there. In the other modes a key in the wrong
  // group does not count, and 17x is refused as a whole instead of being read as 17.
  const Case cases[] = {
      {"[NewAcquisitionSession]\nNoOfTraces=17\n", MEASURE_STANDARD, 17},
      {"[NewAcquisitionSession]\nNoOfTraces=17\n", MEASURE_COMMON_OFFSET, 48},
      {"[Other]\nNoOfTraces=17\n", MEASURE_ROLL_ALONG, 0},
      {"[NewAcquisitionSession]\nNoOfTraces=17x\n", MEASURE_OPTIMUM_OFFSET, 0},
  };
  for (const Case& c : cases) {
    auto config = ConfigOf(c.settings);
    // Starting from an unrelated path shows that the group is found from the root and that the
    // caller's path is put back.
    config->SetPath("/Somewhere");
    EXPECT_EQ(TracesToDisplayShown(c.measureMode, options, config.get()), c.shown) << c.settings;
    EXPECT_EQ(config->GetPath(), "/Somewhere");
  }
  // Without a configuration the result is 0 and does not fall back to the 48 in the options.
  EXPECT_EQ(TracesToDisplayShown(MEASURE_STANDARD, options, nullptr), 0);
}
