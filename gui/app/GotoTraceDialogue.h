// The small dialog of Goto Trace and Replace Trace: one number, from 1 to the record's trace-file
// count, remembered as "/GotoTraceSession" GotoTrace in the global configuration (the project
// file while a project is open).
#pragma once

#include <wx/wx.h>

#include <wx/dialog.h>
#include <wx/spinctrl.h>

class SeismicRecord;
class wxConfigBase;

class GotoTraceDialogue : public wxDialog {
 public:
  // `record` bounds the choice (its trace-file count; the positions of a record that is not a
  // project's); the number starts as the stored one.
  GotoTraceDialogue(wxWindow* parent, SeismicRecord* record, const wxString& title,
                    const wxString& label);
  ~GotoTraceDialogue() override;

  // The group "/GotoTraceSession"; nothing happens with a null configuration. Save flushes. Load
  // takes a number from 1 to 0x3FFF (SettingRanges); any other stored text gives way to 1, noted
  // for the operator (the dialog tells it when it is made).
  void Load(wxConfigBase* config);
  void Save(wxConfigBase* config);

  // The spin control has its value from the start.
  bool TransferDataToWindow() override;
  // Takes the number from the spin control and stores it.
  bool TransferDataFromWindow() override;

  // The largest number the dialog offers for `record`.
  static int HighestTrace(const SeismicRecord* record);

  SeismicRecord* record;
  int traceNumber = 1;
  wxSpinCtrl* numberControl = nullptr;
  wxString fieldName;  // the number field as a refusal names it
};
