// Where the operator's program finds its installation directory, and the files it keeps there:
// the settings file, the start-up log and the translation catalogs. Paths are joined with '/'.
#pragma once

#include <wx/string.h>

namespace StartupPaths {

// The installation directory; the first rule that gives one wins:
//  1. the environment variable `variableName`, when set and not empty, unchanged;
//  2. an absolute program path ("/..."): its directory;
//  3. `workingDirectory` + '/' + the program path, when that file exists: its directory;
//  4. the first directory of PATH that holds the program path: that directory, absolute;
//  5. the directory of the running executable (/proc/self/exe);
//  6. the empty string.
wxString FindInstallDirectory(const wxString& argv0, const wxString& workingDirectory,
                              const wxString& variableName);

// Everything before the last '/' ("/x" gives "/", a name without '/' gives "").
wxString DirectoryPart(const wxString& path);

// `directory` + '/' + `name`, without a second '/' when the directory ends in one; an empty
// directory gives `name` alone.
wxString Join(const wxString& directory, const wxString& name);

// "<directory>/Quarlo.txt" and "<directory>/Quarlo.log".
wxString SettingsFile(const wxString& installDirectory);
wxString StartupLogFile(const wxString& installDirectory);

// Catalog folders: beside the installation directory ("<directory>/../locale") at start-up,
// inside it ("<directory>/locale") for the language command.
wxString StartupCatalogDirectory(const wxString& installDirectory);
wxString LanguageCatalogDirectory(const wxString& installDirectory);

}  // namespace StartupPaths
