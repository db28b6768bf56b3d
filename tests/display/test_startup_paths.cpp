// Where the program finds its installation directory and the files it keeps there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "display/StartupPaths.h"
#include "support/ScopedEnv.h"
#include "support/ScopedTempDir.h"

using quarlo_test::ScopedEnv;
using quarlo_test::ScopedTempDir;
using quarlo_test::ScopedWorkingDirectory;

namespace {

std::string ExecutableDirectory() {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the string has to be built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // On failure n is -1, which would turn into a huge length as an unsigned size; 0 gives an empty
  // path instead.
  return std::filesystem::path(std::string(buffer, n > 0 ? n : 0)).parent_path().string();
}

// The parent directories must come first, because an ofstream does not create them. No execute
// permission is set, so the PATH cases expect a plain file to be found.
void Touch(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
}

}  // namespace

TEST(StartupPaths, FindInstallDirectory) {
  ScopedTempDir temp("startup-paths");
  const std::string root = temp.path.string();
  Touch(temp.path / "work/bin/Quarlo");
  Touch(temp.path / "second/quarlo-probe");
  // Stays empty, so the search has to pass over this PATH entry and go on to the second one.
  std::filesystem::create_directories(temp.path / "first");
  // The relative PATH entry "second" is resolved against the current directory, so this must be
  // the temporary root for root + "/second" to come out.
  ScopedWorkingDirectory cwd(temp.path);

  struct Case {
    const char* name;
    // nullopt means no variable at all, an empty string one that is set but empty. Both are
    // expected to fall through to the program path.
    std::optional<std::string> variable;  // QUARLO_PATH
    std::string path;                     // PATH
    // A name with a slash is used directly or joined to the working directory; a bare name such as
    // quarlo-probe is looked up on PATH.
    std::string argv0;
    std::string workingDirectory;
    // The variable's value keeps its trailing slash, whereas directories taken from a program path
    // have none, except the root "/".
    std::string expected;
  } cases[] = {
      {"variable wins, unchanged", "/opt/quarlo/", root + "/second", "/usr/bin/Quarlo", "",
       "/opt/quarlo/"},
      {"variable set but empty", "", "", "/usr/lib/quarlo/Quarlo", "", "/usr/lib/quarlo"},
      {"absolute program path", std::nullopt, "", "/usr/lib/quarlo/Quarlo", "", "/usr/lib/quarlo"},
      {"program at the root", std::nullopt, "", "/x", "", "/"},
      {"relative to the working directory", std::nullopt, "", "bin/Quarlo", root + "/work",
       root + "/work/bin"},
      {"working directory with a slash", std::nullopt, "", "bin/Quarlo", root + "/work/",
       root + "/work/bin"},
      {"bare name on PATH", std::nullopt, root + "/first:" + root + "/second", "quarlo-probe", "",
       root + "/second"},
      {"relative PATH entry made absolute", std::nullopt, "second", "quarlo-probe", "",
       root + "/second"},
      {"nowhere: the executable's directory", std::nullopt, root + "/first", "quarlo-probe-missing",
       "", ExecutableDirectory()},
      {"no program path", std::nullopt, root + "/second", "", "", ExecutableDirectory()},
  };
  for (const Case& c : cases) {
    ScopedEnv variable("QUARLO_PATH", c.variable);
    ScopedEnv path("PATH", c.path);
    EXPECT_EQ(StartupPaths::FindInstallDirectory(c.argv0, c.workingDirectory, "QUARLO_PATH")
                  .ToStdString(),
              c.expected)
        << c.name;
  }
  // Without a variable name the environment is not asked.
  ScopedEnv variable("QUARLO_PATH", "/opt/quarlo");
  // QUARLO_PATH is set at this point, so the result shows that an empty variable name skips the
  // lookup.
  EXPECT_EQ(StartupPaths::FindInstallDirectory("/usr/lib/q/Quarlo", "", ""), "/usr/lib/q");
}

TEST(StartupPaths, FilesInTheInstallationDirectory) {
  struct Case {
    // A trailing slash must not be doubled, and an empty directory must give relative names:
    // "Quarlo.txt", not "/Quarlo.txt".
    const char* directory;
    const char* settings;
    const char* log;
    // The ".." stays in the text: the paths are compared as strings, so a normalised "/opt/locale"
    // would fail.
    const char* startupCatalogs;
    const char* languageCatalogs;
  } cases[] = {
      {"/opt/q", "/opt/q/Quarlo.txt", "/opt/q/Quarlo.log", "/opt/q/../locale", "/opt/q/locale"},
      {"/opt/q/", "/opt/q/Quarlo.txt", "/opt/q/Quarlo.log", "/opt/q/../locale", "/opt/q/locale"},
      {"/", "/Quarlo.txt", "/Quarlo.log", "/../locale", "/locale"},
      {"", "Quarlo.txt", "Quarlo.log", "../locale", "locale"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartupPaths::SettingsFile(c.directory), c.settings) << c.directory;
    EXPECT_EQ(StartupPaths::StartupLogFile(c.directory), c.log) << c.directory;
    EXPECT_EQ(StartupPaths::StartupCatalogDirectory(c.directory), c.startupCatalogs) << c.directory;
    EXPECT_EQ(StartupPaths::LanguageCatalogDirectory(c.directory), c.languageCatalogs)
        << c.directory;
  }
  // The cut is at the last slash, so "a/b/" gives "a/b". For "/x" the slash itself is kept, and a
  // name without one gives an empty directory.
  const std::pair<const char*, const char*> parts[] = {
      {"/a/b/Quarlo", "/a/b"}, {"/x", "/"}, {"Quarlo", ""}, {"a/b/", "a/b"}, {"", ""}};
  for (const auto& [path, directory] : parts) {
    EXPECT_EQ(StartupPaths::DirectoryPart(path), directory) << path;
  }
}
