// PickFileRules: format by file name, and the save path.
#include "display/PickFileRules.h"

#include <wx/filename.h>

// Picks a pick file's format from its lower-cased name, testing ".fir" before ".pck", and builds
// the path for saving.
PickFileFormat PickFileFormatOf(const wxString& path) {
  const wxString name = wxFileName(path).GetFullName().Lower();
  if (name.Contains(".fir")) return PickFileFormat::Fir;
  if (name.Contains(".pck")) return PickFileFormat::Reflexw;
  return PickFileFormat::Unknown;
}

wxString PickFileExtension(PickFileFormat format) {
  // Unknown also gets "fir".
  return format == PickFileFormat::Reflexw ? "pck" : "fir";
}

wxString PickFilePath(const wxString& directory, const wxString& name, const wxString& extension) {
  wxFileName path;
  // AssignDir takes the whole text as folders, so its last part is not mistaken for a file name.
  if (!directory.empty()) path.AssignDir(directory);
  path.SetName(name);
  path.SetExt(extension);
  return path.GetFullPath();
}
