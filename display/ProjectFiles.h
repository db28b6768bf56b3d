// The files of a common-offset project: the project file "co%04d.prj", the trace-files
// directory "traceFiles_%04d" beside it and the trace files "TRACE_%05d.trc" in it. A project's
// trace-files directory always lies inside the project's folder, whatever its file says.
#pragma once

#include <wx/string.h>

#include <optional>
#include <vector>

#include "display/TraceInfoRows.h"

namespace ProjectFiles {

// "co%04d.prj", "traceFiles_%04d" and "\traceFiles_%04d" (the form kept in the project file).
wxString ProjectFileName(unsigned number);
wxString TraceDirectoryName(unsigned number);
wxString StoredRelativeDirectory(unsigned number);

// The number of a project file named "co" + digits + ".prj" (up to 0xFFFF); none otherwise.
std::optional<unsigned> ProjectNumberOf(const wxString& projectFile);

// The one folder name a stored relative trace-files directory stands for: one leading '\' or
// '/' dropped, '\' read as a separator; what is left must be one name, neither "." nor "..".
// None for anything else.
std::optional<wxString> RelativeDirectoryName(const wxString& stored);

// Whether `directory` (absolute) lies below `folder`, both taken lexically ("." and ".." folded).
bool IsBelow(const wxString& directory, const wxString& folder);

// Where a project's trace files are: `directory` is absolute, `stored` the relative form to keep
// in the project file. `replaced` tells that the file's own values were unusable.
struct TraceDirectory {
  wxString directory;
  wxString stored;
  bool replaced = false;
};
// From the project file's path and the values it holds: a usable relative directory is taken in
// the project file's folder; without one, a TraceFilesDirectory below that folder; anything else
// is replaced by "traceFiles_NNNN" with the project file's number (an empty directory when its
// name carries none).
TraceDirectory ResolveTraceDirectory(const wxString& projectFile, const wxString& relative,
                                     const wxString& absolute);

// "TRACE_%05d.trc" of a trace number.
wxString TraceFileName(unsigned number);
// The number of a trace-file name: "TRACE_" + five digits + ".trc", 1 to 0x3FFF; none otherwise.
std::optional<unsigned> TraceFileNumber(const wxString& name);
// The highest trace-file number among file names; 0 when none is a trace-file name.
unsigned LatestTraceNumber(const std::vector<wxString>& names);
// The highest trace number (1 to 0x3FFF) of the rows of a project's trace_info.txt, read or
// not; 0 when there is none. A row whose file is gone still holds its number.
unsigned LatestTraceNumber(const TraceInfoTable& table);

}  // namespace ProjectFiles
