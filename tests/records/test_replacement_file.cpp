// Files replaced through a temporary file: the old file stays until every byte of the new one is
// written, a discarded or failed write leaves nothing behind, and the temporary file of a writer
// killed in the middle is recognised and removed at the next start, nothing else with it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "records/ReplacementFile.h"
#include "support/FileBytes.h"
#include "support/TempHome.h"

namespace {

// Tests writing a file by way of a temporary one in the same folder that takes the target's place
// on Close. Directory listings taken after each step show whether a temporary file remains. The
// last test kills a writing process and then runs the clean-up that a program start would perform.
// That clean-up relies on the name pattern checked in the test before it, so the naming and the
// recogniser have to change together.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace

TEST(ReplacementFile, ReplacesOnlyWhenClosedAndLeavesNothingBehind) {
  const std::string dir = quarlo_test::MakeTempDir("replacement");
  const std::string path = dir + "/DAT_0001.sg2";
  quarlo_test::WriteBytes(path, "old");
  {
    ReplacementFile out(wxString::FromUTF8(path));
    ASSERT_TRUE(out.IsOk());
    // The name actually given to the temporary file must match the pattern, or the clean-up would
    // not find it after a crash.
    EXPECT_TRUE(ReplacementFile::IsLeftoverName(
        std::filesystem::path(out.TemporaryPath().utf8_string()).filename().string()));
    out.Write("new bytes", 9);
    // Written bytes go to the temporary file only; the target still has its old content while the
    // object is open.
    EXPECT_EQ(quarlo_test::ReadBytes(path), "old");
    out.Discard();
  }
  EXPECT_EQ(quarlo_test::ReadBytes(path), "old");
  EXPECT_EQ(Names(dir), (std::set<std::string>{"DAT_0001.sg2"}));
  {
    ReplacementFile out(wxString::FromUTF8(path));
    out.Write("new bytes", 9);
  }  // dropped without Close: discarded
  EXPECT_EQ(quarlo_test::ReadBytes(path), "old");
  {
    ReplacementFile out(wxString::FromUTF8(path));
    out.Write("new bytes", 9);
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(out.ErrorNumber(), 0);
  }
  EXPECT_EQ(quarlo_test::ReadBytes(path), "new bytes");
  EXPECT_EQ(Names(dir), (std::set<std::string>{"DAT_0001.sg2"}));

  // A folder that is not there: not opened, and the cause kept.
  ReplacementFile nowhere(wxString::FromUTF8(dir + "/gone/DAT_0002.sg2"));
  EXPECT_FALSE(nowhere.IsOk());
  EXPECT_EQ(nowhere.ErrorNumber(), ENOENT);
  // Close on an object that never opened reports failure, so a caller that checks only Close still
  // learns of it.
  EXPECT_FALSE(nowhere.Close());
}

TEST(ReplacementFile, LeftoverNames) {
  // A leftover is a name with a known extension in either case, a dot, exactly six letters or
  // digits, and ".tmp" in lower case. Five characters, a hyphen among them, an unknown extension
  // or no name before the extension all rule it out.
  struct Case {
    const char* name;
    bool leftover;
  } const cases[] = {
      {"DAT_0001.sg2.Ab3xY9.tmp", true},     {"TEST_0003-2.SG2.q1w2e3.tmp", true},
      {"TRACE_00012.trc.AAAAAA.tmp", true},  {"co0001.prj.zzzzzz.tmp", true},
      {"trace_info.txt.123456.tmp", true},   {"TEST_0003-2.LOG.x8Yz0Q.tmp", true},
      {"DAT_0001.sg2", false},
      {"DAT_0001.sg2.Ab3xY.tmp", false},     {"DAT_0001.sg2.Ab3xY9.TMP", false},
      {"notes.doc.Ab3xY9.tmp", false},       {"DAT_0001.sg2.Ab-xY9.tmp", false},
      {"DAT_0001WjkIcA", false},             {".Ab3xY9.tmp", false},
      {"report.tmp", false},                 {"sg2.Ab3xY9.tmp", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplacementFile::IsLeftoverName(c.name), c.leftover) << c.name;
  }
}

TEST(ReplacementFile, AWriterKilledInTheMiddleLeavesAFileTheNextStartRemoves) {
  const std::string dir = quarlo_test::MakeTempDir("replacement_kill");
  const std::string path = dir + "/DAT_0007.sg2";
  quarlo_test::WriteBytes(path, "the record before");
  // Files that resemble leftovers or records without being leftovers; the clean-up must keep all
  // four.
  for (const char* other : {"notes.txt", "DAT_0008.sg2", "report.tmp", "x.doc.abcdef.tmp"}) {
    quarlo_test::WriteBytes(dir + "/" + other, "keep");
  }
  std::filesystem::create_directories(dir + "/sub");
  quarlo_test::WriteBytes(dir + "/sub/DAT_0001.sg2.abcdef.tmp", "another folder's");

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplacementFile out(wxString::FromUTF8(path));
    const std::string block(1 << 16, 'x');
    for (int i = 0; i < 8; ++i) out.Write(block.data(), block.size());
    // SIGKILL cannot be caught, so no destructor runs and the temporary file stays, as after a
    // crash. The _exit below keeps the child from ever returning into the test runner.
    raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  // The target, four other files, the subfolder and the temporary file make seven.
  EXPECT_EQ(Names(dir).size(), 7u) << "the killed writer's temporary file is there";
  EXPECT_EQ(quarlo_test::ReadBytes(path), "the record before");

  // The result counts the files removed. The search stays in the given folder, so the matching
  // name in "sub" survives.
  EXPECT_EQ(ReplacementFile::RemoveLeftovers(wxString::FromUTF8(dir)), 1);
  EXPECT_EQ(Names(dir), (std::set<std::string>{"DAT_0007.sg2", "notes.txt", "DAT_0008.sg2",
                                               "report.tmp", "x.doc.abcdef.tmp", "sub"}));
  EXPECT_TRUE(std::filesystem::exists(dir + "/sub/DAT_0001.sg2.abcdef.tmp"));
  EXPECT_EQ(ReplacementFile::RemoveLeftovers(wxString::FromUTF8(dir + "/missing")), 0);
}
