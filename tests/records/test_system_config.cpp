// SystemConfig: the registry stand-in (precedence, only ProjectNumber written), the "/System"
// group, calibration arrays and the record and test file names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include <wx/log.h>

#include "records/RegistryConfig.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "support/GermanLocale.h"
#include "support/TempHome.h"
#include "SettingsTestFiles.h"

using settings_test::ReadBytes;
using settings_test::WriteBytes;

namespace {

// Runs SystemConfig against real files: a user and a machine registry file, whose paths come from
// environment variables, and settings files in a temporary folder. The constructor reads the
// registry, so a test writes the registry files it needs before it makes a SystemConfig. Load then
// takes the "/System" group from a settings file and reads the registry again, while Save writes
// the group there and the project number to the user file. The environment, the log target, the
// global wxConfig object and the SystemConfig singleton belong to the whole process, so a test
// that changes one must restore or clear it.
std::string UserFile() { return std::getenv("QUARLO_REGISTRY_USER"); }
// A std::string cannot be made from a null pointer, so both variables must be set whenever this or
// UserFile is called, TearDown included.
std::string MachineFile() { return std::getenv("QUARLO_REGISTRY_MACHINE"); }

class SystemConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quarlo_test::TempHome();
    // Defaults are expected wherever a test writes no registry file, so one left from an earlier
    // run would change the results. Removing a file that does not exist is no error for
    // std::filesystem::remove.
    std::filesystem::remove(UserFile());
    std::filesystem::remove(MachineFile());
    dir_ = quarlo_test::MakeTempDir("system_config");
  }
  void TearDown() override {
    std::filesystem::remove(UserFile());
    std::filesystem::remove(MachineFile());
  }
  std::string dir_;
};

// Changes into a folder for the lifetime of the object.
class WorkingDirectory {
 public:
  // The initializer notes the old folder before the body changes it; the other way round, the
  // destructor would return to the new folder.
  explicit WorkingDirectory(const std::string& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~WorkingDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

void SetModificationTime(const std::string& path, time_t seconds) {
  // The first value is the access time, the second the modification time, both in whole seconds.
  // The ASSERT below leaves this helper alone, so after a failure the calling test goes on.
  struct utimbuf times = {seconds, seconds};
  ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

}  // namespace

// Precedence is settled key by key, not file by file: user value, then machine value, then
// default. With both files present the serial number U-7 and the 12 channels come from the user
// file, while project number 9 comes from the machine file, as the user file has no such key.
TEST_F(SystemConfigTest, RegistryPrecedence) {
  const std::string machine =
      "[Config]\nInstrumentType=Kestrane Mini\nSerialNumber=M-0042\nNumberOfChannels=48\n"
      "ProjectNumber=9\nHighImpedanceEnable=0\nFullScreenModeEnable=0\n"
      "CalibratedDCRemoveEnable=1\n";
  const std::string user = "[Config]\nSerialNumber=U-7\nNumberOfChannels=12\n";
  struct Case {
    const char* name;
    bool machine, user;
    const char *type, *serial;
    int channels, project, highImpedance, fullScreen, calibratedDC;
  } cases[] = {
      {"neither", false, false, "Kestrane Pro", "<Not defined>", 24, 1, 1, 1, 0},
      {"machine only", true, false, "Kestrane Mini", "M-0042", 48, 9, 0, 0, 1},
      {"user only", false, true, "Kestrane Pro", "U-7", 12, 1, 1, 1, 0},
      {"both", true, true, "Kestrane Mini", "U-7", 12, 9, 0, 0, 1},
  };
  for (const Case& c : cases) {
    // Each case needs its own pair of files, and the case before may have left either one behind.
    std::filesystem::remove(UserFile());
    std::filesystem::remove(MachineFile());
    if (c.machine) WriteBytes(MachineFile(), machine);
    if (c.user) WriteBytes(UserFile(), user);
    const SystemConfig config;
    EXPECT_EQ(config.InstrumentType, c.type) << c.name;
    EXPECT_EQ(config.SerialNumber, c.serial) << c.name;
    EXPECT_EQ(config.NumberOfChannels, c.channels) << c.name;
    EXPECT_EQ(config.ProjectNumber, c.project) << c.name;
    EXPECT_EQ(config.HighImpedanceEnable, c.highImpedance) << c.name;
    EXPECT_EQ(config.FullScreenModeEnable, c.fullScreen) << c.name;
    EXPECT_EQ(config.CalibratedDCRemoveEnable, c.calibratedDC) << c.name;
    // Reading never makes or changes a file.
    EXPECT_EQ(std::filesystem::exists(UserFile()), c.user) << c.name;
    if (c.machine) {
      EXPECT_EQ(ReadBytes(MachineFile()), machine) << c.name;
    }
  }
}

TEST_F(SystemConfigTest, OnlyProjectNumberIsWrittenAndOnlyToTheUserFile) {
  const std::string machine =
      "; machine-wide instrument identity\n[Config]\nSerialNumber=M-0042\nProjectNumber=9\n"
      "NumberOfChannels=48\n";
  WriteBytes(MachineFile(), machine);
  const auto settings = OpenSettingsFile(dir_ + "/Quarlo.txt");

  SystemConfig config;
  EXPECT_EQ(config.ProjectNumber, 9);
  config.ProjectNumber = 10;
  // These two are changed in memory so that a Save writing more than the project number would show
  // in the bytes of the user file.
  config.NumberOfChannels = 36;
  config.SerialNumber = "changed";
  config.Save(settings.get());
  EXPECT_EQ(ReadBytes(UserFile()), "[Config]\nProjectNumber=10\n");
  EXPECT_EQ(ReadBytes(MachineFile()), machine);

  // Other values a user file holds stay in it; the user value now wins.
  WriteBytes(UserFile(), "[Config]\nSerialNumber=U-7\nProjectNumber=3\n");
  // Set takes ownership of the new global configuration and returns the old one, which the caller
  // must delete; deleting a null pointer is harmless. NextProjectNumber saves through this global
  // object, so it has to be in place before the call.
  delete wxConfigBase::Set(OpenSettingsFile(dir_ + "/Quarlo.txt").release());
  // Counting goes on from the 10 held in the object, not from the 3 just written to the user file:
  // 10 + 1 = 11.
  EXPECT_EQ(config.NextProjectNumber(), 11);
  delete wxConfigBase::Set(nullptr);
  EXPECT_EQ(ReadBytes(UserFile()), "[Config]\nSerialNumber=U-7\nProjectNumber=11\n");
  EXPECT_EQ(ReadBytes(MachineFile()), machine);
  const SystemConfig again;
  EXPECT_EQ(again.ProjectNumber, 11);
  EXPECT_EQ(again.SerialNumber, "U-7");
  // The 36 set in memory was never stored, so a new object finds the machine file's 48 again.
  EXPECT_EQ(again.NumberOfChannels, 48);
}

// Each case takes one object through a fixed order: registry read, boards' count taken, registry
// read again. The order cannot be changed, because the boards' count is accepted once and from
// then on overrides the registry's.
TEST_F(SystemConfigTest, NumberOfChannelsOnlyWithinOneToSixtyAndTheBoardsCountOverAll) {
  struct Case {
    const char* line;  // the registry's line, or empty for none
    int channels;
    bool logged;
    // Whether the registry itself gave a count from 1 to 60. Without a line the count is 24 too,
    // but as a fallback: it is not usable, and nothing is logged since nothing was refused.
    bool usable;
  } cases[] = {{"NumberOfChannels=1", 1, false, true},    {"NumberOfChannels=60", 60, false, true},
               {"NumberOfChannels=26", 26, false, true},  {"NumberOfChannels=28", 28, false, true},
               {"NumberOfChannels=0", 24, true, false},   {"NumberOfChannels=61", 24, true, false},
               {"NumberOfChannels=-12", 24, true, false}, {"NumberOfChannels=abc", 24, true, false},
               {"NumberOfChannels=4000000000", 24, true, false},
               {"", 24, false, false}};
  for (const Case& c : cases) {
    WriteBytes(MachineFile(), std::string("[Config]\n") + c.line + "\n");
    settings_test::LogCatcher log;
    SystemConfig config;
    EXPECT_EQ(config.NumberOfChannels, c.channels) << c.line;
    EXPECT_EQ(log.Contains("NumberOfChannels"), c.logged) << c.line;
    // Logged naming the registry file the value came from.
    EXPECT_EQ(log.Contains(MachineFile() + ": /Config/" + c.line), c.logged) << c.line;
    const bool usable = c.usable;
    EXPECT_EQ(config.RegistryChannelCountUsable(), usable) << c.line;
    // 0 means that the registry gave no usable count, so the fallback of 24 in NumberOfChannels
    // cannot be taken for a stored value.
    EXPECT_EQ(config.RegistryChannelCount(), usable ? c.channels : 0) << c.line;
    // The dialogs offer the registry's count; until the boards answer, stored settings are
    // judged against the most channels an instrument has, whatever the registry holds.
    EXPECT_EQ(config.ChannelCountKnown(), usable) << c.line;
    EXPECT_EQ(config.ChannelLimit(), usable ? c.channels : SystemConfig::kMaxChannels) << c.line;
    EXPECT_EQ(config.SettingsChannelLimit(), SystemConfig::kMaxChannels) << c.line;
    EXPECT_FALSE(config.BoardsAnswered()) << c.line;
    // The boards' count is taken once, in place of the registry's.
    config.SetChannelCalibration(3, 0.5);
    // 0 and 61 lie just outside the range. Refusing them does not use up the single acceptance, so
    // the 28 after them is still taken.
    EXPECT_FALSE(config.TakeInstrumentChannelCount(0)) << c.line;
    EXPECT_FALSE(config.TakeInstrumentChannelCount(61)) << c.line;
    EXPECT_TRUE(config.TakeInstrumentChannelCount(28)) << c.line;
    EXPECT_TRUE(config.BoardsAnswered()) << c.line;
    EXPECT_EQ(config.NumberOfChannels, 28) << c.line;
    EXPECT_EQ(config.RegistryChannelCount(), usable ? c.channels : 0) << c.line;
    EXPECT_TRUE(config.ChannelCountKnown()) << c.line;
    EXPECT_EQ(config.ChannelLimit(), 28) << c.line;
    EXPECT_EQ(config.SettingsChannelLimit(), 28) << c.line;
    // Calibration made for another count is set again for the boards' channels.
    EXPECT_EQ(config.GetChannelCalibration(3), c.channels == 28 ? 0.5 : 1.0) << c.line;
    // In the cases that began with 24 channels, index 26 lay out of range. Reading 0.25 back shows
    // that the arrays now have room for 28.
    config.SetChannelCalibration(26, 0.25);
    EXPECT_EQ(config.GetChannelCalibration(26), 0.25) << c.line;
    // 36 is within the range, so it is refused only because a count was taken before.
    EXPECT_FALSE(config.TakeInstrumentChannelCount(36)) << c.line;
    EXPECT_EQ(config.NumberOfChannels, 28) << c.line;
    // Reading the registry again keeps the boards' count.
    config.ReadRegistry();
    EXPECT_EQ(config.NumberOfChannels, 28) << c.line;
  }
}

// The registry's switches: any number is taken (non-zero is on); text that is no number gives
// way to the switch's default, named for the operator with the registry file.
TEST_F(SystemConfigTest, RegistrySwitchesThatAreNoNumberTakeTheirDefaultsAndAreNoted) {
  struct Case {
    const char* line;
    // The stored number is kept as it is: 2 and -1 are not reduced to 1. The text 1.5 is no whole
    // number, so it gives way to 0, the default of that switch.
    int high, fullScreen, calibrated;
    const char* note;  // "" for none
  } cases[] = {
      {"HighImpedanceEnable=0", 0, 1, 0, ""},
      {"CalibratedDCRemoveEnable=2", 1, 1, 2, ""},
      {"FullScreenModeEnable=-1", 1, -1, 0, ""},
      {"HighImpedanceEnable=abc", 1, 1, 0, "/Config/HighImpedanceEnable=abc, 1 is used"},
      {"FullScreenModeEnable=yes", 1, 1, 0, "/Config/FullScreenModeEnable=yes, 1 is used"},
      {"CalibratedDCRemoveEnable=1.5", 1, 1, 0, "/Config/CalibratedDCRemoveEnable=1.5, 0 is used"},
  };
  for (const Case& c : cases) {
    WriteBytes(MachineFile(), std::string("[Config]\n") + c.line + "\n");
    // Taking the notes also empties the list, so the count checked below covers this case alone.
    SettingsValues::TakeReplaced();
    const SystemConfig config;
    EXPECT_EQ(config.HighImpedanceEnable, c.high) << c.line;
    EXPECT_EQ(config.FullScreenModeEnable, c.fullScreen) << c.line;
    EXPECT_EQ(config.CalibratedDCRemoveEnable, c.calibrated) << c.line;
    const std::vector<wxString> notes = SettingsValues::TakeReplaced();
    if (*c.note == '\0') {
      EXPECT_TRUE(notes.empty()) << c.line;
    } else {
      ASSERT_EQ(notes.size(), 1u) << c.line;
      EXPECT_EQ(notes[0], MachineFile() + ": " + c.note);
    }
  }
}

TEST_F(SystemConfigTest, RegistryFilesDefaultToTheXdgFolders) {
  // Both paths are kept before the variables are unset, as they could not be read afterwards.
  const std::string user = UserFile();
  const std::string machine = MachineFile();
  unsetenv("QUARLO_REGISTRY_USER");
  unsetenv("QUARLO_REGISTRY_MACHINE");
  EXPECT_EQ(RegistryConfig::UserFilePath(),
            wxString(std::getenv("XDG_CONFIG_HOME")) + "/IVAK/Quarlo/registry.ini");
  EXPECT_EQ(RegistryConfig::MachineFilePath(), "/etc/xdg/IVAK/Quarlo/registry.ini");
  // TearDown reads both variables, so they must be set again before the test ends. The checks
  // above are EXPECTs, which let a failing test still get here; an ASSERT would leave the
  // variables unset.
  setenv("QUARLO_REGISTRY_USER", user.c_str(), 1);
  setenv("QUARLO_REGISTRY_MACHINE", machine.c_str(), 1);
  EXPECT_EQ(RegistryConfig::UserFilePath(), user);
}

TEST_F(SystemConfigTest, LoadTakesDefaultsForMissingKeysAndKeepsColours) {
  WriteBytes(UserFile(), "[Config]\nProjectNumber=5\n");
  const auto settings = OpenSettingsFile(dir_ + "/empty.txt");
  SystemConfig config;
  // The fields are moved off their defaults first, so that a Load that skipped a missing key would
  // be noticed. Numbers and switches go back to their defaults, but a colour whose key is missing
  // keeps what the object held, here 1, 2, 3.
  config.RecordNumber = 77;
  config.LCDTimeout = 5;
  config.ReceiverSensitivity = 1.5;
  config.SaveDataAsFloat = true;
  config.TimelineAcceleration = false;
  config.PlotMarkerColour = RgbColour(1, 2, 3);
  config.ProjectNumber = 99;
  // Load has to enter its own group to read the keys. The caller's path must be back afterwards,
  // or the caller's next relative read would look in the wrong group.
  settings->SetPath("/Somewhere");
  config.Load(settings.get());
  EXPECT_EQ(settings->GetPath(), "/Somewhere");
  EXPECT_EQ(config.RecordNumber, 1);
  EXPECT_EQ(config.LCDTimeout, 300000);
  EXPECT_EQ(config.ReceiverSensitivity, 290.0);
  EXPECT_EQ(config.ReceiverImpedance, 375.0);
  EXPECT_FALSE(config.SaveDataAsFloat);
  EXPECT_TRUE(config.TimelineAcceleration);
  EXPECT_EQ(config.AccelerationDelay, 20);
  EXPECT_EQ(config.PrintoutStretching, 3);
  EXPECT_EQ(config.PlotMarkerColour, RgbColour(1, 2, 3));
  EXPECT_EQ(config.PlotForegroundColour, RgbColour(0, 0, 100));
  EXPECT_EQ(config.ProjectNumber, 5);  // read again from the registry
  EXPECT_TRUE(settings->Flush());  // loading wrote nothing
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/empty.txt"));
}

TEST_F(SystemConfigTest, LoadAppliesParsableValuesAndWholeColoursOnly) {
  const std::string path = dir_ + "/Quarlo.txt";
  WriteBytes(path,
             "[System]\nReceiverSensitivity=28.8\nReceiverImpedance=abc\nRecordNumber=12x\n"
             "SaveDataAsFloat=1\nTimelineAcceleration=0\nAccelerationDelay=0\n"
             "PrintoutStretching=5\nLCDTimeout=60000\n"
             "ActivePlotBackgroundColour=10,20,30\nPlotForegroundColour=1,2,300\n"
             "PlotMarkerColour=7,8\n");
  const auto settings = OpenSettingsFile(path);
  SystemConfig config;
  // Values other than the defaults show what happens to text that cannot be parsed: "abc" gives
  // 375 and not the old 1.0, and "12x" gives 1, neither the old 8 nor the leading 12.
  config.ReceiverImpedance = 1.0;
  config.RecordNumber = 8;
  config.Load(settings.get());
  EXPECT_EQ(config.ReceiverSensitivity, 28.8);
  EXPECT_EQ(config.ReceiverImpedance, 375.0);  // unparsable: default
  EXPECT_EQ(config.RecordNumber, 1);
  EXPECT_TRUE(config.SaveDataAsFloat);
  EXPECT_FALSE(config.TimelineAcceleration);
  EXPECT_EQ(config.AccelerationDelay, 20);  // a divisor of 0 is refused
  EXPECT_EQ(config.PrintoutStretching, 5);
  EXPECT_EQ(config.LCDTimeout, 60000);
  EXPECT_EQ(config.ActivePlotBackgroundColour, RgbColour(10, 20, 30));
  EXPECT_EQ(config.PlotBackgroundColour, RgbColour(192, 192, 192));  // key missing
  EXPECT_EQ(config.PlotForegroundColour, RgbColour(0, 0, 100));      // 300 out of range
  EXPECT_EQ(config.PlotMarkerColour, RgbColour(65, 230, 230));       // two numbers only

  // A number beyond the int range never wraps into a colour (4294967296 is not 0).
  WriteBytes(path, "[System]\nPlotBackgroundColour=4294967296,0,0\n");
  const auto wrapped = OpenSettingsFile(path);
  config.Load(wrapped.get());
  EXPECT_EQ(config.PlotBackgroundColour, RgbColour(192, 192, 192));
}

TEST_F(SystemConfigTest, OutOfRangeNumbersTakeTheirDefaultWithALogLineNamingFileKeyAndValue) {
  struct Case {
    const char* key;
    const char* text;
    // A predicate instead of an expected number, since the fields compared differ in type. Each
    // one names the value the field must hold after Load, be it the default or the stored number.
    std::function<bool(const SystemConfig&)> taken;
  };
  const Case cases[] = {
      {"RecordNumber", "-3", [](const SystemConfig& c) { return c.RecordNumber == 1; }},
      {"RecordNumber", "2147483647", [](const SystemConfig& c) { return c.RecordNumber == 1; }},
      {"RecordNumber", "99999999", [](const SystemConfig& c) { return c.RecordNumber == 99999999; }},
      {"ReceiverImpedance", "-375", [](const SystemConfig& c) { return c.ReceiverImpedance == 375; }},
      {"ReceiverImpedance", "0", [](const SystemConfig& c) { return c.ReceiverImpedance == 375; }},
      {"PrintoutStretching", "0", [](const SystemConfig& c) { return c.PrintoutStretching == 3; }},
      {"PrintoutStretching", "9", [](const SystemConfig& c) { return c.PrintoutStretching == 3; }},
      {"PrintoutStretching", "8", [](const SystemConfig& c) { return c.PrintoutStretching == 8; }},
      {"LCDTimeout", "-1", [](const SystemConfig& c) { return c.LCDTimeout == 300000; }},
      {"ReceiverSensitivity", "0.0005",
       [](const SystemConfig& c) { return c.ReceiverSensitivity == 290; }},
      {"ReceiverSensitivity", "-28.8",
       [](const SystemConfig& c) { return c.ReceiverSensitivity == 290; }},
      {"AccelerationDelay", "0", [](const SystemConfig& c) { return c.AccelerationDelay == 20; }},
  };
  const std::string path = dir_ + "/Quarlo.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    WriteBytes(path, std::string("[System]\n") + c.key + "=" + c.text + "\n");
    const auto settings = OpenSettingsFile(path);
    wxString logged;
    {
      wxLogBuffer buffer;
      // The buffer lives in this block only, so the previous target must be set back before the
      // block ends; otherwise wxLog would keep a pointer to a destroyed object. The text is copied
      // out first because it is needed after the block.
      wxLog* previous = wxLog::SetActiveTarget(&buffer);
      SystemConfig config;
      config.Load(settings.get());
      EXPECT_TRUE(c.taken(config));
      logged = buffer.GetBuffer();
      wxLog::SetActiveTarget(previous);
    }
    // 99999999 and 8 are the two stored values that lie in range and are kept, so no log line is
    // asked for them. A new accepted case must be added here too.
    const bool refused = !wxString(c.text).IsSameAs("99999999") && !wxString(c.text).IsSameAs("8");
    if (refused) {
      EXPECT_TRUE(logged.Contains(path)) << logged;
      EXPECT_TRUE(logged.Contains(wxString(c.key) + "=" + c.text)) << logged;
    }
  }
  // The registry's project number likewise, noted for the operator with its file.
  SettingsValues::TakeReplaced();
  WriteBytes(UserFile(), "[Config]\nProjectNumber=-7\n");
  // The temporary object reads the registry in its constructor, which is enough to make the note;
  // no Load is needed.
  EXPECT_EQ(SystemConfig().ProjectNumber, 1);
  const std::vector<wxString> notes = SettingsValues::TakeReplaced();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], UserFile() + ": /Config/ProjectNumber=-7, 1 is used");
}

TEST_F(SystemConfigTest, SavedNumbersReadBackWithEveryDigit) {
  SystemConfig config;
  // Nine significant digits: a format with six would write 28.8123 for this and 1e+09 for the
  // impedance below, and neither would read back as the same number.
  config.ReceiverSensitivity = 28.8123456;
  config.ReceiverImpedance = 999999999;
  const std::string path = dir_ + "/digits.txt";
  {
    const auto settings = OpenSettingsFile(path);
    config.Save(settings.get());
  }
  const std::string text = ReadBytes(path);
  EXPECT_NE(text.find("ReceiverSensitivity=28.8123456\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ReceiverImpedance=999999999\n"), std::string::npos) << text;
  SystemConfig back;
  const auto settings = OpenSettingsFile(path);
  back.Load(settings.get());
  EXPECT_EQ(back.ReceiverSensitivity, 28.8123456);
  EXPECT_EQ(back.ReceiverImpedance, 999999999);
}

TEST_F(SystemConfigTest, TheNextNumberAfterTheHighestStartsAgainAtOne) {
  SystemConfig config;
  // The limit has to be tested before adding: 2147483647 + 1 overflows an int, which is undefined.
  // Numbers outside the range, above or below, also lead to 1, so -3 does not count on to -2.
  for (const auto& [now, next] : {std::pair{12, 13}, std::pair{SystemConfig::kMaxNumber - 1,
                                                              SystemConfig::kMaxNumber},
                                  std::pair{SystemConfig::kMaxNumber, 1},
                                  std::pair{2147483647, 1}, std::pair{-3, 1}}) {
    config.RecordNumber = now;
    EXPECT_EQ(config.NextRecordNumber(), next) << now;
    config.ProjectNumber = now;
    EXPECT_EQ(config.NextProjectNumber(), next) << now;
  }
}

TEST_F(SystemConfigTest, SaveWritesTheGroupInOrderAndTheSameBytesUnderGermanLocale) {
  SystemConfig config;
  config.LCDTimeout = 300000;
  config.ReceiverSensitivity = 28.8;
  const auto save = [&](const std::string& path) {
    const auto settings = OpenSettingsFile(path);
    config.Save(settings.get());
    return ReadBytes(path);  // Save flushes: the file is complete already
  };
  const std::string plain = save(dir_ + "/c.txt");
  // Whole files are compared, so a change to the key order, the number format or the default of a
  // saved field needs a new golden file.
  EXPECT_EQ(plain, settings_test::Golden("system_saved.txt"));
  {
    // German writes 28.8 with a decimal comma. Equal bytes show that Save does not follow the
    // locale, without which a file saved under one locale could be misread under another. The
    // locale lasts until the end of this block.
    quarlo_test::GermanLocale german;
    ASSERT_TRUE(german.Active()) << "de_DE.UTF-8 missing: run scripts/setup";
    EXPECT_EQ(save(dir_ + "/de.txt"), plain);
  }
  // And it loads back into the same values.
  SystemConfig back;
  const auto settings = OpenSettingsFile(dir_ + "/c.txt");
  back.Load(settings.get());
  EXPECT_EQ(back.ReceiverSensitivity, 28.8);
  EXPECT_EQ(back.LCDTimeout, 300000);
  EXPECT_EQ(back.PlotMarkerColour, config.PlotMarkerColour);
}

TEST_F(SystemConfigTest, NullConfigurationChangesNothing) {
  SystemConfig config;
  config.RecordNumber = 42;
  config.ProjectNumber = 17;
  // A null Load returns before the registry is read again, or ProjectNumber would go from 17 to
  // the default 1. A null Save likewise leaves out the user file, although that file is not part
  // of the settings passed in.
  config.Load(nullptr);
  config.Save(nullptr);
  EXPECT_EQ(config.RecordNumber, 42);
  EXPECT_EQ(config.ProjectNumber, 17);
  EXPECT_FALSE(std::filesystem::exists(UserFile()));
}

TEST_F(SystemConfigTest, NextRecordNumberSavesTheWholeGroupEveryTime) {
  const std::string path = dir_ + "/Quarlo.txt";
  WriteBytes(path, "[Other]\nKey=kept\n");
  delete wxConfigBase::Set(OpenSettingsFile(path).release());
  SystemConfig config;
  config.RecordNumber = 12;
  config.ProjectNumber = 4;
  // Two rounds show that the second save works on a file already holding the group and that the
  // foreign group survives both. The bytes are read while the global configuration is still open,
  // so they are there by flushing, not by its destruction.
  for (int expected = 13; expected <= 14; ++expected) {
    EXPECT_EQ(config.NextRecordNumber(), expected);
    const std::string bytes = ReadBytes(path);  // flushed at once
    EXPECT_NE(bytes.find("[Other]\nKey=kept\n"), std::string::npos);
    EXPECT_NE(bytes.find("RecordNumber=" + std::to_string(expected) + "\n"), std::string::npos);
    EXPECT_NE(bytes.find("PlotMarkerColour=65,230,230\n"), std::string::npos);
    // Saving for a new record number also writes the project number to the user file, unchanged at
    // 4.
    EXPECT_EQ(ReadBytes(UserFile()), "[Config]\nProjectNumber=4\n");
  }
  delete wxConfigBase::Set(nullptr);
}

// With no global configuration set, the numbers still count, but nothing is saved and no
// configuration (and no stray settings file in the home folder) is made.
TEST_F(SystemConfigTest, NextNumbersWithoutAGlobalConfigurationSaveNothing) {
  delete wxConfigBase::Set(nullptr);
  const auto filesInHome = [] {
    std::set<std::string> files;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(quarlo_test::TempHome()))
      files.insert(entry.path().string());
    return files;
  };
  const std::set<std::string> before = filesInHome();
  SystemConfig config;
  config.RecordNumber = 12;
  config.ProjectNumber = 4;
  settings_test::LogCatcher log;
  EXPECT_EQ(config.NextRecordNumber(), 13);
  EXPECT_EQ(config.NextProjectNumber(), 5);
  // The argument false matters: by default Get creates a configuration when there is none, and the
  // check would then make the very object it looks for.
  EXPECT_EQ(wxConfigBase::Get(false), nullptr);
  EXPECT_EQ(filesInHome(), before);
  EXPECT_TRUE(log.Contains("RecordNumber 13 is not saved"));
  EXPECT_TRUE(log.Contains("ProjectNumber 5 is not saved"));
}

TEST_F(SystemConfigTest, ChannelCalibrationArrays) {
  SystemConfig config;
  // The indices below rest on 24 channels, 0 to 23 being valid, so the test stops here if the
  // default differs.
  ASSERT_EQ(config.NumberOfChannels, 24);
  EXPECT_EQ(config.GetChannelCalibration(3), 1.0);
  EXPECT_EQ(config.GetChannelDCOffset(3), 0);
  // The arrays are made by the first valid set; reading gives the neutral values 1.0 and 0 without
  // making them.
  EXPECT_EQ(config.ChannelCalibrationFactors, nullptr);
  config.SetChannelCalibration(24, 9.0);  // out of range: no array made
  config.SetChannelCalibration(-1, 9.0);
  EXPECT_EQ(config.ChannelCalibrationFactors, nullptr);
  config.SetChannelCalibration(3, 0.5);
  config.SetChannelDCOffset(23, -17);
  // The loop runs one step past both ends, so -1 and 24 must also give the neutral values instead
  // of reading outside the arrays.
  for (int i = -1; i <= 24; ++i) {
    EXPECT_EQ(config.GetChannelCalibration(i), i == 3 ? 0.5 : 1.0) << i;
    EXPECT_EQ(config.GetChannelDCOffset(i), i == 23 ? -17 : 0) << i;
  }
  // Tried again now that the array exists: before, a null array alone could have explained the
  // result.
  config.SetChannelCalibration(24, 9.0);
  EXPECT_EQ(config.GetChannelCalibration(24), 1.0);
  // A channel count raised after the arrays were made never reaches past them.
  config.NumberOfChannels = 60;
  config.SetChannelCalibration(40, 2.0);
  // Index 40 is below the new count of 60 but beyond the 24 entries made earlier. The bound is
  // therefore the size the array was made with, and the set above had no effect.
  EXPECT_EQ(config.GetChannelCalibration(40), 1.0);
}

TEST_F(SystemConfigTest, ChannelsPerGroup) {
  SystemConfig config;
  // The change lies between 26 and 27: up to 26 channels a group has 12, from 27 on it has 24.
  const int table[][2] = {{12, 12}, {24, 12}, {26, 12}, {27, 24}, {48, 24}, {60, 24}};
  for (const auto& row : table) {
    config.NumberOfChannels = row[0];
    EXPECT_EQ(config.GetChannelsPerGroup(), row[1]) << row[0];
  }
}

TEST_F(SystemConfigTest, GeophoneChannelsEndWhereTheTriggerBoardBegins) {
  SystemConfig config;
  config.NumberOfChannels = 28;
  // Unanswered: NumberOfChannels - 2, at least one channel.
  EXPECT_EQ(config.GetGeophoneChannels(), 26);
  EXPECT_EQ(config.GetFirstAuxChannel(), 27);
  struct Case {
    int answer;
    int geophones, firstAux;
  };
  // An answer outside 1..28 (none came, no trigger board) keeps what was known.
  const Case cases[] = {{24, 24, 25}, {-1, 24, 25}, {29, 24, 25}, {28, 28, 0}, {12, 12, 13}, {0, 26, 27}};
  // One object runs through the cases, so their order matters: -1 and 29 still give the 24 of the
  // first case. 28 leaves no auxiliary channel, shown as 0. The answer 0 drops the known count,
  // and 28 - 2 = 26 applies again.
  for (const Case& c : cases) {
    config.SetGeophoneChannels(c.answer);
    EXPECT_EQ(config.GetGeophoneChannels(), c.geophones) << c.answer;
    EXPECT_EQ(config.GetFirstAuxChannel(), c.firstAux) << c.answer;
  }
  // A known count beyond a smaller instrument is not used.
  config.SetGeophoneChannels(24);
  config.NumberOfChannels = 12;
  // The known 24 exceeds 12 channels, so the rule for no answer applies: 12 - 2 = 10. With 2
  // channels it would give 0, which is raised to 1.
  EXPECT_EQ(config.GetGeophoneChannels(), 10);
  config.NumberOfChannels = 2;
  EXPECT_EQ(config.GetGeophoneChannels(), 1);
  EXPECT_EQ(config.GetFirstAuxChannel(), 2);
}

TEST_F(SystemConfigTest, RecordAndTestFileNames) {
  SystemConfig* config = SystemConfig::GetInstance();
  // The file name functions are static and use the shared instance, so its record number is put
  // back at the end for later tests.
  const int saved = config->RecordNumber;
  // The names carry no folder, and existing files are looked for in the current one. It must be
  // dir_ before any name is asked for.
  const WorkingDirectory cwd(dir_);

  config->RecordNumber = 12;
  EXPECT_EQ(SystemConfig::GetRecordFileName(), "DAT_0012.SG2");
  EXPECT_EQ(SystemConfig::GetTestRecordFileName(), "TEST_0012-1.sg2");

  // The first free suffix, even with a later one free too.
  for (int s : {1, 2, 3, 5}) WriteBytes(dir_ + "/TEST_0012-" + std::to_string(s) + ".sg2", "x");
  EXPECT_EQ(SystemConfig::GetTestRecordFileName(), "TEST_0012-4.sg2");
  EXPECT_EQ(SystemConfig::GetTestLogFileName(), "TEST_0012-4.LOG");
  // A report alone takes its suffix too: the record and its report keep one name.
  WriteBytes(dir_ + "/TEST_0012-4.LOG", "x");
  // Suffix 4 is taken by the report and 5 by a record, so 6 is the first with neither.
  EXPECT_EQ(SystemConfig::GetTestRecordFileName(), "TEST_0012-6.sg2");
  EXPECT_EQ(SystemConfig::GetTestLogFileName(), "TEST_0012-6.LOG");
  std::filesystem::remove(dir_ + "/TEST_0012-4.LOG");

  // All nine present: the oldest; on equal times the lower suffix.
  for (int s = 1; s <= 9; ++s) {
    const std::string name = dir_ + "/TEST_0012-" + std::to_string(s) + ".sg2";
    WriteBytes(name, "x");
    // The time is set after writing, since writing would renew it. Times rise with the suffix, so
    // suffix 1 would be chosen until another file is made older.
    SetModificationTime(name, 1700000000 + 100 * s);
  }
  SetModificationTime(dir_ + "/TEST_0012-6.sg2", 1600000000);
  EXPECT_EQ(SystemConfig::GetTestRecordFileName(), "TEST_0012-6.sg2");
  SetModificationTime(dir_ + "/TEST_0012-8.sg2", 1600000000);
  EXPECT_EQ(SystemConfig::GetTestRecordFileName(), "TEST_0012-6.sg2");
  SetModificationTime(dir_ + "/TEST_0012-2.sg2", 1600000000);
  EXPECT_EQ(SystemConfig::GetTestRecordFileName(), "TEST_0012-2.sg2");

  // All nine records and reports present, their ages out of step (record 3 and report 5 are
  // the oldest files): both names go to the pair whose newer file is the oldest.
  for (int s = 1; s <= 9; ++s) {
    const std::string base = dir_ + "/TEST_0012-" + std::to_string(s);
    WriteBytes(base + ".sg2", "x");
    WriteBytes(base + ".LOG", "x");
    SetModificationTime(base + ".sg2", 1700000000 + 100 * s);
    // Each report is 10 s newer than its record, so it decides the age of its pair.
    SetModificationTime(base + ".LOG", 1700000000 + 100 * s + 10);
  }
  SetModificationTime(dir_ + "/TEST_0012-3.sg2", 1600000000);
  SetModificationTime(dir_ + "/TEST_0012-5.LOG", 1600000000);
  // Pair 1 counts as 1700000110. Pair 3 counts by its report as 1700000310 and pair 5 by its
  // record as 1700000500, so their single old files do not make them the oldest.
  EXPECT_EQ(SystemConfig::GetTestRecordFileName(), "TEST_0012-1.sg2");
  EXPECT_EQ(SystemConfig::GetTestLogFileName(), "TEST_0012-1.LOG");
  // With pairs 1 and 2 at 1800000000, pair 3 at 1700000310 is now the oldest, ahead of pair 4 at
  // 1700000410.
  SetModificationTime(dir_ + "/TEST_0012-1.LOG", 1800000000);
  SetModificationTime(dir_ + "/TEST_0012-2.LOG", 1800000000);
  EXPECT_EQ(SystemConfig::GetTestRecordFileName(), "TEST_0012-3.sg2");
  EXPECT_EQ(SystemConfig::GetTestLogFileName(), "TEST_0012-3.LOG");

  // Four digits are the least width, not a limit, so 10000 is written whole. No file has this
  // number yet, and the suffix starts at 1 again.
  config->RecordNumber = 10000;
  EXPECT_EQ(SystemConfig::GetRecordFileName(), "DAT_10000.SG2");
  EXPECT_EQ(SystemConfig::GetTestLogFileName(), "TEST_10000-1.LOG");
  config->RecordNumber = saved;
}
