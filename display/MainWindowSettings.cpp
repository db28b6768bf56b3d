// The main window's settings and the order in which they travel to and from a configuration.
#include "display/MainWindowSettings.h"

#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <unistd.h>

#include <cerrno>

#include "records/SeismicRecord.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"

// Moves the main window's settings between its fields and a configuration, and keeps the program's
// current directory in step with the chosen working folder. Load and Save handle the "/Settings"
// group here and hand the same configuration to the other settings objects in turn. The working
// folder methods share workingDir and workingDirMissing, which decide whether the process
// directory or the remembered name counts. RestoreConfig relies on Save and Load around the swap
// of the global configuration.
MainWindowSettings::MainWindowSettings()
    : viewOptions(false),
      cableLayout(static_cast<unsigned>(SystemConfig::GetInstance()->NumberOfChannels)) {}

MainWindowSettings::~MainWindowSettings() = default;

void MainWindowSettings::Load(wxConfigBase* config) {
  if (!config) {
    wxLogMessage("QuarloFrame::Load(), pConfig == NULL");
    return;
  }
  // The present folder is the default, so a configuration without "WorkingDir" leaves the program
  // where it is.
  wxString savedDir = WorkingFolder();
  {
    ConfigPathScope scope(*config, "/Settings");
    using SettingsValues::ReadBool;
    using SettingsValues::ReadText;
    // A missing key gives the default, not the value the field had.
    auto readFlag = [&](const char* key, bool fallback) {
      bool value = fallback;
      ReadBool(*config, key, &value);
      return value;
    };
    showDetails = readFlag("Details", true);
    showLogging = readFlag("Logging", false);
    showToolbar = readFlag("Toolbar", true);
    ReadText(*config, "WorkingDir", &savedDir);
    promptBeforeExit = readFlag("PromptBeforeExit", true);
    traceFilesDirectory.clear();
    ReadText(*config, "TraceFilesDirectory", &traceFilesDirectory);
    relativeTraceFilesDirectory.clear();
    ReadText(*config, "RelativeTraceFilesDirectory", &relativeTraceFilesDirectory);
    wxString uuid;
    ReadText(*config, "Uuid", &uuid);
    // A text that does not parse is only logged, and loading goes on with the other settings.
    if (!Uuid::Parse(uuid, &m_Uuid)) wxLogMessage("Setting m_Uuid failed");
  }
  // A folder that is gone (its card out) stays the working folder and is written back as it
  // was; saves fail with its name until it is back.
  workingDirMissing = false;
  // A failed SetWorkingDir leaves workingDir alone, so the saved name has to be stored here. The
  // flag then keeps WorkingFolder from replacing it with the directory the process is really in.
  if (!savedDir.empty() && !SetWorkingDir(savedDir)) {
    workingDir = savedDir;
    workingDirMissing = true;
    wxLogMessage("Working directory %s is not available", savedDir);
  }

  SystemConfig::GetInstance()->Load(config);
  viewOptions.Load(config);
  acquisitionSetup.Load(config);
  cableLayout.Load(config);
  // These two groups belong to a running acquisition; without a record, or without its traces,
  // they are skipped.
  if (currentAcqRecord) {
    currentAcqRecord->Header.Load(config);
    if (currentAcqRecord->Traces) currentAcqRecord->Traces->LoadTraceMap(config);
  }
}

void MainWindowSettings::Save(wxConfigBase* config) {
  if (!config) return;
  const wxString path = config->GetPath();
  {
    ConfigPathScope scope(*config, "/Settings");
    using SettingsValues::WriteBool;
    using SettingsValues::WriteText;
    WriteBool(*config, "Details", showDetails);
    WriteBool(*config, "Logging", showLogging);
    WriteBool(*config, "Toolbar", showToolbar);
    // Asks WorkingFolder instead of writing the field, so a directory changed elsewhere in the
    // program is saved too, and a missing folder keeps its name.
    WriteText(*config, "WorkingDir", WorkingFolder());
    WriteBool(*config, "PromptBeforeExit", promptBeforeExit);
    WriteText(*config, "RelativeTraceFilesDirectory", relativeTraceFilesDirectory);
    WriteText(*config, "Uuid", m_Uuid.ToString());
  }
  SystemConfig::GetInstance()->Save(config);
  viewOptions.Save(config);
  acquisitionSetup.Save(config);
  cableLayout.Save(config);
  if (currentAcqRecord) {
    currentAcqRecord->Header.Save(config);
    if (currentAcqRecord->Traces) currentAcqRecord->Traces->SaveTraceMap(config);
  }
  // The caller's group is put back whatever the saves above did to the path.
  config->SetPath(path);
  config->Flush();
}

// The fields change only after chdir has succeeded, so a failure leaves both the directory and the
// remembered folder as they were. On success the caller's error variable is not written.
bool MainWindowSettings::SetWorkingDir(const wxString& folder, int* error) {
  int failure = 0;
  if (folder.empty()) {
    failure = ENOENT;
  } else if (!wxDirExists(folder)) {
    // Something that exists but is no directory, such as a plain file, gives ENOTDIR; a name with
    // nothing behind it gives ENOENT.
    failure = wxFileName::Exists(folder, wxFILE_EXISTS_ANY) ? ENOTDIR : ENOENT;
  } else if (::chdir(folder.fn_str()) != 0) {
    failure = errno;
  }
  if (failure != 0) {
    if (error) *error = failure;
    return false;
  }
  // The name as the system gives it back: absolute, without "." or "..".
  const wxString entered = wxGetCwd();
  workingDir = entered.empty() ? folder : entered;
  workingDirMissing = false;
  return true;
}

wxString MainWindowSettings::WorkingFolder() {
  // While the flag is set, the process sits in some other directory, and taking that one over
  // would lose the operator's choice.
  if (!workingDirMissing) {
    const wxString current = wxGetCwd();  // empty when the folder we are in has gone
    if (!current.empty()) workingDir = current;
  }
  return workingDir;
}

bool MainWindowSettings::EnterWorkingDir() {
  const wxString folder = WorkingFolder();
  if (folder.empty() || !wxDirExists(folder)) return false;
  if (wxGetCwd() != folder) {
    wxLogNull quiet;
    if (!wxSetWorkingDirectory(folder)) return false;
    wxLogMessage("Working directory %s is available again", folder);
  }
  workingDirMissing = false;
  return true;
}

// The order matters: the project's settings are saved while its file is still the global
// configuration, and the application's are loaded only after the swap.
void MainWindowSettings::RestoreConfig() {
  if (!m_oldConfigPointer) {
    wxLogMessage("no m_oldConfigPointer set");
    return;
  }
  Save(wxConfigBase::Get(false));
  // Set returns the configuration that was global until now. It is deleted unless it is the very
  // one just installed, which must stay alive.
  wxConfigBase* project = wxConfigBase::Set(m_oldConfigPointer);
  if (project != m_oldConfigPointer) delete project;
  m_oldConfigPointer = nullptr;
  wxLogMessage("restoring configuration file");
  wxLogMessage("SampleInterval before: %i", acquisitionSetup.SampleInterval);
  Load(wxConfigBase::Get(false));
  wxLogMessage("SampleInterval after: %i", acquisitionSetup.SampleInterval);
  wxLogMessage("Configuration file restored");
}
