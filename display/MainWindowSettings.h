// The settings the main window works with and keeps in the global configuration: its own group
// "/Settings" (pane switches, working directory, exit prompt, project directories and identity)
// together with the instrument settings, the view defaults, the acquisition parameters, the
// spread and, while an acquisition runs, its record's header texts and trace map. The main
// window derives from this class, so every part of the program reaches the fields by the main
// window's names.
#pragma once

#include <wx/string.h>

#include "display/ViewOptions.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/Uuid.h"

class SeismicRecord;
class wxConfigBase;

class MainWindowSettings {
 public:
  // Default acquisition parameters, a spread for the instrument's channel count and the view
  // defaults loaded from the global configuration.
  MainWindowSettings();
  virtual ~MainWindowSettings();
  MainWindowSettings(const MainWindowSettings&) = delete;
  MainWindowSettings& operator=(const MainWindowSettings&) = delete;

  // Reads every setting from `config` in the fixed order "/Settings", "/System", "/RecordView",
  // "/Acquisition", "/Layout" (then "/HeaderInfo" and "/TraceMap" of currentAcqRecord) and
  // changes into the saved working directory. A missing key takes its default; a Uuid that is
  // not one is logged and the old identity kept; a saved working folder that is not there (its
  // card out) stays the working folder, flagged in workingDirMissing. The caller's path is kept.
  void Load(wxConfigBase* config);
  // Writes every setting into `config` in the same order and flushes the whole file. A null
  // configuration does nothing.
  void Save(wxConfigBase* config);
  // Ends the use of a project's file as the global configuration: saves into it, makes the
  // application's configuration (m_oldConfigPointer) global again, deletes the project's and
  // loads the application's settings again.
  void RestoreConfig();

  // Makes `folder` the working folder and changes into it; false (nothing changed) when it
  // cannot be entered, with the system's error number in `error` when one is given.
  bool SetWorkingDir(const wxString& folder, int* error = nullptr);
  // The working folder: the directory the program is in, or, while that is gone (its card
  // out) or the saved one was missing at start, the folder last chosen.
  wxString WorkingFolder();
  // Changes into the working folder again when it is there (its medium may have been away);
  // false when it is not.
  bool EnterWorkingDir();

  ViewOptions viewOptions;
  AcquisitionSetup acquisitionSetup;
  CableLayout cableLayout;
  SeismicRecord* currentAcqRecord = nullptr;  // the acquisition window's record; not owned
  wxConfigBase* m_oldConfigPointer = nullptr;  // the application's configuration during a project
  wxString traceFilesDirectory;
  wxString relativeTraceFilesDirectory;
  bool promptBeforeExit = true;
  Uuid m_Uuid;
  bool showDetails = true;
  bool showLogging = false;
  bool showToolbar = true;
  // The operator's working folder, absolute: record files go here. It stays the chosen folder
  // while its medium is away, so nothing is written elsewhere in the meantime.
  wxString workingDir;
  bool workingDirMissing = false;  // the last Load found the saved working folder gone
};
