// The instrument's registry keys on Linux: two settings files, one per user and one for the
// machine. Values are read from the per-user file first and from the machine-wide file for a
// value the user file lacks; writes go to the per-user file only. The machine-wide file is never
// written.
//   per user:     $QUARLO_REGISTRY_USER, else $XDG_CONFIG_HOME/IVAK/Quarlo/registry.ini
//   machine-wide: $QUARLO_REGISTRY_MACHINE, else /etc/xdg/IVAK/Quarlo/registry.ini
#pragma once

#include <memory>

#include <wx/fileconf.h>
#include <wx/string.h>

class RegistryConfig {
 public:
  // Reads both files as they are now; a missing or unreadable file holds no values.
  RegistryConfig();
  ~RegistryConfig();
  RegistryConfig(const RegistryConfig&) = delete;
  RegistryConfig& operator=(const RegistryConfig&) = delete;

  static wxString UserFilePath();
  static wxString MachineFilePath();

  // Keys are absolute paths ("/Config/NumberOfChannels"). Each Read writes *value only when the
  // value is present (and, for numbers, parses as a 32-bit integer) in one of the two files.
  bool ReadText(const wxString& key, wxString* value) const;
  bool ReadInt(const wxString& key, int* value) const;

  // A number that must lie from `min` to `max`: true with *value set for one within; a stored
  // value outside the range (or not a number) is logged naming its file, noted for the operator
  // (SettingsValues::TakeReplaced, `replacement` saying what is used instead) and gives false;
  // an absent value gives false silently. *value is written only for a number taken.
  bool ReadIntInRange(const wxString& key, int min, int max, const wxString& replacement,
                      int* value) const;

  // Writes a number into the per-user file (made with its folder when missing) and flushes it.
  bool WriteInt(const wxString& key, long value);

 private:
  std::unique_ptr<wxFileConfig> user_;
  std::unique_ptr<wxFileConfig> machine_;
};
