// HeaderInfo: record header texts and the "/HeaderInfo" group.
#include "records/HeaderInfo.h"

#include <algorithm>

#include <wx/intl.h>

#include "records/SettingsValues.h"
#include "records/SystemConfig.h"

namespace {

// Fills a record's header texts with defaults, collects its note and moves the operator's five
// texts to and from the settings. Note and NoteLines must change together: AddNote looks for
// duplicates in the list but extends the joined text.
constexpr const char* kGroup = "/HeaderInfo";

}  // namespace

HeaderInfo::HeaderInfo() {
  AcquisitionTime = wxDateTime::Now();
  AcquisitionTime.SetMillisecond(0);
  const SystemConfig* system = SystemConfig::GetInstance();
  Instrument = wxString::Format("%s %s %s", "IVAK", system->InstrumentType, system->SerialNumber);
  TraceSort = wxGetTranslation("AS_ACQUIRED");
}

HeaderInfo::~HeaderInfo() = default;

void HeaderInfo::AddNote(const wxString& line) {
  if (std::find(NoteLines.begin(), NoteLines.end(), line) != NoteLines.end()) return;
  NoteLines.push_back(line);
  Note += line;
}

void HeaderInfo::Save(wxConfigBase* config) {
  if (!config) return;
  {
    const ConfigPathScope scope(*config, kGroup);
    SettingsValues::WriteText(*config, "Client", Client);
    SettingsValues::WriteText(*config, "Company", Company);
    SettingsValues::WriteText(*config, "JobID", JobID);
    SettingsValues::WriteText(*config, "Observer", Observer);
    SettingsValues::WriteText(*config, "Note", Note);
  }
  config->Flush();
}

void HeaderInfo::Load(wxConfigBase* config) {
  if (!config) return;
  const ConfigPathScope scope(*config, kGroup);
  const auto read = [config](const char* key, wxString* field) {
    // Cleared first, so a missing key leaves the field empty instead of keeping its old text.
    field->clear();
    SettingsValues::ReadText(*config, key, field);
  };
  read("Client", &Client);
  read("Company", &Company);
  read("JobID", &JobID);
  read("Observer", &Observer);
  read("Note", &Note);
  // The stored note has lost its line borders, so it comes back as one entry, and AddNote can
  // match the loaded part only as a whole.
  NoteLines.assign(1, Note);
}
