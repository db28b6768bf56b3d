// Reading the integer keys of the trace-processing groups with defaults and range checks.
#include "records/ProcessingSettings.h"

#include <wx/log.h>

#include "records/SettingsValues.h"

namespace ProcessingSettings {

void ReadInt(const wxConfigBase& config, const char* group, const char* key, int* field,
             int missing, IntCheck valid) {
  if (!config.HasEntry(key)) {
    *field = missing;
    return;
  }
  int value = 0;
  if (SettingsValues::ReadInt(config, key, &value) && (valid == nullptr || valid(value))) {
    *field = value;
    return;
  }
  wxString text;
  SettingsValues::ReadText(config, key, &text);
  wxLogMessage("%s: %s=%s is not valid, keeping %d", group, key, text, *field);
}

}  // namespace ProcessingSettings
