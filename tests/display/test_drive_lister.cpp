// Listing removable media: the mount points under /media and /run/media of a mounts table in
// mount order, added roots, the limit of 26, the log line of every root tried, and the working
// directory left alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/support/LogCapture.h"
#include "display/DriveLister.h"
#include "support/FileBytes.h"
#include "support/TempHome.h"

namespace {

std::vector<std::string> Texts(const std::vector<wxString>& list) {
  std::vector<std::string> texts;
  for (const wxString& s : list) texts.push_back(s.utf8_string());
  return texts;
}

// A mounts table in the format of /proc/self/mounts with these mount points.
std::string MountsTable(const std::vector<std::string>& mountPoints) {
  std::string table;
  for (const std::string& point : mountPoints) {
    table += "/dev/sdx1 " + point + " vfat rw,nosuid,nodev 0 0\n";
  }
  return table;
}

const std::vector<std::string> kMounts = {"/", "/mnt/x", "/media/a", "/run/media/u/b",
                                          "/media/gone"};

// Runs `body` in a child process with empty private /media and /run folders of its own (a
// mount namespace; a user namespace too when not root) and returns its output, or nothing when
// no namespace can be made here.
std::optional<std::string> InPrivateMedia(const std::function<std::string()>& body) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    close(out[0]);
    auto fail = [] { _exit(3); };
    if (unshare(CLONE_NEWNS | (uid == 0 ? 0 : CLONE_NEWUSER)) != 0) fail();
    if (uid != 0) {
      quarlo_test::WriteBytes("/proc/self/setgroups", "deny");
      quarlo_test::WriteBytes("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      quarlo_test::WriteBytes("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail();
    for (const char* folder : {"/media", "/run"}) {
      if (mount("tmpfs", folder, "tmpfs", 0, nullptr) != 0) fail();
    }
    const std::string text = body();
    if (write(out[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) fail();
    _exit(0);
  }
  close(out[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

}  // namespace

TEST(DriveLister, CandidatesAreTheMediaMountPointsInMountOrderThenTheAddedRoots) {
  const std::string dir = quarlo_test::MakeTempDir("drive_candidates");
  const std::string mounts = dir + "/mounts";
  std::vector<std::string> points = kMounts;
  // A second mount on one point, the folders themselves, a look-alike and an escaped blank.
  for (const char* more : {"/media/a", "/media", "/run/media", "/mediax/c", "/media/my\\040stick"}) {
    points.push_back(more);
  }
  quarlo_test::WriteBytes(mounts, MountsTable(points) + "malformed\n");
  DriveLister lister(mounts);
  lister.AddRoot("/somewhere/else");
  EXPECT_EQ(Texts(lister.Candidates()),
            (std::vector<std::string>{"/media/a", "/run/media/u/b", "/media/gone",
                                      "/media/my stick", "/somewhere/else"}));

  // An unreadable table gives only the added roots.
  DriveLister none(dir + "/no such table");
  none.AddRoot("/r");
  EXPECT_EQ(Texts(none.Candidates()), std::vector<std::string>{"/r"});
}

TEST(DriveLister, OnlyFoldersThatCanBeEnteredAreListedAndEveryRootTriedIsLogged) {
  const std::string dir = quarlo_test::MakeTempDir("drive_roots");
  std::filesystem::create_directories(dir + "/stick");
  quarlo_test::WriteBytes(dir + "/file", "not a folder");
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);

  DriveLister lister(dir + "/no mounts");
  const std::vector<std::string> roots = {dir + "/file", dir + "/stick", dir + "/missing"};
  for (const std::string& root : roots) lister.AddRoot(wxString::FromUTF8(root));
  acq_test::LogCapture log;
  EXPECT_EQ(Texts(lister.List()), std::vector<std::string>{dir + "/stick"});
  EXPECT_EQ(log.Lines(), roots);

  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(after, before);
}

TEST(DriveLister, NoMoreThanTwentySixRootsAreTriedOrListed) {
  const std::string dir = quarlo_test::MakeTempDir("drive_many");
  std::vector<std::string> mountPoints;
  for (int i = 0; i < 20; ++i) mountPoints.push_back("/media/m" + std::to_string(i));
  quarlo_test::WriteBytes(dir + "/mounts", MountsTable(mountPoints));
  DriveLister lister(dir + "/mounts");
  std::vector<std::string> roots;
  for (int i = 0; i < 30; ++i) {
    roots.push_back(dir + "/root" + std::to_string(i));
    std::filesystem::create_directories(roots.back());
    lister.AddRoot(wxString::FromUTF8(roots.back()));
  }
  // Twenty mount points (none exists here) take the first places; six added roots follow.
  EXPECT_EQ(lister.Candidates().size(), DriveLister::kMaxDrives);
  acq_test::LogCapture log;
  EXPECT_EQ(Texts(lister.List()), std::vector<std::string>(roots.begin(), roots.begin() + 6));
  EXPECT_EQ(log.Lines().size(), DriveLister::kMaxDrives);

  DriveLister onlyRoots(dir + "/no mounts");
  for (const std::string& root : roots) onlyRoots.AddRoot(wxString::FromUTF8(root));
  EXPECT_EQ(Texts(onlyRoots.List()), std::vector<std::string>(roots.begin(), roots.begin() + 26));
}

TEST(DriveLister, MountedMediaThatExistAreListedInMountOrder) {
  const std::string mounts = quarlo_test::MakeTempDir("drive_media") + "/mounts";
  quarlo_test::WriteBytes(mounts, MountsTable(kMounts));
  const auto listed = InPrivateMedia([&] {
    std::filesystem::create_directories("/media/a");
    std::filesystem::create_directories("/run/media/u/b");
    std::string text;
    for (const wxString& drive : DriveLister(mounts).List()) text += drive.utf8_string() + "\n";
    return text;
  });
  if (!listed) GTEST_SKIP() << "no private mount namespace can be made here";
  EXPECT_EQ(*listed, "/media/a\n/run/media/u/b\n");
}
