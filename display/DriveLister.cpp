// Mount points of removable media from the mounts table, and the check that a root may be
// entered.
#include "display/DriveLister.h"

#include <dirent.h>
#include <unistd.h>

#include <wx/log.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// The mounts table escapes blanks, tabs, line ends and backslashes in a path as "\ooo" (octal).
std::string Unescaped(const std::string& field) {
  std::string path;
  for (size_t i = 0; i < field.size(); ++i) {
    // An escape needs three octal digits after the backslash, and the bound on i keeps the digit
    // test inside the field. "\040" becomes 0 * 64 + 4 * 8 + 0 = 32, a blank; a backslash without
    // three such digits is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::all_of(field.begin() + static_cast<long>(i) + 1,
                    field.begin() + static_cast<long>(i) + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                (field[i + 3] - '0'));
      // Together with the loop's own ++i this steps over all four characters.
      i += 3;
    } else {
      path += field[i];
    }
  }
  return path;
}

bool UnderRemovableMedia(const std::string& path) {
  for (const char* base : {"/media/", "/run/media/"}) {
    const std::string prefix(base);
    // The slash that ends each base keeps "/mediaother" out, and the size test keeps out the bare
    // base itself.
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

bool MayEnter(const wxString& root) {
  const wxCharBuffer path = root.fn_str();
  // X_OK also holds for an executable file, so opendir() must confirm that the root is a folder
  // and can be read.
  if (access(path, X_OK) != 0) return false;
  DIR* dir = opendir(path);
  if (!dir) return false;
  closedir(dir);
  return true;
}

}  // namespace

DriveLister::DriveLister(std::string mountsFile) : mountsFile_(std::move(mountsFile)) {}

void DriveLister::AddRoot(const wxString& path) { roots_.push_back(path); }

std::vector<wxString> DriveLister::Candidates() const {
  std::vector<wxString> candidates;
  std::ifstream table(mountsFile_);
  for (std::string line; candidates.size() < kMaxDrives && std::getline(table, line);) {
    std::istringstream fields(line);
    std::string device, mountPoint;
    if (!(fields >> device >> mountPoint)) continue;
    // Unescaping comes after the split into fields, since a blank restored earlier would cut the
    // path in two.
    const std::string path = Unescaped(mountPoint);
    if (!UnderRemovableMedia(path)) continue;
    const wxString root = wxString(path.c_str(), *wxConvFileName);
    if (std::find(candidates.begin(), candidates.end(), root) == candidates.end()) {
      candidates.push_back(root);
    }
  }
  for (const wxString& root : roots_) {
    if (candidates.size() >= kMaxDrives) break;
    candidates.push_back(root);
  }
  return candidates;
}

std::vector<wxString> DriveLister::List() const {
  std::vector<wxString> drives;
  for (const wxString& root : Candidates()) {
    // Logged before the check, so the log also shows the roots that are refused.
    wxLogMessage("%s", root);
    if (MayEnter(root)) drives.push_back(root);
  }
  return drives;
}
