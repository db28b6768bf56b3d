// Settings values read and written in the C locale, without variable expansion.
#include "records/SettingsValues.h"

#include <algorithm>
#include <mutex>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "records/ErrorMessage.h"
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
wxString LogNumber(double value) { return TextCodec::FormatDouble(value); }

// A replaced setting: the file it was read from, and "<key>=<text>, <replacement> is used".
struct Note {
  wxString source;
  wxString entry;
  wxString Whole() const { return source + ": " + entry; }
  bool operator==(const Note& other) const {
    return source == other.source && entry == other.entry;
  }
};

// The notes of replaced settings, kept until the program shows them.
std::mutex& NotesLock() {
  static std::mutex lock;
  return lock;
}
std::vector<Note>& Notes() {
  static std::vector<Note> notes;
  return notes;
}
// Every note shown in this run: a setting read again (the settings file before each project)
// is told once.
std::vector<Note>& NotesShown() {
  static std::vector<Note> shown;
  return shown;
}

std::vector<Note> TakeNotes() {
  const std::lock_guard<std::mutex> hold(NotesLock());
  std::vector<Note> taken;
  taken.swap(Notes());
  return taken;
}

// A stored text checked against a range: taken, or replaced by the fallback with a note that
// names `replacement` (the fallback's number when empty).
template <typename T>
bool TakeOr(const wxString& source, const wxString& key, const wxString& text, T min, T max,
            T fallback, T* value, bool (*parse)(const wxString&, T*),
            const wxString& replacement = wxString()) {
  T number{};
  if (parse(text, &number) && number >= min && number <= max) {
    *value = number;
    return true;
  }
  *value = fallback;
  NoteReplaced(source, key, text, replacement.empty() ? LogNumber(fallback) : replacement);
  return false;
}

template <typename T>
bool ReadOr(const wxConfigBase& config, const wxString& key, T min, T max, T fallback, T* value,
            bool (*parse)(const wxString&, T*), const wxString& replacement = wxString()) {
  wxString text;
  if (!ReadText(config, key, &text)) return false;
  return TakeOr(SourceOf(config), KeyPath(config, key), text, min, max, fallback, value, parse,
                replacement);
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

void NoteReplaced(const wxString& source, const wxString& key, const wxString& text,
                  const wxString& replacement) {
  // The stored text goes into the log as an argument, never as a format.
  const Note note{source.empty() ? wxString("settings") : source,
                  wxString::Format("%s=%s, %s is used", key, text, replacement)};
  wxLogMessage("Settings replaced: %s", note.Whole());
  const std::lock_guard<std::mutex> hold(NotesLock());
  std::vector<Note>& notes = Notes();
  if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
}

std::vector<wxString> TakeReplaced() {
  std::vector<wxString> taken;
  for (const Note& note : TakeNotes()) taken.push_back(note.Whole());
  return taken;
}

bool ShowReplaced() {
  std::vector<Note> notes;
  {
    const std::vector<Note> taken = TakeNotes();
    const std::lock_guard<std::mutex> hold(NotesLock());
    std::vector<Note>& shown = NotesShown();
    for (const Note& note : taken) {
      if (std::find(shown.begin(), shown.end(), note) != shown.end()) continue;
      shown.push_back(note);
      notes.push_back(note);
    }
  }
  if (notes.empty()) return false;
  // File by file, in the order they were read.
  std::vector<wxString> sources;
  for (const Note& note : notes) {
    if (std::find(sources.begin(), sources.end(), note.source) == sources.end()) {
      sources.push_back(note.source);
    }
  }
  wxString text = wxGetTranslation("Stored settings outside their ranges were replaced:");
  for (const wxString& source : sources) {
    text += "\n\n" + source + ":";
    for (const Note& note : notes) {
      if (note.source == source) text += "\n" + note.entry;
    }
  }
  ShowNotice(wxGetTranslation("Settings replaced"), text);
  return true;
}

bool ReadIntOr(const wxConfigBase& config, const wxString& key, int min, int max, int fallback,
               int* value) {
  return ReadOr(config, key, min, max, fallback, value, TextCodec::ParseInt);
}

bool ReadDoubleOr(const wxConfigBase& config, const wxString& key, double min, double max,
                  double fallback, double* value) {
  return ReadOr(config, key, min, max, fallback, value, TextCodec::ParseDouble);
}

bool ReadIntOr(const wxConfigBase& config, const wxString& key, int min, int max, int fallback,
               const wxString& replacement, int* value) {
  return ReadOr(config, key, min, max, fallback, value, TextCodec::ParseInt, replacement);
}

bool TakeIntOr(const wxString& source, const wxString& key, const wxString& text, int min,
               int max, int fallback, int* value) {
  return TakeOr(source, key, text, min, max, fallback, value, TextCodec::ParseInt);
}

bool ReadIntInRange(const wxConfigBase& config, const wxString& key, int min, int max, int* value) {
  // The caller's default stands for a number outside.
  return ReadOr(config, key, min, max, *value, value, TextCodec::ParseInt);
}

bool ReadDoubleInRange(const wxConfigBase& config, const wxString& key, double min, double max,
                       double* value) {
  return ReadOr(config, key, min, max, *value, value, TextCodec::ParseDouble);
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
