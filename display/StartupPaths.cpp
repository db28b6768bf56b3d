// Installation directory and the program's own files in it.
#include "display/StartupPaths.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <climits>
#include <unistd.h>

namespace StartupPaths {

namespace {

// A directory of the same name does not count as a file.
bool IsFile(const wxString& path) { return !path.empty() && wxFileName::FileExists(path); }

wxString ExecutableDirectory() {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the returned length alone bounds the text; a failure
  // gives -1 and so an empty directory.
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return wxString();
  return DirectoryPart(wxString::FromUTF8(buffer, static_cast<size_t>(length)));
}

}  // namespace

wxString DirectoryPart(const wxString& path) {
  const size_t slash = path.rfind('/');
  if (slash == wxString::npos) return wxString();
  // Cutting before a slash at position 0 would leave an empty text and lose the root.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

wxString Join(const wxString& directory, const wxString& name) {
  if (directory.empty()) return name;
  if (directory.EndsWith("/")) return directory + name;
  return directory + "/" + name;
}

// The rules run from the explicit to the guessed, and each returns at once. The variable's value
// and an absolute program path are taken without looking at the disk; the two searches after them
// accept only an existing file.
wxString FindInstallDirectory(const wxString& argv0, const wxString& workingDirectory,
                              const wxString& variableName) {
  wxString value;
  if (!variableName.empty() && wxGetEnv(variableName, &value) && !value.empty()) return value;

  if (argv0.StartsWith("/")) return DirectoryPart(argv0);

  if (!argv0.empty()) {
    wxString local = workingDirectory.EndsWith("/") ? workingDirectory : workingDirectory + "/";
    // The program path may have directories of its own: "bin/x" started in "/opt" gives
    // "/opt/bin".
    if (IsFile(local + argv0)) return DirectoryPart(local + argv0);

    wxString path;
    if (wxGetEnv("PATH", &path)) {
      // This tokenizer mode skips empty PATH entries, so "/a::/b" yields just "/a" and "/b".
      wxStringTokenizer directories(path, ":", wxTOKEN_STRTOK);
      while (directories.HasMoreTokens()) {
        wxFileName candidate(Join(directories.GetNextToken(), argv0));
        if (!candidate.FileExists()) continue;
        // A relative PATH entry is resolved against the current directory now, so a later change
        // of directory does not alter the result.
        candidate.MakeAbsolute();
        return DirectoryPart(candidate.GetFullPath());
      }
    }
  }
  return ExecutableDirectory();
}

wxString SettingsFile(const wxString& installDirectory) {
  return Join(installDirectory, "Quarlo.txt");
}

wxString StartupLogFile(const wxString& installDirectory) {
  return Join(installDirectory, "Quarlo.log");
}

wxString StartupCatalogDirectory(const wxString& installDirectory) {
  // The ".." stays in the path for the file system to resolve; an empty installation directory
  // gives "../locale", relative to the current directory.
  return Join(installDirectory, "../locale");
}

wxString LanguageCatalogDirectory(const wxString& installDirectory) {
  return Join(installDirectory, "locale");
}

}  // namespace StartupPaths
