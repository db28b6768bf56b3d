// The record geometry dialog. This is the minimal dialog the main window needs until the
// geometry editors are built: it keeps what it was opened with and answers OK or Cancel.
#pragma once

#include <wx/dialog.h>

class SeismicRecord;
class TraceArray;

class RecordGeometryDialog : public wxDialog {
 public:
  RecordGeometryDialog(wxWindow* parent, const wxString& title, TraceArray* traces,
                       SeismicRecord* record);

  TraceArray* traces;
  SeismicRecord* record;
};
