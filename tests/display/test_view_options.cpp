// ViewOptions: defaults, the "/RecordView" group read and written, copies, and the rule that the
// instance destroyed last leaves its settings in the group.
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/fileconf.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "display/ViewOptions.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "support/FileBytes.h"
#include "support/TempHome.h"

namespace {

using quarlo_test::ReadBytes;
using quarlo_test::WriteBytes;

// The nineteen fields as text, in the save order, so that two objects compare in one line and a
// difference names the field.
std::string Fields(const ViewOptions& o) {
  // Bools stream as 1 and 0 because boolalpha is not set, and the literal text in the defaults
  // test relies on that. A field left out here would go unnoticed by the tests that compare
  // through this text.
  std::ostringstream s;
  s << "Mode=" << o.Mode << " DecimationFactor=" << o.DecimationFactor << " Clipping=" << o.Clipping
    << " TraceStyle=" << o.TraceStyle << " RemoveDCOffset=" << o.RemoveDCOffset
    << " ShowTicLines=" << o.ShowTicLines << " ScaleFactor=" << o.ScaleFactor
    << " GlobalScaling=" << o.GlobalScaling << " AGC_Window=" << o.AGC_Window
    << " LevelAttenuation=" << o.LevelAttenuation << " AverageMode=" << o.AverageMode
    << " LinearRangeMode=" << o.LinearRangeMode << " LogarithmicMode=" << o.LogarithmicMode
    << " FFTWindowFunc=" << o.FFTWindowFunc << " MaxFreq=" << o.MaxFreq
    << " FFTDynamicRange=" << o.FFTDynamicRange << " ADCDisplayUnit=" << o.ADCDisplayUnit
    << " NrOfTracesToDisplay=" << o.NrOfTracesToDisplay
    << " ShowLayoutGeometry=" << o.ShowLayoutGeometry;
  return s.str();
}

// Every field away from its default.
void SetAllOffDefault(ViewOptions& o) {
  // Each value must also be one that Load accepts, because the save test reads them back and
  // expects all of them again. Several sit right on the limit: Mode 3 is taken while 4 is refused,
  // LevelAttenuation 140 while 141 is refused, FFTWindowFunc 7 while 8 is refused.
  o.Mode = 3;
  o.DecimationFactor = 8;
  o.Clipping = 24;
  o.TraceStyle = 2;
  o.RemoveDCOffset = false;
  o.ShowTicLines = false;
  o.ScaleFactor = 999;
  o.GlobalScaling = true;
  o.AGC_Window = 31999;
  o.LevelAttenuation = 140;
  o.AverageMode = false;
  o.LinearRangeMode = 0;
  o.LogarithmicMode = false;
  o.FFTWindowFunc = 7;
  o.MaxFreq = 25000;
  o.FFTDynamicRange = 198;
  // The default here is the configured channel count, not a constant, so 7 is off default only
  // while that count is something else.
  o.NrOfTracesToDisplay = 7;
  o.ShowLayoutGeometry = false;
  o.ADCDisplayUnit = 4;
}

// getline drops the line ends, and a final newline adds no empty element, so comparing the result
// does not show whether the text ended in one. Blank lines in between do count as elements.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A global configuration on a settings file for the lifetime of the object.
class GlobalSettingsFile {
 public:
  // Set returns the previous global configuration without deleting it, so it is deleted here.
  // release() gives up the unique_ptr's ownership because the global pointer now holds the new
  // object.
  explicit GlobalSettingsFile(const std::string& path) {
    delete wxConfigBase::Set(OpenSettingsFile(path).release());
  }
  // Leaves no global configuration behind, which the test without one asserts at its start. A
  // ViewOptions declared after this object is destroyed before it, so its destructor still finds
  // the configuration to save to.
  ~GlobalSettingsFile() { delete wxConfigBase::Set(nullptr); }
};

// Only the path is built. The file itself appears when a test writes it or a configuration is
// saved to it.
std::string TempFile(const std::string& dir, const std::string& name) {
  return quarlo_test::MakeTempDir(dir) + "/" + name;
}

}  // namespace

TEST(ViewOptions, NoLoadGivesTheDefaultsWhateverTheConfigurationHolds) {
  const std::string path = TempFile("vo_defaults", "Quarlo.txt");
  // All three values are valid and differ from the defaults, so a read in spite of noLoad would
  // show in the text below. The second object then takes the same values, which proves that the
  // file was readable all along.
  WriteBytes(path, "[RecordView]\nMode=3\nClipping=9\nShowTicLines=0\n");
  GlobalSettingsFile global(path);
  const ViewOptions options(true);
  EXPECT_EQ(Fields(options),
            "Mode=1 DecimationFactor=1 Clipping=2 TraceStyle=0 RemoveDCOffset=1 ShowTicLines=1 "
            "ScaleFactor=2 GlobalScaling=0 AGC_Window=20 LevelAttenuation=72 AverageMode=1 "
            "LinearRangeMode=10 LogarithmicMode=1 FFTWindowFunc=0 MaxFreq=1000 "
            "FFTDynamicRange=120 ADCDisplayUnit=2 NrOfTracesToDisplay=" +
                std::to_string(SystemConfig::GetInstance()->NumberOfChannels) +
                " ShowLayoutGeometry=1");

  // Without noLoad the same configuration is read.
  const ViewOptions loaded(false);
  EXPECT_EQ(loaded.Mode, 3);
  EXPECT_EQ(loaded.Clipping, 9);
  EXPECT_FALSE(loaded.ShowTicLines);
}

TEST(ViewOptions, LoadTakesOnlyWholeNumbersWithinTheirRanges) {
  // The instrument's 24 channels are known (the registry's count or the boards').
  SystemConfig::GetInstance()->SetKnownChannelCount(24);
  // One key with its text as it stands in the file. expect is a plain function pointer, so the
  // lambdas in the table must not capture anything.
  struct Case {
    const char* key;
    const char* text;
    void (*expect)(ViewOptions&);  // turns the defaults into what Load must give
  };
  const auto unchanged = [](ViewOptions&) {};
  // The refused texts cover trailing characters, exponents, fractions, an empty value, a number
  // too large for an int (99999999999 is above 2147483647) and numbers just past a limit. The
  // flags take any whole number, with nonzero meaning true, so 7 gives true while 1.5 keeps the
  // default. 48 traces are refused because 24 channels are known.
  const Case cases[] = {
      {"Mode", "3", [](ViewOptions& o) { o.Mode = 3; }},
      {"Mode", "12x", unchanged},
      {"Mode", "1e3", unchanged},
      {"Mode", "", unchanged},
      {"Mode", "99999999999", unchanged},
      {"Mode", "-2147483648", unchanged},
      {"RemoveDCOffset", "0", [](ViewOptions& o) { o.RemoveDCOffset = false; }},
      {"RemoveDCOffset", "7", [](ViewOptions& o) { o.RemoveDCOffset = true; }},
      {"ShowLayoutGeometry", "0", [](ViewOptions& o) { o.ShowLayoutGeometry = false; }},
      {"ShowLayoutGeometry", "1.5", unchanged},
      {"NrOfTracesToDisplay", "24", [](ViewOptions& o) { o.NrOfTracesToDisplay = 24; }},
      {"NrOfTracesToDisplay", "7", [](ViewOptions& o) { o.NrOfTracesToDisplay = 7; }},
      // Numbers outside what the view options dialog offers keep the default.
      {"NrOfTracesToDisplay", "48", unchanged},
      {"NrOfTracesToDisplay", "20000", unchanged},
      {"NrOfTracesToDisplay", "0", unchanged},
      {"Mode", "4", unchanged},
      {"DecimationFactor", "0", unchanged},
      {"DecimationFactor", "8", [](ViewOptions& o) { o.DecimationFactor = 8; }},
      {"Clipping", "-1", unchanged},
      {"TraceStyle", "9", unchanged},
      {"ScaleFactor", "0", unchanged},
      {"AGC_Window", "0", unchanged},
      {"LevelAttenuation", "141", unchanged},
      {"LinearRangeMode", "-5", unchanged},
      {"FFTWindowFunc", "8", unchanged},
      {"MaxFreq", "0", unchanged},
      {"MaxFreq", "25000", [](ViewOptions& o) { o.MaxFreq = 25000; }},
      {"FFTDynamicRange", "-120", unchanged},
      {"ADCDisplayUnit", "5", unchanged},
  };
  const std::string path = TempFile("vo_load", "Quarlo.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=\"" + c.text + "\"");
    // The Mode=2 in the other group is a decoy: the current path is set to that group, so a Load
    // that read relative to it would take 2 and fail the comparison.
    WriteBytes(path, std::string("[Other]\nMode=2\n[RecordView]\n") + c.key + "=" + c.text + "\n");
    const auto config = OpenSettingsFile(path);
    config->SetPath("/Other");
    ViewOptions options(true);
    // The expected object starts as a copy and gets at most one edit, so the comparison also shows
    // that loading one key leaves the other eighteen fields alone.
    ViewOptions expected(options);
    c.expect(expected);
    options.Load(config.get());
    EXPECT_EQ(Fields(options), Fields(expected));
    EXPECT_EQ(config->GetPath(), "/Other");
  }
  // SystemConfig is one instance shared by the tests, so the count goes back to not known. The
  // loop uses only EXPECT, which does not leave the function, so this line is reached even after a
  // failed case.
  SystemConfig::GetInstance()->SetKnownChannelCount(0);
}

// The traces to show count the instrument's channels: judged once their count is known, a count
// outside shows them all and is noted; until then any count an instrument may have (60) stands.
TEST(ViewOptions, TracesToDisplayWaitForTheInstrumentsChannelCount) {
  const std::string path = TempFile("vo_traces", "Quarlo.txt");
  struct Case {
    const char* text;
    int known;  // 0: the count not known yet
    int shown;
    bool noted;
  } cases[] = {{"28", 0, 28, false}, {"60", 0, 60, false}, {"61", 0, 24, true},
               {"28", 28, 28, false}, {"28", 24, 24, true}, {"0", 24, 24, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " on " + std::to_string(c.known));
    SystemConfig::GetInstance()->SetKnownChannelCount(c.known);
    // With no known count, a refused number falls back to NumberOfChannels, so that is pinned
    // here: 61 is above 60 and gives 24.
    if (c.known == 0) SystemConfig::GetInstance()->NumberOfChannels = 24;
    WriteBytes(path, std::string("[RecordView]\nNrOfTracesToDisplay=") + c.text + "\n");
    const auto config = OpenSettingsFile(path);
    ViewOptions options(true);
    // 5 is no case's expected result, so a refused count has to be replaced by the channel count.
    // Merely keeping the old value would fail.
    options.NrOfTracesToDisplay = 5;
    // Drops notes left from earlier loads, so that the list taken after Load holds only what this
    // Load replaced.
    SettingsValues::TakeReplaced();
    options.Load(config.get());
    EXPECT_EQ(options.NrOfTracesToDisplay, c.shown);
    const std::vector<wxString> notes = SettingsValues::TakeReplaced();
    // ASSERT rather than EXPECT, because notes[0] below must not be read from an empty vector.
    ASSERT_EQ(notes.size(), c.noted ? 1u : 0u);
    if (c.noted) {
      EXPECT_EQ(notes[0], path + ": /RecordView/NrOfTracesToDisplay=" + c.text + ", " +
                              std::to_string(c.shown) + " is used");
    }
  }
  SystemConfig::GetInstance()->SetKnownChannelCount(0);
  SystemConfig::GetInstance()->NumberOfChannels = 24;
}

TEST(ViewOptions, LoadingAMissingOrEmptyGroupChangesNothing) {
  const std::string path = TempFile("vo_empty", "Quarlo.txt");
  for (const char* text : {"", "[RecordView]\n", "[Other]\nMode=3\n"}) {
    WriteBytes(path, text);
    const auto config = OpenSettingsFile(path);
    ViewOptions options(true);
    // Starting from the defaults would hide a Load that resets absent keys to them, so the fields
    // start elsewhere.
    SetAllOffDefault(options);
    const std::string before = Fields(options);
    options.Load(config.get());
    EXPECT_EQ(Fields(options), before) << text;
  }
  ViewOptions options(true);
  // There is nothing to compare here: the check is that both calls accept a null configuration and
  // return.
  options.Load(nullptr);
  options.Save(nullptr);
}

TEST(ViewOptions, SaveWritesTheNineteenKeysInLoadOrderAndLoadsThemBack) {
  const std::string path = TempFile("vo_save", "Quarlo.txt");
  {
    const auto config = OpenSettingsFile(path);
    config->SetPath("/Other");
    ViewOptions options(true);
    // The default depends on the configured channel count, so a fixed number keeps the expected
    // lines below independent of it.
    options.NrOfTracesToDisplay = 24;
    options.Save(config.get());
    EXPECT_EQ(config->GetPath(), "/Other");
  }
  // Flushed by Save: the file is complete before the configuration goes away.
  const std::vector<std::string> expected = {
      "[RecordView]",           "Mode=1",
      "DecimationFactor=1",     "Clipping=2",
      "TraceStyle=0",           "RemoveDCOffset=1",
      "ShowTicLines=1",         "ScaleFactor=2",
      "GlobalScaling=0",        "AGC_Window=20",
      "LevelAttenuation=72",    "AverageMode=1",
      "LinearRangeMode=10",     "LogarithmicMode=1",
      "FFTWindowFunc=0",        "MaxFreq=1000",
      "FFTDynamicRange=120",    "ADCDisplayUnit=2",
      "NrOfTracesToDisplay=24", "ShowLayoutGeometry=1",
  };
  // Comparing whole lists checks the order as well, and that no further key is written and no line
  // for the /Other group appears.
  EXPECT_EQ(Lines(ReadBytes(path)), expected);

  ViewOptions changed(true);
  SetAllOffDefault(changed);
  {
    // This save goes over the existing file, so each old value must be replaced. The block ends
    // the configuration before the same file is opened again for reading.
    const auto config = OpenSettingsFile(path);
    changed.Save(config.get());
  }
  const auto config = OpenSettingsFile(path);
  ViewOptions loaded(true);
  loaded.Load(config.get());
  EXPECT_EQ(Fields(loaded), Fields(changed));
}

TEST(ViewOptions, TheInstanceDestroyedLastLeavesItsSettingsInTheGroup) {
  const std::string path = TempFile("vo_last", "Quarlo.txt");
  // Both orders run on the same file, with the instances created in the same order each time, so
  // only the order of destruction can decide the result. The expected values differ between the
  // passes, so what the first pass left cannot satisfy the second.
  for (bool firstDestroyedLast : {true, false}) {
    SCOPED_TRACE(firstDestroyedLast);
    GlobalSettingsFile global(path);
    // noLoad holds back only the reading: these instances still save when they are destroyed.
    auto first = std::make_unique<ViewOptions>(true);
    auto second = std::make_unique<ViewOptions>(true);
    first->Mode = 0;
    first->MaxFreq = 50;
    second->Mode = 3;
    second->MaxFreq = 25000;
    if (firstDestroyedLast) {
      second.reset();
      first.reset();
    } else {
      first.reset();
      second.reset();
    }
    ViewOptions reread(true);
    // Passing false returns the current global configuration without creating one when there is
    // none.
    reread.Load(wxConfigBase::Get(false));
    EXPECT_EQ(reread.Mode, firstDestroyedLast ? 0 : 3);
    EXPECT_EQ(reread.MaxFreq, firstDestroyedLast ? 50 : 25000);
    // Read from disk while the global configuration is still open, so the destructor must have
    // flushed its values and not just left them in memory. The newline in the searched text keeps
    // a longer number from matching.
    const std::string bytes = ReadBytes(path);
    EXPECT_NE(bytes.find(firstDestroyedLast ? "MaxFreq=50\n" : "MaxFreq=25000\n"),
              std::string::npos);
  }
}

TEST(ViewOptions, WithoutAGlobalConfigurationNothingIsLoadedOrSaved) {
  // A precondition for the whole test, which holds only if earlier tests have taken their global
  // configuration away again.
  ASSERT_EQ(wxConfigBase::Get(false), nullptr);
  {
    // Loading is asked for here, yet the defaults stay. The end of the block runs the destructor
    // with a changed Mode, and the check after it shows that neither step created a configuration.
    ViewOptions options(false);
    EXPECT_EQ(options.Mode, 1);
    options.Mode = 3;
  }
  EXPECT_EQ(wxConfigBase::Get(false), nullptr);
}

TEST(ViewOptions, CopiesAndAssignmentsTakeEveryField) {
  ViewOptions fixture(true);
  // A field that the copy or the assignment forgot would keep another value and show up by name in
  // the comparison.
  SetAllOffDefault(fixture);
  const ViewOptions copy(fixture);
  EXPECT_EQ(Fields(copy), Fields(fixture));
  ViewOptions assigned(true);
  assigned = fixture;
  EXPECT_EQ(Fields(assigned), Fields(fixture));
  // The reference makes this a self-assignment that compilers do not warn about. It must return
  // the same object and leave its fields as they were.
  ViewOptions& self = assigned;
  EXPECT_EQ(&(assigned = self), &assigned);
  EXPECT_EQ(Fields(assigned), Fields(fixture));
}
