// The main window's settings in the global configuration: the "/Settings" group, the order of the
// other groups, the acquisition record's groups, the working directory and the return from a
// project's file to the application's.
#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/fileconf.h>

#include <filesystem>
#include <memory>
#include <string>

#include "display/MainWindowSettings.h"
#include "records/SeismicRecord.h"
#include "records/SettingsValues.h"
#include "records/SettingsTestFiles.h"
#include "support/FileBytes.h"
#include "support/GermanLocale.h"
#include "support/ScopedEnv.h"
#include "support/ScopedTempDir.h"

using quarlo_test::ReadBytes;
using quarlo_test::ScopedTempDir;
using quarlo_test::ScopedWorkingDirectory;
using quarlo_test::WriteBytes;
using settings_test::LogCatcher;

namespace {

// Drives the main window's settings through real files in a temporary folder, checking both the
// members after a load and the text on disk after a save. Tests write a starting file, open it as
// a configuration, load or save, and then look up single keys in the raw file, so a save cannot be
// confirmed merely by its own reader. Loading and entering the working directory change the
// current directory of the whole process, a state the tests share, so the fixture restores it
// after each one.
class MainWindowSettingsTest : public ::testing::Test {
 protected:
  MainWindowSettingsTest() : temp_("main-window-settings") {}

  std::string File(const std::string& name, const std::string& content) {
    const std::string path = (temp_.path / name).string();
    WriteBytes(path, content);
    return path;
  }

  // Declared before cwd_ and so destroyed after it: the process has left this folder by the time
  // the folder object goes.
  ScopedTempDir temp_;
  ScopedWorkingDirectory cwd_;  // puts back whatever Load changed
};

// The text of one "Key=value" line of a group, or nullopt.
std::optional<std::string> KeyLine(const std::string& file, const std::string& group,
                                   const std::string& key) {
  const size_t start = file.find("[" + group + "]");
  if (start == std::string::npos) return std::nullopt;
  // A group ends where the next line starts with a bracket; the last group of the file runs to its
  // end.
  size_t end = file.find("\n[", start + 1);
  if (end == std::string::npos) end = file.size();
  const std::string body = file.substr(start, end - start);
  // The newline in front ties the key to the start of a line, so looking for "Dir" does not hit
  // "WorkingDir=". The group's header line supplies that newline for its first key.
  const size_t at = body.find("\n" + key + "=");
  if (at == std::string::npos) return std::nullopt;
  // Skips the newline, the key and the equals sign: for "Logging" that is 7 + 2 = 9 characters.
  const size_t from = at + key.size() + 2;
  // On a last line without a newline, find gives npos; npos - from is still longer than the rest,
  // and substr cuts it to what is there.
  return body.substr(from, body.find('\n', from) - from);
}

}  // namespace

TEST_F(MainWindowSettingsTest, EmptyGroupGivesDefaultsAndKeepsTheOldIdentity) {
  auto config = OpenSettingsFile(File("empty.txt", "[Settings]\n"));
  MainWindowSettings settings;
  // Each flag starts as the opposite of its expected default, so the checks pass only if Load
  // really sets it when its key is absent.
  settings.showDetails = false;
  settings.showLogging = true;
  settings.showToolbar = false;
  settings.promptBeforeExit = false;
  settings.traceFilesDirectory = "old";
  const Uuid identity = Uuid::Generate();
  settings.m_Uuid = identity;
  const auto before = std::filesystem::current_path();

  LogCatcher log;
  settings.Load(config.get());
  EXPECT_TRUE(settings.showDetails);
  EXPECT_FALSE(settings.showLogging);
  EXPECT_TRUE(settings.showToolbar);
  EXPECT_TRUE(settings.promptBeforeExit);
  EXPECT_TRUE(settings.traceFilesDirectory.empty());
  // Without a Uuid line the identity from before the load stays, and the failure is logged.
  EXPECT_EQ(settings.m_Uuid, identity);
  EXPECT_TRUE(log.Contains("Setting m_Uuid failed"));
  EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST_F(MainWindowSettingsTest, SaveAndLoadAgiveTheSameSettings) {
  const std::string path = File("settings.txt", "[Settings]\nTraceFilesDirectory=/data/tf_0003\n");
  std::filesystem::create_directories(temp_.path / "survey");
  {
    auto config = OpenSettingsFile(path);
    MainWindowSettings settings;
    settings.showDetails = false;
    settings.showLogging = true;
    settings.showToolbar = false;
    settings.promptBeforeExit = false;
    settings.traceFilesDirectory = "/elsewhere";  // never written
    settings.relativeTraceFilesDirectory = "traceFiles_0003";
    settings.m_Uuid = Uuid::Generate();
    settings.acquisitionSetup.SampleInterval = 1000;
    // Save writes the process's current directory as WorkingDir, so the test moves there first.
    std::filesystem::current_path(temp_.path / "survey");
    settings.Save(config.get());

    // The configuration is still open here, so the values must have reached the disk during Save,
    // not when the object is destroyed.
    const std::string file = ReadBytes(path);
    EXPECT_EQ(KeyLine(file, "Settings", "Details"), "0");
    EXPECT_EQ(KeyLine(file, "Settings", "Logging"), "1");
    EXPECT_EQ(KeyLine(file, "Settings", "Toolbar"), "0");
    EXPECT_EQ(KeyLine(file, "Settings", "PromptBeforeExit"), "0");
    EXPECT_EQ(KeyLine(file, "Settings", "WorkingDir"), (temp_.path / "survey").string());
    EXPECT_EQ(KeyLine(file, "Settings", "Uuid"), settings.m_Uuid.ToString().ToStdString());
    // The line from the starting file survives, although the member held "/elsewhere" during the
    // save.
    EXPECT_EQ(KeyLine(file, "Settings", "TraceFilesDirectory"), "/data/tf_0003");
    // The other groups travel along, each its owner's way.
    for (const char* group : {"System", "RecordView", "Acquisition", "Layout"}) {
      EXPECT_NE(file.find(std::string("[") + group + "]"), std::string::npos) << group;
    }
    EXPECT_EQ(KeyLine(file, "Acquisition", "SampleInterval"), "1000");
    // No acquisition record: its groups are neither written nor read.
    EXPECT_EQ(file.find("[HeaderInfo]"), std::string::npos);
    EXPECT_EQ(file.find("[TraceMap]"), std::string::npos);

    // Moves away again, so that ending up in "survey" below can only be the work of Load.
    std::filesystem::current_path(temp_.path);
    MainWindowSettings loaded;
    LogCatcher log;
    loaded.Load(config.get());
    EXPECT_FALSE(loaded.showDetails);
    EXPECT_TRUE(loaded.showLogging);
    EXPECT_FALSE(loaded.showToolbar);
    EXPECT_FALSE(loaded.promptBeforeExit);
    EXPECT_EQ(loaded.traceFilesDirectory, "/data/tf_0003");
    EXPECT_EQ(loaded.relativeTraceFilesDirectory, "traceFiles_0003");
    EXPECT_EQ(loaded.m_Uuid, settings.m_Uuid);
    EXPECT_EQ(loaded.acquisitionSetup.SampleInterval, 1000);
    EXPECT_EQ(std::filesystem::current_path(), temp_.path / "survey");
    EXPECT_FALSE(log.Contains("Setting m_Uuid failed"));
  }
}

TEST_F(MainWindowSettingsTest, UuidAndWorkingDirectoryRules) {
  const Uuid old = Uuid::Generate();
  const Uuid other = Uuid::Generate();
  // A text is taken only if it is a complete uuid, in either letter case. Cutting it to 35
  // characters drops the last one, which must leave the old identity in place.
  struct Case {
    const char* name;
    std::string uuidLine;  // the line in "/Settings", or empty for no line
    bool taken;
  } cases[] = {
      {"missing", "", false},
      {"empty", "Uuid=\n", false},
      {"not a uuid", "Uuid=project-7\n", false},
      {"upper case", "Uuid=" + other.ToString().Upper().ToStdString() + "\n", true},
      {"one character short", "Uuid=" + other.ToString().Left(35).ToStdString() + "\n", false},
      {"valid", "Uuid=" + other.ToString().ToStdString() + "\n", true},
  };
  for (const Case& c : cases) {
    auto config = OpenSettingsFile(File("uuid.txt", "[Settings]\n" + c.uuidLine));
    MainWindowSettings settings;
    settings.m_Uuid = old;
    LogCatcher log;
    settings.Load(config.get());
    EXPECT_EQ(settings.m_Uuid, c.taken ? other : old) << c.name;
    // The log message and the kept identity go together: it appears exactly when the file's text
    // was not taken.
    EXPECT_EQ(log.Contains("Setting m_Uuid failed"), !c.taken) << c.name;
  }

  // A working directory that is gone (its card out) is kept: it stays the working folder and is
  // written back as it was, and the program is not left working in the launch folder.
  const std::string gone = (temp_.path / "gone").string();
  const std::string path = File("gone.txt", "[Settings]\nWorkingDir=" + gone + "\n");
  auto config = OpenSettingsFile(path);
  // Gives a known starting point: a failed change of directory must leave the process here.
  std::filesystem::current_path(temp_.path);
  MainWindowSettings settings;
  settings.Load(config.get());
  EXPECT_EQ(std::filesystem::current_path(), temp_.path);
  EXPECT_TRUE(settings.workingDirMissing);
  EXPECT_EQ(settings.WorkingFolder(), gone);
  EXPECT_FALSE(settings.EnterWorkingDir());
  // The current directory is temp_.path now, yet the missing folder's path is what must be
  // written. While workingDirMissing is set, the remembered path takes precedence over the current
  // directory.
  settings.Save(config.get());
  EXPECT_EQ(KeyLine(ReadBytes(path), "Settings", "WorkingDir"), gone);
  // Back: entered, and no longer missing.
  std::filesystem::create_directories(gone);
  EXPECT_TRUE(settings.EnterWorkingDir());
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(gone));
  EXPECT_FALSE(settings.workingDirMissing);
}

TEST_F(MainWindowSettingsTest, AcquisitionRecordGroupsGoAlong) {
  const std::string path = File("record.txt",
                                "[HeaderInfo]\nClient=Harbour Authority\nObserver=K. Lind\n"
                                "[TraceMap]\nTrace-1=2,-1,1,1\n");
  auto config = OpenSettingsFile(path);
  MainWindowSettings settings;
  // The record has two traces but the file describes only the first, and the count must stay two
  // after loading. Trace-1 in the file is item 0 here; its first number is the channel and its
  // second the polarity.
  SeismicRecord record(&settings.cableLayout, 2, false);
  settings.currentAcqRecord = &record;
  settings.Load(config.get());
  EXPECT_EQ(record.Header.Client, "Harbour Authority");
  EXPECT_EQ(record.Header.Observer, "K. Lind");
  ASSERT_EQ(record.Traces->GetCount(), 2u);
  EXPECT_EQ(record.Traces->Item(0)->MapItem.channel, 2);
  EXPECT_EQ(record.Traces->Item(0)->MapItem.polarity, -1);

  record.Header.Company = "Nordic Seismic";
  settings.Save(config.get());
  const std::string file = ReadBytes(path);
  EXPECT_EQ(KeyLine(file, "HeaderInfo", "Company"), "Nordic Seismic");
  EXPECT_EQ(KeyLine(file, "TraceMap", "Trace-1"), "2,-1,1,1");
  // The record is declared after settings and so destroyed first; clearing the pointer keeps
  // settings from holding the address of a destroyed record.
  settings.currentAcqRecord = nullptr;
}

TEST_F(MainWindowSettingsTest, NumbersKeepTheirPointUnderAGermanLocale) {
  quarlo_test::GermanLocale german;
  ASSERT_TRUE(german.Active());
  const std::string path = File("german.txt", "");
  auto config = OpenSettingsFile(path);
  MainWindowSettings settings;
  // All three coordinates have decimals, so a locale-dependent writer would put commas in the
  // line.
  settings.cableLayout.SourceLocation = Location(1.5, -2.25, 0.125);
  settings.Save(config.get());
  const auto source = KeyLine(ReadBytes(path), "Layout", "SourceLocation");
  ASSERT_TRUE(source.has_value());
  EXPECT_NE(source->find("1.5"), std::string::npos) << *source;
  // No comma may occur at all, which also rules it out as separator between the coordinates.
  EXPECT_EQ(source->find(','), std::string::npos) << *source;
}

TEST_F(MainWindowSettingsTest, RestoreConfigReturnsToTheApplicationsFile) {
  MainWindowSettings settings;
  {
    LogCatcher log;
    // With no application file kept aside there is nothing to return to, and the call must only
    // report that.
    settings.RestoreConfig();
    EXPECT_TRUE(log.Contains("no m_oldConfigPointer set"));
  }

  const std::string appPath = File("Quarlo.txt", "[Acquisition]\nSampleInterval=200\n");
  const std::string projectPath = File("co0007.prj", "[Acquisition]\nSampleInterval=1000\n");
  // Both are released from their owning pointers because they are handed on as raw pointers; the
  // application's is deleted at the end of the test.
  wxFileConfig* application = OpenSettingsFile(appPath).release();
  wxFileConfig* project = OpenSettingsFile(projectPath).release();
  // Project opening: the application's file is kept aside, the project's is global.
  settings.m_oldConfigPointer = application;
  // Set returns the previous global configuration, which the last line puts back.
  wxConfigBase* before = wxConfigBase::Set(project);
  settings.Load(project);
  ASSERT_EQ(settings.acquisitionSetup.SampleInterval, 1000);
  // Changed after loading, so the "0" found in the project's file below proves that RestoreConfig
  // saves before it switches files.
  settings.promptBeforeExit = false;

  LogCatcher log;
  settings.RestoreConfig();
  // The false keeps Get from creating a configuration when none is set.
  EXPECT_EQ(wxConfigBase::Get(false), application);
  EXPECT_EQ(settings.m_oldConfigPointer, nullptr);
  EXPECT_EQ(settings.acquisitionSetup.SampleInterval, 200);
  // The project's file got the final settings before it was let go.
  const std::string projectFile = ReadBytes(projectPath);
  EXPECT_EQ(KeyLine(projectFile, "Acquisition", "SampleInterval"), "1000");
  EXPECT_EQ(KeyLine(projectFile, "Settings", "PromptBeforeExit"), "0");

  const std::vector<wxString> expected = {"restoring configuration file",
                                          "SampleInterval before: 1000",
                                          "SampleInterval after: 200",
                                          "Configuration file restored"};
  size_t next = 0;
  for (const wxString& line : log.lines) {
    // Moves on only when the awaited line comes, so other log lines may lie between, but the four
    // must keep their order.
    if (next < expected.size() && line == expected[next]) ++next;
  }
  EXPECT_EQ(next, expected.size()) << "the four lines, in order";

  // Set returns the configuration being replaced, the application's, and the test deletes it here.
  delete wxConfigBase::Set(before);
}
