// The record window's rules for first-break pick files: which reader a chosen file gets, and
// where a saved pick file goes.
#pragma once

#include <wx/string.h>

enum class PickFileFormat { Fir = 0, Reflexw = 1, Unknown = -1 };

// By the file's own name, not its folders, in any case: ".fir" anywhere in it gives the system's
// own format (also when ".pck" is there too), else ".pck" anywhere gives REFLEXW's.
PickFileFormat PickFileFormatOf(const wxString& path);

// The extension a saved pick file of a format gets ("fir" or "pck").
wxString PickFileExtension(PickFileFormat format);

// directory + name + "." + extension, joined as a path of this system (an empty directory is
// the current one).
wxString PickFilePath(const wxString& directory, const wxString& name, const wxString& extension);
