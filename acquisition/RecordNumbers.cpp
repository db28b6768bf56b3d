// The numbers of new acquisition records.
#include "acquisition/RecordNumbers.h"

#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>

#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"

namespace RecordNumbers {

namespace {

// The number after `number`; past the largest the count starts again at 1, as NextRecordNumber
// counts.
int After(int number) {
  return number >= 0 && number < SystemConfig::kMaxNumber ? number + 1 : 1;
}

wxString RecordFileName(int number, const char* extension) {
  return TextCodec::CFormat("DAT_%04d.", number) + extension;
}

wxString InFolder(const wxString& folder, const wxString& name) {
  return folder.empty() ? name : wxFileName(folder, name).GetFullPath();
}

}  // namespace

wxString RecordFilePath(const wxString& folder, int number) {
  return InFolder(folder, RecordFileName(number, "sg2"));
}

bool RecordFileExists(const wxString& folder, int number) {
  for (const char* extension : {"sg2", "SG2"}) {
    if (wxFileName::Exists(InFolder(folder, RecordFileName(number, extension)), wxFILE_EXISTS_ANY)) {
      return true;
    }
  }
  return false;
}

int FirstFree(int number, const wxString& folder) {
  int next = number >= 0 && number <= SystemConfig::kMaxNumber ? number : 1;
  // A bounded look: every number of the count cannot be taken.
  for (int tries = 0; tries < 100000 && RecordFileExists(folder, next); ++tries) {
    wxLogMessage("%s exists: the record takes another number", RecordFilePath(folder, next));
    next = After(next);
  }
  return next;
}

namespace {

// Stores `next` as the number of the next new record.
int Store(int next) {
  SystemConfig* config = SystemConfig::GetInstance();
  const int previous = config->RecordNumber;
  config->RecordNumber = next;
  if (wxConfigBase* global = wxConfigBase::Get(false)) {
    config->Save(global);
  } else {
    wxLogMessage("No global configuration set, RecordNumber %d is not saved", next);
  }
  if (next != previous) wxLogMessage("Next record number: %d", next);
  return next;
}

}  // namespace

int AdvancePast(int written, const wxString& folder) {
  const int previous = SystemConfig::GetInstance()->RecordNumber;
  // A number set past the written record (an earlier save of it, or Preferences) stands; one at
  // or below it would name the next record as this one or an older one.
  int next = After(written);
  if (previous > written && previous <= SystemConfig::kMaxNumber) next = previous;
  return Store(FirstFree(next, folder));
}

int TakeFree(const wxString& folder) {
  const int previous = SystemConfig::GetInstance()->RecordNumber;
  const int next = FirstFree(previous, folder);
  return next == previous ? next : Store(next);
}

int AdvancePast(const SeismicRecord& record) {
  const wxString file = record.GetFileName();
  return AdvancePast(record.RecordNumber, file.empty() ? wxString() : wxFileName(file).GetPath());
}

}  // namespace RecordNumbers
