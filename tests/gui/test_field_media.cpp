// Saves from the main window onto media that misbehave as a field day brings them, each a small
// file system of the test's own in a mount namespace of its own: the card holding the working
// folder pulled after one save and put back, a full card and a read-only one. No save writes
// outside the working folder, a failed save keeps the data and says what failed and why, and the
// save after the card is back lands in the working folder.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FilesFixture.h"
#include "display/QuarloIds.h"
#include "records/SEG2_File.h"
#include "support/FileBytes.h"

namespace quarlo_test {
namespace {

namespace fs = std::filesystem;

class FieldMediaTest : public FilesFixture {
 protected:
  void TearDown() override {
    FilesFixture::TearDown();
    for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
  }

  // A tmpfs of `size` at `path` (made when missing); false where this process may not mount.
  bool MountSmall(const std::string& path, const std::string& size) {
    fs::create_directories(path);
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) return false;
    mounted_.push_back(path);
    return true;
  }

  // Fills the acquisition record: every trace `samples` samples that tell trace and sample apart.
  static void FillRecord(SeismicRecord* record, unsigned samples) {
    for (unsigned i = 0; i < record->Traces->GetCount(); ++i) {
      Trace* trace = record->Traces->Item(i);
      trace->Samples.resize(samples);
      for (unsigned s = 0; s < samples; ++s) trace->Samples[s] = 1000.0 * (i + 1) + s % 97;
      trace->SampleInterval = 0.00025;
      trace->StackCount = 1;
    }
    record->Modified = true;
  }

  // The record as the next shot's record: its number, its name, no file name yet.
  static void NextRecord(SeismicRecord* record, int number) {
    SystemConfig::GetInstance()->RecordNumber = number;
    record->Initialize(SystemConfig::GetRecordFileName());
  }

  // Every file below `root` whose name starts with `prefix`, not descending into other mounts'
  // folders that this test does not own.
  static std::vector<std::string> FilesNamed(const std::string& root, const std::string& prefix) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied,
                                             error), end;
         it != end; it.increment(error)) {
      if (error) break;
      if (it->path().filename().string().rfind(prefix, 0) == 0) found.push_back(it->path().string());
    }
    return found;
  }

  std::vector<std::string> mounted_;
};

TEST_F(FieldMediaTest, TheCardPulledAfterOneSaveAndPutBack) {
  const std::string card = dir + "/card";
  if (!MountSmall(card, "4m")) GTEST_SKIP() << "no mount namespace here: " << std::strerror(errno);
  const std::string survey = card + "/survey";
  fs::create_directories(survey);
  MakeFrame();
  wxTEST_DIALOG(Command(ID_CHANGE_WORKING_DIR), ExpectFolder(survey));
  SetRecordNumber(1);
  AcquisitionViewFrame* acquisition = NewAcquisition();
  ASSERT_NE(acquisition, nullptr);
  SeismicRecord* record = acquisition->record;
  FillRecord(record, 300);

  stateLog.actions.clear();
  WithoutDialogs([&] { Command(wxID_SAVE, 1); });
  EXPECT_TRUE(fs::exists(survey + "/DAT_0001.sg2"));
  EXPECT_EQ(stateLog.Count(EVENT_SAVED), 1);
  EXPECT_EQ(stateLog.Count(EVENT_FAILURE), 0);

  // The card is pulled: the folder the program is in is gone with it.
  ASSERT_EQ(umount2(card.c_str(), MNT_DETACH), 0);
  mounted_.pop_back();
  NextRecord(record, 2);
  FillRecord(record, 300);
  stateLog.actions.clear();
  wxTEST_DIALOG(Command(wxID_SAVE, 1),
                ExpectMessage(wxID_OK,
                              "Could not save DAT_0002.sg2: the folder " + survey +
                                  " is not available.\nThe data are kept in memory.",
                              "Error [00020000h]"));
  EXPECT_EQ(stateLog.actions, (std::vector<std::pair<int, int>>{{EVENT_FAILURE, int(ERR_FILE_OPEN)}}));
  // The data stay, nothing was written anywhere else (the test's folder, the file system root).
  EXPECT_TRUE(record->Modified);
  ASSERT_EQ(record->Traces->GetCount(), frame->cableLayout.NrOfActiveTraces);
  EXPECT_EQ(record->Traces->Item(0)->Samples.size(), 300u);
  EXPECT_EQ(FilesNamed(dir, "DAT_0002"), std::vector<std::string>{});
  for (const auto& entry : fs::directory_iterator("/")) {
    EXPECT_NE(entry.path().filename().string().rfind("DAT_", 0), 0u) << entry.path();
  }
  // Closing asks to save; the save fails the same way and the window stays with its data.
  wxTEST_DIALOG(EXPECT_FALSE(frame->CloseViewFrame(acquisition)),
                ExpectMessage(wxID_YES, "DAT_0002 has not been saved.\nSave before closing?"),
                ExpectMessage(wxID_OK, "Could not save DAT_0002.sg2: the folder " + survey +
                                           " is not available.\nThe data are kept in memory."));
  EXPECT_EQ(frame->FindAcquisitionFrame(), acquisition);
  EXPECT_EQ(FilesNamed(dir, "DAT_0002"), std::vector<std::string>{});
  PumpEvents(30);
  EXPECT_EQ(stateLog.Count(EVENT_FAILURE), 2);

  // The card is back: the next save lands in the working folder, with the samples kept.
  ASSERT_TRUE(MountSmall(card, "4m"));
  fs::create_directories(survey);
  record->SetFileName(wxEmptyString);
  stateLog.actions.clear();
  WithoutDialogs([&] { Command(wxID_SAVE, 1); });
  EXPECT_EQ(stateLog.Count(EVENT_SAVED), 1);
  EXPECT_EQ(stateLog.Count(EVENT_FAILURE), 0);
  EXPECT_EQ(FilesNamed(dir, "DAT_0002"), std::vector<std::string>{survey + "/DAT_0002.sg2"});
  EXPECT_EQ(fs::current_path(), fs::path(survey));
  auto saved = std::make_unique<SeismicRecord>(nullptr, 0, false);
  {
    wxFFileInputStream in(wxString::FromUTF8(survey + "/DAT_0002.sg2"), "rb");
    ASSERT_TRUE(in.IsOk());
    SEG2_File reader(&in, nullptr, false);
    ASSERT_EQ(reader.Read(saved.get()), STATUS_OK);
  }
  ASSERT_EQ(saved->Traces->GetCount(), record->Traces->GetCount());
  for (unsigned i = 0; i < saved->Traces->GetCount(); ++i) {
    const Trace* trace = saved->Traces->Item(i);
    ASSERT_EQ(trace->Samples.size(), 300u) << i;
    EXPECT_EQ(trace->Samples[0], 1000.0 * (i + 1)) << i;
    EXPECT_EQ(trace->Samples[299], 1000.0 * (i + 1) + 299 % 97) << i;
  }

  // Settings keep the chosen folder, not wherever the program happened to be.
  frame->Save(config);
  EXPECT_NE(ReadBytes(settingsPath).find("WorkingDir=" + survey), std::string::npos);
}

TEST_F(FieldMediaTest, AWorkingFolderMissingAtStartIsKeptAndTheOperatorTold) {
  // The card holding the saved working folder is out when the program starts.
  const std::string survey = dir + "/card/survey";
  config->Write("/Settings/WorkingDir", wxString::FromUTF8(survey));
  config->Flush();
  wxTEST_DIALOG(MakeFrame(),
                ExpectMessage(wxID_OK,
                              "The working directory " + survey +
                                  " is not available.\nRecords are saved there when it is back.",
                              "Error [00020000h]"));
  EXPECT_NE(fs::current_path(), fs::path(survey));
  SetRecordNumber(4);
  AcquisitionViewFrame* acquisition = NewAcquisition();
  ASSERT_NE(acquisition, nullptr);
  FillRecord(acquisition->record, 100);
  wxTEST_DIALOG(Command(wxID_SAVE, 1),
                ExpectMessage(wxID_OK, "Could not save DAT_0004.sg2: the folder " + survey +
                                           " is not available.\nThe data are kept in memory."));
  EXPECT_EQ(FilesNamed(dir, "DAT_0004"), std::vector<std::string>{});
  // The settings keep the folder chosen, not the one the program was started in.
  frame->Save(config);
  EXPECT_NE(ReadBytes(settingsPath).find("WorkingDir=" + survey), std::string::npos);

  // The card is in: the next save lands in the working folder.
  fs::create_directories(survey);
  WithoutDialogs([&] { Command(wxID_SAVE, 1); });
  EXPECT_EQ(FilesNamed(dir, "DAT_0004"), std::vector<std::string>{survey + "/DAT_0004.sg2"});
  EXPECT_EQ(fs::current_path(), fs::path(survey));
}

TEST_F(FieldMediaTest, AFullAndAReadOnlyCardNameTheirCause) {
  struct Case {
    const char* name;
    const char* size;
    bool readOnly;
    const char* first;  // the message's first line up to the path
    int cause;
  } const cases[] = {
      {"full", "64k", false, "Error saving file: ", ENOSPC},
      {"readonly", "1m", true, "Could not open file ", EROFS},
  };
  MakeFrame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir + "/" + c.name;
    if (!MountSmall(folder, c.size)) GTEST_SKIP() << "no mount namespace here";
    const std::string target = folder + "/DAT_0005.sg2";
    WriteBytes(target, "the record before");
    if (c.readOnly) {
      ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
          << std::strerror(errno);
    }
    wxTEST_DIALOG(Command(ID_CHANGE_WORKING_DIR), ExpectFolder(folder));
    SetRecordNumber(5);
    AcquisitionViewFrame* acquisition = NewAcquisition();
    ASSERT_NE(acquisition, nullptr);
    FillRecord(acquisition->record, 40000);  // well over 64 KiB
    stateLog.actions.clear();
    // The record passes over the number of the file there; its own file cannot be written.
    const std::string suffix = c.readOnly ? " for writing." : "";
    wxTEST_DIALOG(Command(wxID_SAVE),
                  ExpectMessage(wxID_OK, c.first + folder + "/DAT_0006.sg2" + suffix + "\n" +
                                             std::strerror(c.cause)));
    EXPECT_EQ(stateLog.Count(EVENT_FAILURE), 1);
    EXPECT_TRUE(ReadBytes(target) == "the record before");
    EXPECT_EQ(FilesNamed(folder, "DAT_"), std::vector<std::string>{target}) << "no temporary file";
    acquisition->record->Modified = false;
    ASSERT_TRUE(frame->CloseViewFrame(acquisition));
    PumpEvents(30);
  }
}

}  // namespace
}  // namespace quarlo_test
