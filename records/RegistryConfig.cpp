// Two-file stand-in for the instrument's registry keys.
#include "records/RegistryConfig.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include "records/SettingsValues.h"
#include "records/TextCodec.h"

namespace {

// Serves settings from two files loaded once at construction, asking the user's file before the
// machine's, key by key. Both paths can be redirected by environment variables and are worked out
// anew at each call, while the loaded contents stay as they were. Writes change the user's loaded
// settings and are then flushed to disk.
wxString EnvOr(const char* name, const wxString& fallback) {
  wxString value;
  // A variable set to an empty text counts as unset.
  if (wxGetEnv(name, &value) && !value.empty()) return value;
  return fallback;
}

}  // namespace

wxString RegistryConfig::UserFilePath() {
  wxString home;
  wxGetEnv("HOME", &home);
  const wxString configHome = EnvOr("XDG_CONFIG_HOME", home + "/.config");
  return EnvOr("QUARLO_REGISTRY_USER", configHome + "/IVAK/Quarlo/registry.ini");
}

wxString RegistryConfig::MachineFilePath() {
  return EnvOr("QUARLO_REGISTRY_MACHINE", "/etc/xdg/IVAK/Quarlo/registry.ini");
}

RegistryConfig::RegistryConfig() {
  user_ = OpenSettingsFile(UserFilePath());
  // The machine-wide file is read from a stream, so that nothing can ever write it back.
  const wxString machinePath = MachineFilePath();
  if (wxFileName::FileExists(machinePath)) {
    // Silences wxWidgets' own error message when the file exists but cannot be opened.
    wxLogNull quiet;
    wxFileInputStream in(machinePath);
    if (in.IsOk()) {
      machine_ = std::make_unique<wxFileConfig>(in, TextCodec::Windows1252());
      machine_->SetExpandEnvVars(false);
    }
  }
}

RegistryConfig::~RegistryConfig() = default;

bool RegistryConfig::ReadText(const wxString& key, wxString* value) const {
  if (user_ && SettingsValues::ReadText(*user_, key, value)) return true;
  return machine_ && SettingsValues::ReadText(*machine_, key, value);
}

bool RegistryConfig::ReadInt(const wxString& key, int* value) const {
  // A user value that does not parse counts as absent here, so the machine's value is used.
  if (user_ && SettingsValues::ReadInt(*user_, key, value)) return true;
  return machine_ && SettingsValues::ReadInt(*machine_, key, value);
}

bool RegistryConfig::ReadIntInRange(const wxString& key, int min, int max,
                                    const wxString& replacement, int* value) const {
  wxString text;
  wxString source;
  // Unlike in ReadInt, a user value that is present decides alone: with a range of 1 to 48, a
  // stored 60 is refused even if the machine file holds 24.
  if (user_ && SettingsValues::ReadText(*user_, key, &text)) {
    source = UserFilePath();
  } else if (machine_ && SettingsValues::ReadText(*machine_, key, &text)) {
    source = MachineFilePath();
  } else {
    return false;
  }
  int number = 0;
  if (TextCodec::ParseInt(text, &number) && number >= min && number <= max) {
    *value = number;
    return true;
  }
  SettingsValues::NoteReplaced(source, key, text, replacement);
  return false;
}

bool RegistryConfig::WriteInt(const wxString& key, long value) {
  if (!user_) return false;
  const wxFileName path(UserFilePath());
  // The folder and its missing parents are made with access for the user only, before Flush needs
  // them.
  if (!path.DirExists() && !wxFileName::Mkdir(path.GetPath(), 0700, wxPATH_MKDIR_FULL)) {
    wxLogMessage("Registry: cannot make the folder of %s", path.GetFullPath());
    return false;
  }
  SettingsValues::WriteInt(*user_, key, value);
  // After a failed flush the new value stays in user_, so later reads of this object still return
  // it.
  if (!user_->Flush()) {
    wxLogMessage("Registry: cannot write %s", path.GetFullPath());
    return false;
  }
  return true;
}
