// Reading and writing settings values through the toolkit's configuration interface, the way
// every settings class of the program does it: a value is applied only when its key is present
// and its text parses (in the C locale), no "$VAR" in a text is ever expanded, and numbers are
// written in the C locale whatever the user's locale.
#pragma once

#include <memory>
#include <vector>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/string.h>

// Switches a configuration to a path and restores the caller's path when it goes out of scope.
class ConfigPathScope {
 public:
  ConfigPathScope(wxConfigBase& config, const wxString& path);
  ~ConfigPathScope();
  ConfigPathScope(const ConfigPathScope&) = delete;
  ConfigPathScope& operator=(const ConfigPathScope&) = delete;

 private:
  wxConfigBase& config_;
  wxString previous_;
};

namespace SettingsValues {

// Each Read* returns true and writes *value only when the key is present and its text parses;
// otherwise *value is left as it was. A present key whose text does not parse is logged.
bool ReadText(const wxConfigBase& config, const wxString& key, wxString* value);
bool ReadInt(const wxConfigBase& config, const wxString& key, int* value);
bool ReadDouble(const wxConfigBase& config, const wxString& key, double* value);
// A boolean is stored as an integer: any non-zero integer is true.
bool ReadBool(const wxConfigBase& config, const wxString& key, bool* value);

// A number that must lie from `min` to `max`: one outside (or text that is no number) is logged
// with its file, key and value, noted for the operator (TakeReplaced) and *value keeps what it
// held (the caller's default). True only for a number taken.
bool ReadIntInRange(const wxConfigBase& config, const wxString& key, int min, int max, int* value);
bool ReadDoubleInRange(const wxConfigBase& config, const wxString& key, double min, double max,
                       double* value);

// A number that must lie from `min` to `max`, where a stored number outside the range (or text
// that is no number of its kind) gives way to `fallback`: *value becomes `fallback`, the log
// names the file, the key and the stored text, and the replacement is noted (TakeReplaced).
// An absent key leaves *value as it was. True only for a stored number taken.
bool ReadIntOr(const wxConfigBase& config, const wxString& key, int min, int max, int fallback,
               int* value);
bool ReadDoubleOr(const wxConfigBase& config, const wxString& key, double min, double max,
                  double fallback, double* value);
// The same where the note names the replacement in words (a default worked out later).
bool ReadIntOr(const wxConfigBase& config, const wxString& key, int min, int max, int fallback,
               const wxString& replacement, int* value);

// The same check for a text read elsewhere (the registry): `source` names the file and `key`
// the key. True only for a number taken; false with *value = fallback otherwise.
bool TakeIntOr(const wxString& source, const wxString& key, const wxString& text, int min,
               int max, int fallback, int* value);

// Notes a stored setting that was not taken: "<file>: <key>=<text>, <replacement> is used".
// The same note twice is kept once. NoteReplaced also logs it.
void NoteReplaced(const wxString& source, const wxString& key, const wxString& text,
                  const wxString& replacement);
// The notes made since the last call, in order, and forgets them.
std::vector<wxString> TakeReplaced();
// Takes the notes and, when there are any not shown before in this run, tells the operator in
// one information box ("Settings replaced") that names each of them. False when there was
// nothing new to tell.
bool ShowReplaced();

// The file a configuration reads, as the log names it ("" for none known).
wxString SourceOf(const wxConfigBase& config);

void WriteText(wxConfigBase& config, const wxString& key, const wxString& value);
void WriteInt(wxConfigBase& config, const wxString& key, long value);
// The shortest text that reads back as the same double, in the C locale (28.8123456, 290,
// 999999999).
void WriteDouble(wxConfigBase& config, const wxString& key, double value);
// 1 or 0.
void WriteBool(wxConfigBase& config, const wxString& key, bool value);

}  // namespace SettingsValues

// A configuration on one settings file in the settings text format (the .acq files, the
// registry stand-in): Windows-1252 text, no "$VAR" expansion, a relative path taken from the
// current directory. Flush writes through a temporary file renamed over the target.
std::unique_ptr<wxFileConfig> OpenSettingsFile(const wxString& path);
