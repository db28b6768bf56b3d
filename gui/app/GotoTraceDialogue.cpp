// The go-to-trace dialog.
#include "gui/app/GotoTraceDialogue.h"

#include <wx/config.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "display/QuarloIds.h"
#include "gui/setup/FieldCheck.h"
#include "records/SeismicRecord.h"
#include "records/SettingRanges.h"
#include "records/SettingsValues.h"

GotoTraceDialogue::GotoTraceDialogue(wxWindow* parent, SeismicRecord* record,
                                     const wxString& title, const wxString& label)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog"),
      record(record) {
  traceNumber = 1;
  Load(wxConfigBase::Get());
  // A stored number that was not taken, told before the dialog shows the one used.
  SettingsValues::ShowReplaced();

  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, 0, 0);
  grid->Add(new wxStaticText(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                             "staticText"),
            0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  numberControl = new TypedSpinCtrl(this, ID_GOTO_TRACE_NUMBER, wxEmptyString, wxDefaultSize, 1,
                                    HighestTrace(record), traceNumber, "wxSpinCtrl");
  // The field as a refusal names it: the label without its colon.
  fieldName = wxString(label).Trim().Trim(false);
  if (fieldName.EndsWith(":")) fieldName.RemoveLast();
  grid->Add(numberControl, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  top->Add(grid, 0, wxEXPAND | wxALL, 5);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(top);
  numberControl->SetFocus();
}

GotoTraceDialogue::~GotoTraceDialogue() = default;

int GotoTraceDialogue::HighestTrace(const SeismicRecord* record) {
  if (!record || !record->Traces) return 1;
  // A record that is not a project's has no trace files: its positions are the choice.
  const int highest = record->Project ? record->Traces->TraceFileCount
                                      : static_cast<int>(record->Traces->GetCount());
  // The toolkit's spin control needs a range of at least one number.
  return std::max(1, highest);
}

void GotoTraceDialogue::Load(wxConfigBase* config) {
  if (!config) return;
  ConfigPathScope scope(*config, "/GotoTraceSession");
  using SettingRanges::kGotoTrace;
  traceNumber = 0;
  SettingsValues::ReadIntOr(*config, kGotoTrace.key, kGotoTrace.min, kGotoTrace.max,
                            kGotoTrace.fallback, &traceNumber);
}

void GotoTraceDialogue::Save(wxConfigBase* config) {
  if (!config) return;
  {
    ConfigPathScope scope(*config, "/GotoTraceSession");
    SettingsValues::WriteInt(*config, "GotoTrace", traceNumber);
  }
  config->Flush();
}

bool GotoTraceDialogue::TransferDataToWindow() { return true; }

bool GotoTraceDialogue::TransferDataFromWindow() {
  int number = traceNumber;
  if (!FieldCheck::SpinNumber(this, ID_GOTO_TRACE_NUMBER, fieldName, &number)) return false;
  traceNumber = number;
  Save(wxConfigBase::Get());
  return true;
}
