// Names and places of a project's files.
#include "display/ProjectFiles.h"

#include <algorithm>

#include "display/TraceWindow.h"
#include "records/TextCodec.h"

namespace ProjectFiles {

namespace {

// The empty text needs its own test, as all_of is true for an empty range. Checking for plain
// digits first matters to the callers, because ToULong alone would also accept a sign or leading
// blanks.
bool AllDigits(const wxString& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](wxUniChar c) { return c >= '0' && c <= '9'; });
}

// An absolute path with "." and ".." folded and no repeated or trailing '/'; empty for a
// relative path.
wxString Normalised(const wxString& path) {
  // Works on the text alone, without looking at the disk, so symbolic links are not followed.
  // "/a/./b//../c/" becomes "/a/c".
  if (!path.StartsWith("/")) return wxString();
  std::vector<wxString> parts;
  size_t start = 1;
  while (start <= path.length()) {
    size_t end = path.find('/', start);
    if (end == wxString::npos) end = path.length();
    const wxString part = path.substr(start, end - start);
    if (part == "..") {
      // A ".." at the root has nothing to remove and is dropped, so the result never climbs above
      // "/".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  wxString result;
  for (const wxString& part : parts) result += "/" + part;
  return result.empty() ? wxString("/") : result;
}

wxString FolderOf(const wxString& file) {
  const size_t slash = file.rfind('/');
  if (slash == wxString::npos) return wxString();
  // For a file directly in the root the slash itself is kept, giving "/" instead of an empty text.
  // A relative file path gives an empty folder, which the callers take as unknown.
  return Normalised(file.substr(0, slash == 0 ? 1 : slash));
}

wxString NameOf(const wxString& file) {
  const size_t slash = file.rfind('/');
  return slash == wxString::npos ? file : file.substr(slash + 1);
}

}  // namespace

wxString ProjectFileName(unsigned number) { return TextCodec::CFormat("co%04u.prj", number); }

wxString TraceDirectoryName(unsigned number) {
  return TextCodec::CFormat("traceFiles_%04u", number);
}

// RelativeDirectoryName reads this form back: it drops the leading backslash and returns the bare
// folder name.
wxString StoredRelativeDirectory(unsigned number) { return "\\" + TraceDirectoryName(number); }

std::optional<unsigned> ProjectNumberOf(const wxString& projectFile) {
  const wxString name = NameOf(projectFile);
  if (!name.StartsWith("co") || !name.EndsWith(".prj")) return std::nullopt;
  // The 6 characters taken off are "co" and ".prj": "co0007.prj" has 10 and leaves "0007".
  // "co.prj" leaves nothing and is refused by AllDigits.
  const wxString digits = name.substr(2, name.length() - 6);
  if (!AllDigits(digits) || digits.length() > 5) return std::nullopt;
  unsigned long value = 0;
  // Five digits reach 99999, so the upper limit is still needed: 65535 passes, 65536 does not.
  if (!digits.ToULong(&value) || value > 0xFFFF) return std::nullopt;
  return static_cast<unsigned>(value);
}

std::optional<wxString> RelativeDirectoryName(const wxString& stored) {
  wxString name = stored;
  name.Replace("\\", "/");
  // Only one separator is dropped. "\traceFiles_0007" becomes "traceFiles_0007", while a second
  // leading separator or one inside, as in "a\b", remains and makes the text unusable.
  if (name.StartsWith("/")) name.erase(0, 1);
  if (name.empty() || name.Contains("/") || name == "." || name == "..") return std::nullopt;
  return name;
}

bool IsBelow(const wxString& directory, const wxString& folder) {
  const wxString inner = Normalised(directory);
  const wxString outer = Normalised(folder);
  if (inner.empty() || outer.empty() || inner == outer) return false;
  // The closing slash makes the comparison stop at whole names; without it "/data/job10" would
  // count as below "/data/job1". The root already ends in a slash and gets no second one.
  return inner.StartsWith(outer == "/" ? outer : outer + "/");
}

// The absolute directory is considered only when the relative one is empty. A relative value that
// is present but unusable leads straight to the replacement.
TraceDirectory ResolveTraceDirectory(const wxString& projectFile, const wxString& relative,
                                     const wxString& absolute) {
  const wxString folder = FolderOf(projectFile);
  if (!relative.empty()) {
    if (const std::optional<wxString> name = RelativeDirectoryName(relative)) {
      // A root folder is turned into an empty text first, so the joined path starts with one slash
      // and not two.
      return {(folder == "/" ? wxString() : folder) + "/" + *name, relative, false};
    }
  } else if (!absolute.empty() && IsBelow(absolute, folder)) {
    // The stored form stays empty here, as the project file held no relative directory.
    return {Normalised(absolute), wxString(), false};
  }
  const std::optional<unsigned> number = ProjectNumberOf(projectFile);
  // Without a number or a known folder no name can be built; the caller gets an empty directory
  // and must check for it.
  if (!number || folder.empty()) return {wxString(), wxString(), true};
  return {(folder == "/" ? wxString() : folder) + "/" + TraceDirectoryName(*number),
          StoredRelativeDirectory(*number), true};
}

wxString TraceFileName(unsigned number) { return TextCodec::CFormat("TRACE_%05u.trc", number); }

std::optional<unsigned> TraceFileNumber(const wxString& name) {
  // "TRACE_" (6) + five digits + ".trc" (4).
  if (name.length() != 15 || !name.StartsWith("TRACE_") || !name.EndsWith(".trc")) {
    return std::nullopt;
  }
  const wxString digits = name.substr(6, 5);
  unsigned long value = 0;
  // The length test above guarantees five characters here, but not that they are digits.
  if (!AllDigits(digits) || !digits.ToULong(&value)) return std::nullopt;
  // Number 0 is refused, which leaves 0 free to mean "none" in LatestTraceNumber.
  if (value < 1 || value > static_cast<unsigned long>(TraceWindow::kProjectMaxTraces)) {
    return std::nullopt;
  }
  return static_cast<unsigned>(value);
}

// Order and duplicates do not matter, and other file names are passed over. Adding 1 to the result
// gives a number above every trace file in the list.
unsigned LatestTraceNumber(const std::vector<wxString>& names) {
  unsigned latest = 0;
  for (const wxString& name : names) {
    if (const std::optional<unsigned> number = TraceFileNumber(name)) {
      latest = std::max(latest, *number);
    }
  }
  return latest;
}

unsigned LatestTraceNumber(const TraceInfoTable& table) {
  unsigned latest = 0;
  for (const TraceInfoRow& row : table.rows) {
    // The range is checked before the cast below, where a negative number would turn into a huge
    // unsigned one and win the comparison.
    if (row.traceNumber < 1 || row.traceNumber > TraceWindow::kProjectMaxTraces) continue;
    latest = std::max(latest, static_cast<unsigned>(row.traceNumber));
  }
  return latest;
}

}  // namespace ProjectFiles
