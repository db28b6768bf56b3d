// Settings values read and written in the C locale, without variable expansion.
#include "records/SettingsValues.h"

#include <wx/filename.h>
#include <wx/log.h>

#include "records/TextCodec.h"

ConfigPathScope::ConfigPathScope(wxConfigBase& config, const wxString& path)
    : config_(config), previous_(config.GetPath()) {
  config_.SetPath(path);
}

ConfigPathScope::~ConfigPathScope() { config_.SetPath(previous_); }

namespace SettingsValues {

bool ReadText(const wxConfigBase& config, const wxString& key, wxString* value) {
  // The text stands as stored: variable expansion is switched off for this one read.
  wxConfigBase& writable = const_cast<wxConfigBase&>(config);
  const bool expanding = writable.IsExpandingEnvVars();
  writable.SetExpandEnvVars(false);
  wxString text;
  const bool found = writable.Read(key, &text);
  writable.SetExpandEnvVars(expanding);
  if (found) *value = text;
  return found;
}

namespace {

// The key's full path, as the log names it.
wxString KeyPath(const wxConfigBase& config, const wxString& key) {
  return key.StartsWith("/") ? key : config.GetPath() + "/" + key;
}

// A present key whose text parses with `parse`; a present key that holds no usable number is
// worth a line in the log.
template <typename T>
bool ReadNumber(const wxConfigBase& config, const wxString& key, T* value,
                bool (*parse)(const wxString&, T*), const char* kind) {
  wxString text;
  if (!ReadText(config, key, &text)) return false;
  if (parse(text, value)) return true;
  wxLogMessage("Settings %s: %s=\"%s\" is not %s, ignored", SourceOf(config), KeyPath(config, key),
               text, kind);
  return false;
}

// A number as the log shows it, every digit kept.
wxString LogNumber(int value) { return TextCodec::CFormat("%d", value); }
wxString LogNumber(double value) { return TextCodec::CFormat("%.15g", value); }

template <typename T>
bool ReadInRange(const wxConfigBase& config, const wxString& key, T min, T max, T* value,
                 bool (*read)(const wxConfigBase&, const wxString&, T*)) {
  T number = *value;
  if (!read(config, key, &number)) return false;
  if (number >= min && number <= max) {
    *value = number;
    return true;
  }
  wxLogMessage("Settings %s: %s=%s is outside %s to %s, %s is used", SourceOf(config),
               KeyPath(config, key), LogNumber(number), LogNumber(min), LogNumber(max),
               LogNumber(*value));
  return false;
}

// A settings file that knows its path, for the log.
class SettingsFile : public wxFileConfig {
 public:
  SettingsFile(const wxString& path, const wxMBConv& conv)
      : wxFileConfig(wxEmptyString, wxEmptyString, path, wxEmptyString,
                     wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_RELATIVE_PATH, conv),
        path_(path) {}
  const wxString& Path() const { return path_; }

 private:
  wxString path_;
};

}  // namespace

wxString SourceOf(const wxConfigBase& config) {
  if (const auto* file = dynamic_cast<const SettingsFile*>(&config)) return file->Path();
  return wxString();
}

bool ReadIntInRange(const wxConfigBase& config, const wxString& key, int min, int max, int* value) {
  return ReadInRange(config, key, min, max, value, &ReadInt);
}

bool ReadDoubleInRange(const wxConfigBase& config, const wxString& key, double min, double max,
                       double* value) {
  return ReadInRange(config, key, min, max, value, &ReadDouble);
}

bool ReadInt(const wxConfigBase& config, const wxString& key, int* value) {
  return ReadNumber(config, key, value, TextCodec::ParseInt, "an integer");
}

bool ReadDouble(const wxConfigBase& config, const wxString& key, double* value) {
  return ReadNumber(config, key, value, TextCodec::ParseDouble, "a number");
}

bool ReadBool(const wxConfigBase& config, const wxString& key, bool* value) {
  int number = 0;
  if (!ReadInt(config, key, &number)) return false;
  *value = number != 0;
  return true;
}

void WriteText(wxConfigBase& config, const wxString& key, const wxString& value) {
  config.Write(key, value);
}

void WriteInt(wxConfigBase& config, const wxString& key, long value) {
  config.Write(key, TextCodec::CFormat("%ld", value));
}

void WriteDouble(wxConfigBase& config, const wxString& key, double value) {
  config.Write(key, TextCodec::FormatDouble(value));
}

void WriteBool(wxConfigBase& config, const wxString& key, bool value) {
  config.Write(key, wxString(value ? "1" : "0"));
}

}  // namespace SettingsValues

std::unique_ptr<wxFileConfig> OpenSettingsFile(const wxString& path) {
  wxFileName name(path);
  name.MakeAbsolute();
  auto config = std::make_unique<SettingsValues::SettingsFile>(name.GetFullPath(),
                                                               TextCodec::Windows1252());
  config->SetExpandEnvVars(false);
  return config;
}
