// The descriptive texts of one seismic record: acquisition and processing time, client,
// company, instrument, job, observer, trace sort, the operator's note and the GPS text. The five
// operator-entered texts persist as the group "/HeaderInfo".
#pragma once

#include <vector>

#include <wx/config.h>
#include <wx/datetime.h>
#include <wx/string.h>

class HeaderInfo {
 public:
  // Acquisition time now (whole seconds), instrument "IVAK <type> <serial>", trace sort
  // "AS_ACQUIRED"; everything else empty or unset.
  HeaderInfo();
  HeaderInfo(const HeaderInfo& other) = default;
  virtual ~HeaderInfo();
  virtual HeaderInfo& operator=(const HeaderInfo& other) = default;

  void Assign(const HeaderInfo& other) { *this = other; }

  // Adds a note line unless the same line is already there; the note is the lines joined
  // without separator.
  void AddNote(const wxString& line);

  // The group "/HeaderInfo" ("Client", "Company", "JobID", "Observer", "Note"); a null
  // configuration does nothing. Load never flushes; Save flushes.
  void Load(wxConfigBase* config);
  void Save(wxConfigBase* config);

  wxDateTime AcquisitionTime;
  wxDateTime ProcessingTime;
  wxString Client;
  wxString Company;
  wxString Instrument;
  wxString JobID;
  wxString Observer;
  wxString TraceSort;
  std::vector<wxString> NoteLines;
  wxString Note;
  wxString GpsText;
};
