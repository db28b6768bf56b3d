// The removable media the quick backup may write to: the mount points under /media and
// /run/media of the mounts table, in mount order, and roots a test adds. The working directory is
// never changed (it belongs to the whole process, other threads run).
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

class DriveLister {
 public:
  // No more are tried or listed (one per drive letter of the original scan).
  static constexpr size_t kMaxDrives = 26;

  // `mountsFile` is the mounts table in the format of /proc/self/mounts.
  explicit DriveLister(std::string mountsFile = "/proc/self/mounts");
  virtual ~DriveLister() = default;

  // A further root to try after the mount points.
  void AddRoot(const wxString& path);

  // The roots to try: the mount points under /media/ and /run/media/ in the order of the table
  // (each once), then the added roots; at most kMaxDrives. An unreadable table gives none.
  std::vector<wxString> Candidates() const;

  // The candidates, each written to the log, that are folders the program may enter (search
  // permission and readable), in the order tried.
  virtual std::vector<wxString> List() const;

 private:
  std::string mountsFile_;
  std::vector<wxString> roots_;
};
