// CableLayout: the group "/Layout" with its trace map (golden files, load tables), move-ups,
// the trace-map reset, mode names and deep copies.
#include <gtest/gtest.h>

#include <wx/fileconf.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/CableLayout.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"
#include "support/GermanLocale.h"
#include "support/TempHome.h"
#include "SettingsTestFiles.h"

namespace {

using settings_test::ReadBytes;
using settings_test::WriteBytes;

class CableLayoutTest : public testing::Test {
 protected:
  void SetUp() override {
    channels_ = SystemConfig::GetInstance()->NumberOfChannels;
    known_ = SystemConfig::GetInstance()->ChannelCountKnown();
    SetChannels(24);
    dir_ = quarlo_test::MakeTempDir("layout");
  }
  void TearDown() override {
    SystemConfig::GetInstance()->SetKnownChannelCount(0);
    SystemConfig::GetInstance()->NumberOfChannels = channels_;
    if (known_) SystemConfig::GetInstance()->SetKnownChannelCount(channels_);
    SystemConfig::GetInstance()->SetGeophoneChannels(0);
  }

  // The instrument's channel count, known (as the registry or the boards give it).
  static void SetChannels(int n) { SystemConfig::GetInstance()->SetKnownChannelCount(n); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Saves into a new file and returns its bytes.
  std::string SaveToNewFile(const CableLayout& layout, const std::string& name) {
    {
      auto config = OpenSettingsFile(Path(name));
      layout.Save(config.get());
    }
    return ReadBytes(Path(name));
  }
  // Loads a layout from a "/Layout" group given as the file's text.
  void LoadFromText(CableLayout& layout, const std::string& text) {
    WriteBytes(Path("load.ini"), text);
    auto config = OpenSettingsFile(Path("load.ini"));
    layout.Load(config.get());
  }

 private:
  int channels_ = 24;
  bool known_ = false;
  std::string dir_;
};

TEST_F(CableLayoutTest, NewLayoutSavesTheGoldenGroup) {
  CableLayout layout(24);
  const std::string golden = settings_test::Golden("layout_new_24.ini");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(SaveToNewFile(layout, "c.ini"), golden);
  {
    quarlo_test::GermanLocale german;
    ASSERT_TRUE(german.Active());
    EXPECT_EQ(SaveToNewFile(layout, "de.ini"), golden);
  }
}

TEST_F(CableLayoutTest, FilledLayoutSavesTheGoldenGroupInEveryLocale) {
  SetChannels(4);
  CableLayout layout(4);
  layout.SourceLocation = Location(-10.5, 0.25, 1e-7);
  for (int i = 0; i < 4; ++i) layout.Receivers[i] = Location(2.0 * i, -1.125, 100000.0);
  layout.SourceMoveup = Location(1, 0, 0);
  layout.ReceiverMoveup = Location(2, 0, 0);
  layout.RefMoveup = Location(0, 0, -3.5);
  layout.ReferenceChannel = REF_CHANNEL_B;
  layout.MeasureMode = MEASURE_ROLL_ALONG;
  layout.RollAlongFirst = 2;
  layout.RollAlongLast = 4;
  layout.RollAlongStep = 3;
  layout.RollAlongReverse = true;
  layout.SourceType = "Hammer $HOME";
  layout.ReceiverType = TextCodec::Decode("Geophon 4,5 Hz \xB5V \x80");
  layout.Unit = LinearUnit(UNIT_FEET);
  layout.TraceMap[1] = TraceMapItem(3, -1, false, true);
  layout.TraceMap[3] = TraceMapItem(2, 1, true, false);
  layout.NrOfActiveTraces = 3;

  const std::string golden = settings_test::Golden("layout_filled_4.ini");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(SaveToNewFile(layout, "c.ini"), golden);
  {
    quarlo_test::GermanLocale german;
    ASSERT_TRUE(german.Active());
    EXPECT_EQ(SaveToNewFile(layout, "de.ini"), golden);

    // Read back under the German locale: every field, the texts byte for byte.
    CableLayout loaded(4);
    auto config = OpenSettingsFile(Path("de.ini"));
    loaded.Load(config.get());
    EXPECT_EQ(loaded.SourceLocation, Location(-10.5, 0.25, 1e-7));  // every digit
    for (int i = 0; i < 4; ++i) EXPECT_EQ(loaded.Receivers[i], layout.Receivers[i]) << i;
    EXPECT_EQ(loaded.RefMoveup, layout.RefMoveup);
    EXPECT_EQ(loaded.ReferenceChannel, REF_CHANNEL_B);
    EXPECT_EQ(loaded.MeasureMode, MEASURE_ROLL_ALONG);
    EXPECT_EQ(loaded.RollAlongFirst, 2);
    EXPECT_EQ(loaded.RollAlongLast, 4);
    EXPECT_EQ(loaded.RollAlongStep, 3);
    EXPECT_TRUE(loaded.RollAlongReverse);
    EXPECT_EQ(loaded.SourceType, layout.SourceType);
    EXPECT_EQ(TextCodec::Encode(loaded.ReceiverType), TextCodec::Encode(layout.ReceiverType));
    EXPECT_EQ(loaded.Unit.code, UNIT_FEET);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(loaded.TraceMap[i], layout.TraceMap[i]) << i;
    EXPECT_EQ(loaded.NrOfActiveTraces, 3);
  }
}

TEST_F(CableLayoutTest, SaveCoversNumberOfChannelsReceiversOnly) {
  SetChannels(2);
  CableLayout layout(3);
  const std::string text = SaveToNewFile(layout, "two.ini");
  EXPECT_NE(text.find("Receiver-2="), std::string::npos);
  EXPECT_EQ(text.find("Receiver-3="), std::string::npos);
  // Never beyond the receivers the list holds.
  SetChannels(24);
  const std::string shortList = SaveToNewFile(CableLayout(3), "three.ini");
  EXPECT_NE(shortList.find("Receiver-3="), std::string::npos);
  EXPECT_EQ(shortList.find("Receiver-4="), std::string::npos);
}

// A position that is not three finite numbers stays as it was, named for the operator with what
// is used instead.
TEST_F(CableLayoutTest, LocationsApplyOnlyWhenEveryNumberParses) {
  struct Case {
    const char* value;
    bool applied;
    Location expected;
  };
  const Location before(7, 8, 9);
  const Case cases[] = {
      {"X=1 Y=2 Z=3", true, Location(1, 2, 3)},
      {"X=-1e3 Y=0.25 Z=7.000000", true, Location(-1000, 0.25, 7)},
      {"X=1.5  Y=2 Z=3 trailing", true, Location(1.5, 2, 3)},
      {"X=1 Y=2", false, before},
      {"X=1,5 Y=2 Z=3", false, before},
      {"1 2 3", false, before},
      {"", false, before},
      {"X=nan Y=0 Z=0", false, before},
      {"X=inf Y=0 Z=0", false, before},
  };
  for (const Case& c : cases) {
    CableLayout layout(24);
    layout.Receivers[4] = before;
    layout.SourceLocation = before;
    SettingsValues::TakeReplaced();
    LoadFromText(layout, std::string("[Layout]\nSourceLocation=") + c.value + "\nReceiver-5=" +
                             c.value + "\n");
    EXPECT_EQ(layout.SourceLocation, c.expected) << c.value;
    EXPECT_EQ(layout.Receivers[4], c.expected) << c.value;
    const std::vector<wxString> notes = SettingsValues::TakeReplaced();
    if (c.applied) {
      EXPECT_TRUE(notes.empty()) << c.value;
      continue;
    }
    ASSERT_EQ(notes.size(), 2u) << c.value;
    EXPECT_EQ(notes[0], Path("load.ini") + ": /Layout/SourceLocation=" + c.value + ", X=7 Y=8 Z=9 is used");
    EXPECT_EQ(notes[1], Path("load.ini") + ": /Layout/Receiver-5=" + c.value + ", X=7 Y=8 Z=9 is used");
  }
}

TEST_F(CableLayoutTest, MissingKeysKeepOrResetAsTheGroupSays) {
  CableLayout layout(24);
  layout.SourceLocation = Location(1, 1, 1);
  layout.Receivers[4] = Location(5, 5, 5);
  layout.SourceType = "weight drop";
  layout.ReferenceChannel = REF_CHANNEL_A;
  layout.MeasureMode = MEASURE_COMMON_OFFSET;
  layout.Unit = LinearUnit(UNIT_METERS);
  layout.RollAlongFirst = 3;
  layout.NrOfActiveTraces = 12;
  layout.TraceMap[0] = TraceMapItem(9, -1, false, false);
  LoadFromText(layout, "[Layout]\nReceiver-4=X=4 Y=0 Z=0\n[Layout/TraceMap]\nTraceMapItem-2=20,-1,0,1\n");
  // Positions, texts, roll-along and active traces stay.
  EXPECT_EQ(layout.SourceLocation, Location(1, 1, 1));
  EXPECT_EQ(layout.Receivers[3], Location(4, 0, 0));
  EXPECT_EQ(layout.Receivers[4], Location(5, 5, 5));
  EXPECT_EQ(layout.SourceType, "weight drop");
  EXPECT_EQ(layout.RollAlongFirst, 3);
  EXPECT_EQ(layout.NrOfActiveTraces, 12);
  // Reference channel, measure mode and unit fall back to 0.
  EXPECT_EQ(layout.ReferenceChannel, 0);
  EXPECT_EQ(layout.MeasureMode, 0);
  EXPECT_EQ(layout.Unit.code, UNIT_NONE);
  // An absent trace-map item becomes channel k, polarity 1, stack and on.
  EXPECT_EQ(layout.TraceMap[0], TraceMapItem(1, 1, true, true));
  EXPECT_EQ(layout.TraceMap[1], TraceMapItem(20, -1, false, true));
  EXPECT_EQ(layout.TraceMap[23], TraceMapItem(24, 1, true, true));
}

TEST_F(CableLayoutTest, UnitCodeIsLoadedAndSavedAgain) {
  CableLayout layout(24);
  LoadFromText(layout, "[Layout]\nUnitCode=3\n");
  EXPECT_EQ(layout.Unit.code, UNIT_FEET);
  EXPECT_NE(SaveToNewFile(layout, "unit.ini").find("UnitCode=3\n"), std::string::npos);
}

// The roll-along's numbers are taken as far as they parse; a value of fewer than three numbers is
// damaged: the missing ones take the defaults of a new layout, and the operator is told.
TEST_F(CableLayoutTest, RollAlongTakesItsNumbersAsFarAsTheyParse) {
  struct Case {
    const char* value;
    int first, last, step;
    bool reverse;
    bool noted;
  };
  // Before loading: 9 12 3 1.
  const Case cases[] = {
      {"5 10", 5, 10, 1, true, true},
      {"2 3 4", 2, 3, 4, true, false},
      {"2 3 4 0", 2, 3, 4, false, false},
      {"2 3 4 7", 2, 3, 4, true, false},
      {"7 x 3 1", 7, 6, 1, true, true},
      {"9,10", 9, 6, 1, true, true},
      {"8   9", 8, 9, 1, true, true},
      {"99999999999 3", 1, 6, 1, true, true},
      {"x", 1, 6, 1, true, true},
      {"", 1, 6, 1, true, true},
  };
  for (const Case& c : cases) {
    CableLayout layout(24);
    layout.RollAlongFirst = 9;
    layout.RollAlongLast = 12;
    layout.RollAlongStep = 3;
    layout.RollAlongReverse = true;
    SettingsValues::TakeReplaced();
    LoadFromText(layout, std::string("[Layout]\nRollAlong=") + c.value + "\n");
    EXPECT_EQ(layout.RollAlongFirst, c.first) << c.value;
    EXPECT_EQ(layout.RollAlongLast, c.last) << c.value;
    EXPECT_EQ(layout.RollAlongStep, c.step) << c.value;
    EXPECT_EQ(layout.RollAlongReverse, c.reverse) << c.value;
    const std::vector<wxString> notes = SettingsValues::TakeReplaced();
    ASSERT_EQ(notes.size(), c.noted ? 1u : 0u) << c.value;
    if (c.noted) {
      EXPECT_EQ(notes[0], Path("load.ini") + ": /Layout/RollAlong=" + c.value + ", " +
                              TextCodec::CFormat("%d %d %d %d", c.first, c.last, c.step, c.reverse ? 1 : 0) +
                              " is used");
    }
  }
}

// A trace-map entry is four numbers; one that is not gives way to the entry's default (channel
// k, polarity 1, stack and on), named for the operator.
TEST_F(CableLayoutTest, TraceMapItemsApplyOnlyWhenAllFourNumbersParse) {
  struct Case {
    const char* value;
    TraceMapItem expected;
  };
  const TraceMapItem before(9, -1, false, false);
  const TraceMapItem fallback(3, 1, true, true);
  const Case cases[] = {
      {"5,-1,0,1", TraceMapItem(5, -1, false, true)},
      {"5,1,7,0", TraceMapItem(5, 1, true, false)},
      {"5, 1, 1, 1", TraceMapItem(5, 1, true, true)},
      {"5,0,1", fallback},
      {"5;1;1;1", fallback},
      {"a,1,1,1", fallback},
      {"", fallback},
  };
  for (const Case& c : cases) {
    CableLayout layout(24);
    layout.TraceMap[2] = before;
    SettingsValues::TakeReplaced();
    LoadFromText(layout, std::string("[Layout/TraceMap]\nTraceMapItem-3=") + c.value + "\n");
    EXPECT_EQ(layout.TraceMap[2], c.expected) << c.value;
    const std::vector<wxString> notes = SettingsValues::TakeReplaced();
    if (c.expected == fallback) {
      ASSERT_EQ(notes.size(), 1u) << c.value;
      EXPECT_EQ(notes[0], Path("load.ini") + ": /Layout/TraceMap/TraceMapItem-3=" + c.value +
                              ", 3,1,1,1 is used");
    } else {
      EXPECT_TRUE(notes.empty()) << c.value;
    }
  }
  // Load never changes the size of the trace map.
  CableLayout layout(2);
  LoadFromText(layout, "[Layout/TraceMap]\nTraceMapItem-3=5,1,1,1\n");
  EXPECT_EQ(layout.TraceMap.size(), 2u);
}

// NrOfActiveTraces from 1 to the receivers; one outside (or no number) gives way to all
// receivers, noted. While the instrument's channel count is not known (no registry count, no
// boards' answer yet) a count any instrument may have is kept: it is judged once the count is.
TEST_F(CableLayoutTest, InvalidActiveTraceCountGivesWayToAllReceiversAndIsNoted) {
  struct Case {
    const char* value;
    bool known;  // the instrument's 24 channels known
    int expected;
    bool replaced;
  };
  const Case cases[] = {
      {"12", true, 12, false},   {"24", true, 24, false},  {"1", true, 1, false},
      {"0", true, 24, true},     {"25", true, 24, true},   {"-1", true, 24, true},
      {"abc", true, 24, true},   {"70000", true, 24, true}, {"", true, 24, true},
      {"28", false, 28, false},  {"60", false, 60, false},  {"61", false, 24, true},
      {"0", false, 24, true},    {"abc", false, 24, true},
  };
  for (const Case& c : cases) {
    SystemConfig::GetInstance()->SetKnownChannelCount(c.known ? 24 : 0);
    CableLayout layout(24);
    layout.NrOfActiveTraces = 5;
    SettingsValues::TakeReplaced();
    settings_test::LogCatcher log;
    LoadFromText(layout, std::string("[Layout/TraceMap]\nNrOfActiveTraces=") + c.value + "\n");
    EXPECT_EQ(layout.NrOfActiveTraces, c.expected) << c.value;
    EXPECT_EQ(log.Contains("NrOfActiveTraces"), c.replaced) << c.value;
    EXPECT_EQ(SettingsValues::TakeReplaced().size(), c.replaced ? 1u : 0u) << c.value;
  }
}

// The layout's numbers against what the layout dialogs offer on a 24-channel instrument: a
// number outside gives way to the default of a new layout (logged and noted with its file, key
// and text), whatever the layout held.
TEST_F(CableLayoutTest, NumbersOutsideTheirRangesGiveWayToTheDefaultAndAreNoted) {
  struct Case {
    const char* text;  // the file after "[Layout]\n"
    std::function<bool(const CableLayout&)> loaded;
    const char* note;  // the key and text noted, or "" for none
  };
  const Case cases[] = {
      {"MeasureMode=3\n", [](const CableLayout& l) { return l.MeasureMode == 3; }, ""},
      {"MeasureMode=4\n", [](const CableLayout& l) { return l.MeasureMode == 0; },
       "/Layout/MeasureMode=4, 0 is used"},
      {"MeasureMode=-1\n", [](const CableLayout& l) { return l.MeasureMode == 0; },
       "/Layout/MeasureMode=-1, 0 is used"},
      {"ReferenceChannel=2\n", [](const CableLayout& l) { return l.ReferenceChannel == 2; }, ""},
      {"ReferenceChannel=3\n", [](const CableLayout& l) { return l.ReferenceChannel == 0; },
       "/Layout/ReferenceChannel=3, 0 is used"},
      {"UnitCode=4\n", [](const CableLayout& l) { return l.Unit.code == 4; }, ""},
      {"UnitCode=5\n", [](const CableLayout& l) { return l.Unit.code == 0; },
       "/Layout/UnitCode=5, 0 is used"},
      {"RollAlong=1 24 23 1\n",
       [](const CableLayout& l) {
         return l.RollAlongFirst == 1 && l.RollAlongLast == 24 && l.RollAlongStep == 23;
       },
       ""},
      {"RollAlong=0 25 5 1\n",
       [](const CableLayout& l) {
         return l.RollAlongFirst == 1 && l.RollAlongLast == 6 && l.RollAlongStep == 5 &&
                l.RollAlongReverse;
       },
       "/Layout/RollAlong=0 25 5 1, 1 6 5 1 is used"},
      {"RollAlong=3 9 0\n",
       [](const CableLayout& l) {
         return l.RollAlongFirst == 3 && l.RollAlongLast == 9 && l.RollAlongStep == 1;
       },
       "/Layout/RollAlong=3 9 0, 3 9 1 0 is used"},
      {"[Layout/TraceMap]\nTraceMapItem-3=24,-1,1,1\n",
       [](const CableLayout& l) { return l.TraceMap[2] == TraceMapItem(24, -1, true, true); }, ""},
      {"[Layout/TraceMap]\nTraceMapItem-3=25,-1,0,1\n",
       [](const CableLayout& l) { return l.TraceMap[2] == TraceMapItem(3, 1, true, true); },
       "/Layout/TraceMap/TraceMapItem-3=25,-1,0,1, 3,1,1,1 is used"},
      {"[Layout/TraceMap]\nTraceMapItem-3=0,1,1,1\n",
       [](const CableLayout& l) { return l.TraceMap[2] == TraceMapItem(3, 1, true, true); },
       "/Layout/TraceMap/TraceMapItem-3=0,1,1,1, 3,1,1,1 is used"},
  };
  for (const Case& c : cases) {
    CableLayout layout(24);
    layout.MeasureMode = MEASURE_COMMON_OFFSET;
    layout.ReferenceChannel = REF_CHANNEL_B;
    layout.Unit = LinearUnit(UNIT_FEET);
    layout.TraceMap[2] = TraceMapItem(9, -1, false, false);
    SettingsValues::TakeReplaced();
    settings_test::LogCatcher log;
    LoadFromText(layout, std::string("[Layout]\n") + c.text);
    EXPECT_TRUE(c.loaded(layout)) << c.text;
    const std::vector<wxString> notes = SettingsValues::TakeReplaced();
    if (*c.note == '\0') {
      EXPECT_TRUE(notes.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(notes.size(), 1u) << c.text;
    const wxString expected = Path("load.ini") + ": " + c.note;
    EXPECT_EQ(notes[0], expected);
    EXPECT_TRUE(log.Contains(expected)) << c.text;
  }
}

// Channel numbers are judged against the instrument's channel count once the boards have
// answered it; before, any channel an instrument may have (up to 60) is kept, so a 28-channel
// layout survives a start on a registry without a count, or with another count (24) that the
// boards may prove wrong, and is written back as it was.
TEST_F(CableLayoutTest, ChannelNumbersWaitForTheBoardsChannelCount) {
  const std::string text =
      "[Layout]\nRollAlong=3 28 2 0\n[Layout/TraceMap]\nTraceMapItem-3=28,-1,1,1\nNrOfActiveTraces=28\n";
  struct Case {
    const char* name;
    int registry;  // the registry's count, 0 for none
    int boards;    // the boards' answer, 0 for none yet
  } cases[] = {{"no count", 0, 0}, {"registry 24, no answer", 24, 0}, {"boards 28", 28, 28},
               {"boards 24", 24, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SystemConfig* system = SystemConfig::GetInstance();
    system->SetKnownChannelCount(0);
    if (c.boards > 0) {
      system->SetKnownChannelCount(c.boards);
    } else if (c.registry > 0) {
      system->SetRegistryChannelCount(c.registry);
    }
    CableLayout layout(24);
    SettingsValues::TakeReplaced();
    LoadFromText(layout, text);
    const bool fits = c.boards != 24;
    EXPECT_EQ(layout.RollAlongLast, fits ? 28 : 6);
    EXPECT_EQ(layout.TraceMap[2], fits ? TraceMapItem(28, -1, true, true) : TraceMapItem(3, 1, true, true));
    // A 24-receiver spread holds no more than 24 active traces once the boards have answered.
    EXPECT_EQ(layout.NrOfActiveTraces, c.boards == 0 ? 28 : 24);
    EXPECT_EQ(SettingsValues::TakeReplaced().size(), c.boards == 0 ? 0u : c.boards == 28 ? 1u : 3u);
    if (c.boards == 0) {
      // Nothing replaced is written back: a mended registry finds the layout as it was.
      const std::string saved = SaveToNewFile(layout, std::string("registry") + std::to_string(c.registry) + ".txt");
      EXPECT_NE(saved.find("\nNrOfActiveTraces=28\n"), std::string::npos) << saved;
      EXPECT_NE(saved.find("\nTraceMapItem-3=28,-1,1,1\n"), std::string::npos) << saved;
      EXPECT_NE(saved.find("\nRollAlong=3 28 2 0\n"), std::string::npos) << saved;
    }
  }
}

TEST_F(CableLayoutTest, PositionsReadBackWithEveryDigit) {
  CableLayout layout(24);
  layout.SourceLocation = Location(0.1 + 0.2, 1e-7, 123.4567);
  layout.Receivers[23] = Location(-28.8123456, 999999999, 1e300);
  layout.RefMoveup = Location(2.0 / 3.0, -0.0625, 5);
  const std::string text = SaveToNewFile(layout, "digits.ini");
  EXPECT_NE(text.find("SourceLocation=X=0.30000000000000004 Y=1e-07 Z=123.4567\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Receiver-24=X=-28.8123456 Y=999999999 Z=1e+300\n"), std::string::npos)
      << text;
  CableLayout back(24);
  auto config = OpenSettingsFile(Path("digits.ini"));
  back.Load(config.get());
  EXPECT_EQ(back.SourceLocation, layout.SourceLocation);
  EXPECT_EQ(back.Receivers[23], layout.Receivers[23]);
  EXPECT_EQ(back.RefMoveup, layout.RefMoveup);
}

TEST_F(CableLayoutTest, NullConfigurationDoesNothing) {
  CableLayout layout(24);
  layout.MeasureMode = MEASURE_OPTIMUM_OFFSET;
  layout.Load(nullptr);
  layout.Save(nullptr);
  EXPECT_EQ(layout.MeasureMode, MEASURE_OPTIMUM_OFFSET);
}

TEST_F(CableLayoutTest, LoadAndSaveRestoreTheCallersPath) {
  auto config = OpenSettingsFile(Path("path.ini"));
  config->SetPath("/Somewhere/Else");
  CableLayout layout(24);
  layout.Save(config.get());
  EXPECT_EQ(config->GetPath(), "/Somewhere/Else");
  layout.Load(config.get());
  EXPECT_EQ(config->GetPath(), "/Somewhere/Else");
}

TEST_F(CableLayoutTest, MoveUpMovesTheReferenceChannelByItsOwnVector) {
  struct Case {
    unsigned receivers;
    int reference;
    int expectedChannel;  // 0: none
  };
  const Case cases[] = {
      {12, REF_CHANNEL_A, 13}, {12, REF_CHANNEL_B, 14}, {13, REF_CHANNEL_A, 25},
      {24, REF_CHANNEL_A, 25}, {25, REF_CHANNEL_A, 37}, {25, REF_CHANNEL_B, 38},
      {36, REF_CHANNEL_B, 38}, {37, REF_CHANNEL_A, 49}, {50, REF_CHANNEL_A, 49},
      {50, REF_CHANNEL_B, 50}, {50, REF_CHANNEL_OFF, 0}, {50, 7, 0},
  };
  for (const Case& c : cases) {
    CableLayout layout(c.receivers);
    layout.ReferenceChannel = c.reference;
    layout.SourceLocation = Location(-5, 0, 0);
    layout.SourceMoveup = Location(1, 0, 0);
    layout.ReceiverMoveup = Location(2, 0, 0);
    layout.RefMoveup = Location(0, 3, 0);
    for (unsigned i = 0; i < c.receivers; ++i) layout.Receivers[i] = Location(i, 0, 0);
    EXPECT_EQ(layout.GetReferenceChannelNumber(), c.expectedChannel);
    layout.MoveUp();
    EXPECT_EQ(layout.SourceLocation, Location(-4, 0, 0));
    for (unsigned i = 0; i < c.receivers; ++i) {
      const bool isReference = static_cast<int>(i + 1) == c.expectedChannel;
      const Location expected = isReference ? Location(i, 3, 0) : Location(i + 2.0, 0, 0);
      EXPECT_EQ(layout.Receivers[i], expected)
          << c.receivers << " receivers, reference " << c.reference << ", receiver " << i + 1;
    }
  }
}

TEST_F(CableLayoutTest, ResetTraceMapForOneActiveTraceSetsOnlyTheFirstEntry) {
  // The channel of the instrument's size where it has that channel; else its first aux channel
  // (after the geophone channels: NumberOfChannels - 2 while no instrument answered); else 1.
  struct Case {
    int channels;
    int answer;  // the instrument's geophone channels; 0 no answer
    int expected;
  };
  const Case cases[] = {{12, 0, 11},  {12, 10, 11}, {12, 12, 1},  {23, 0, 13},  {24, 0, 23},
                        {24, 20, 21}, {26, 0, 25},  {28, 24, 25}, {35, 0, 25},  {36, 0, 35},
                        {47, 0, 37},  {48, 0, 47},  {48, 44, 45}, {48, 48, 1},  {60, 0, 49}};
  for (const Case& c : cases) {
    SetChannels(c.channels);
    SystemConfig::GetInstance()->SetGeophoneChannels(0);
    SystemConfig::GetInstance()->SetGeophoneChannels(c.answer);
    SCOPED_TRACE(c.answer);
    CableLayout layout(static_cast<unsigned>(c.channels));
    for (auto& item : layout.TraceMap) item = TraceMapItem(3, -1, false, false);
    layout.NrOfActiveTraces = 1;
    layout.ResetTraceMap();
    EXPECT_EQ(layout.TraceMap[0], TraceMapItem(c.expected, 1, true, true)) << c.channels;
    for (size_t i = 1; i < layout.TraceMap.size(); ++i)
      ASSERT_EQ(layout.TraceMap[i], TraceMapItem(3, -1, false, false)) << c.channels;
  }
  // More active traces: every entry back to channel i.
  SetChannels(26);
  CableLayout layout(26);
  for (auto& item : layout.TraceMap) item = TraceMapItem(3, -1, false, false);
  layout.NrOfActiveTraces = 4;
  layout.ResetTraceMap();
  for (size_t i = 0; i < layout.TraceMap.size(); ++i)
    EXPECT_EQ(layout.TraceMap[i], TraceMapItem(static_cast<int>(i + 1), 1, true, true));
}

TEST_F(CableLayoutTest, MeasureModeNames) {
  const std::pair<int, const char*> cases[] = {{0, "Standard"},       {1, "Roll-along"},
                                               {2, "Optimum offset"}, {3, "Common offset"},
                                               {7, "n/a"},            {-1, "n/a"}};
  CableLayout layout(1);
  for (const auto& [mode, name] : cases) {
    layout.MeasureMode = mode;
    EXPECT_EQ(layout.GetMeasureModeName(), name);
  }
}

TEST_F(CableLayoutTest, CopiesStayIndependent) {
  CableLayout a(24);
  a.SourceType = "gun";
  a.Receivers[3] = Location(3, 3, 3);
  a.TraceMap[5] = TraceMapItem(12, -1, true, false);
  a.NrOfActiveTraces = 6;
  a.Unit = LinearUnit(UNIT_METERS);

  CableLayout b(a);
  EXPECT_EQ(b.ReceiverCount, 24u);
  EXPECT_EQ(b.Receivers.size(), 24u);
  EXPECT_EQ(b.Receivers[3], Location(3, 3, 3));
  EXPECT_EQ(b.TraceMap[5], TraceMapItem(12, -1, true, false));
  EXPECT_EQ(b.NrOfActiveTraces, 6);
  EXPECT_EQ(b.Unit.code, UNIT_METERS);
  b.Receivers[3] = Location(0, 0, 0);
  b.TraceMap[5].channel = 1;
  b.TraceMap.pop_back();
  EXPECT_EQ(a.Receivers[3], Location(3, 3, 3));
  EXPECT_EQ(a.TraceMap[5].channel, 12);
  EXPECT_EQ(a.TraceMap.size(), 24u);

  // Assignment copies as many receivers as the source's count says.
  CableLayout c(48);
  a.ReceiverCount = 10;
  c.Assign(a);
  EXPECT_EQ(c.ReceiverCount, 10u);
  EXPECT_EQ(c.Receivers.size(), 10u);
  EXPECT_EQ(c.TraceMap.size(), 24u);
  c = c;
  EXPECT_EQ(c.Receivers.size(), 10u);
}

TEST_F(CableLayoutTest, ARollAlongStartsOnTheGeophoneChannelsOnly) {
  // The kit's 28 channels, the trigger board's from 25: a window never reaches it, forwards or
  // in reverse, and a window of more traces than geophones shrinks to them.
  SetChannels(28);
  SystemConfig::GetInstance()->SetGeophoneChannels(24);
  struct Case {
    int traces;
    bool reverse;
    int first, last;
  };
  const Case cases[] = {{28, false, 1, 24}, {28, true, 1, 24}, {12, true, 13, 24}, {12, false, 1, 12}};
  for (const Case& c : cases) {
    CableLayout layout(28);
    layout.MeasureMode = MEASURE_ROLL_ALONG;
    layout.RollAlongReverse = c.reverse;
    layout.NrOfActiveTraces = static_cast<uint16_t>(c.traces);
    layout.StartTraceMap();
    const int count = c.last - c.first + 1;
    EXPECT_EQ(layout.NrOfActiveTraces, count) << c.traces << (c.reverse ? " reverse" : "");
    ASSERT_EQ(layout.TraceMap.size(), static_cast<size_t>(count));
    EXPECT_EQ(layout.TraceMap.front().channel, c.first);
    EXPECT_EQ(layout.TraceMap.back().channel, c.last);
    EXPECT_EQ(layout.RollAlongFirst, c.first);
    EXPECT_EQ(layout.RollAlongLast, c.last);
  }
}

}  // namespace

TEST(CableLayoutStart, ANewSurveysTraceMapStartsAtTheCablesStartKeepingPolarities) {
  struct Case {
    const char* name;
    int mode;
    bool reverse;
    size_t entries;
    int first;  // channel of entry 0
  };
  const Case cases[] = {
      {"standard", MEASURE_STANDARD, false, 24, 1},
      {"optimum offset", MEASURE_OPTIMUM_OFFSET, false, 24, 1},
      {"roll-along", MEASURE_ROLL_ALONG, false, 6, 1},
      {"roll-along in reverse", MEASURE_ROLL_ALONG, true, 6, 17},  // ends at channel 22 = 24 - 2
  };
  const int channels = SystemConfig::GetInstance()->NumberOfChannels;
  SystemConfig::GetInstance()->NumberOfChannels = 24;
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    CableLayout layout(24);
    layout.MeasureMode = tc.mode;
    layout.RollAlongReverse = tc.reverse;
    layout.NrOfActiveTraces = 6;
    // What a rolled survey left: six entries from channel 9, one reversed, one switched off.
    layout.TraceMap.resize(6);
    for (int j = 0; j < 6; ++j) layout.TraceMap[static_cast<size_t>(j)] = TraceMapItem(9 + j, j == 2 ? -5 : 1, j != 4, true);
    layout.RollAlongFirst = 9;
    layout.RollAlongLast = 14;
    layout.StartTraceMap();
    ASSERT_EQ(layout.TraceMap.size(), tc.entries);
    for (size_t j = 0; j < tc.entries; ++j) {
      EXPECT_EQ(layout.TraceMap[j], TraceMapItem(tc.first + static_cast<int>(j), j == 2 ? -1 : 1, true, true)) << j;
    }
    if (tc.mode == MEASURE_ROLL_ALONG) {
      EXPECT_EQ(layout.RollAlongFirst, tc.first);
      EXPECT_EQ(layout.RollAlongLast, tc.first + 5);
    }
  }
  SystemConfig::GetInstance()->NumberOfChannels = channels;
}
