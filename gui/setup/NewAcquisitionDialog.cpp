// The new-acquisition dialog.
#include "gui/setup/NewAcquisitionDialog.h"

#include <wx/choice.h>
#include <wx/config.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>

#include "display/ViewOptions.h"
#include "display/QuarloIds.h"
#include "gui/setup/FieldCheck.h"
#include "records/CableLayout.h"
#include "records/SettingRanges.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"

namespace {

constexpr const char* kGroup = "/NewAcquisitionSession";
constexpr const char* kModes[] = {wxTRANSLATE("Standard"), wxTRANSLATE("Roll-along"),
                                  wxTRANSLATE("Optimum offset"), wxTRANSLATE("Common offset")};

int Channels() { return std::max(1, SystemConfig::GetInstance()->NumberOfChannels); }
// Roll-along and optimum offset record the geophone channels only.
int Geophones() { return std::clamp(SystemConfig::GetInstance()->GetGeophoneChannels(), 1, Channels()); }

}  // namespace

wxBEGIN_EVENT_TABLE(NewAcquisitionDialog, wxDialog)
  EVT_CHOICE(ID_NEWACQ_MODE, NewAcquisitionDialog::OnModeChoice)
wxEND_EVENT_TABLE()

NewAcquisitionDialog::NewAcquisitionDialog(wxWindow* parent, CableLayout* layout, ViewOptions* viewOptions)
    : wxDialog(parent, wxID_ANY, _("Select Acquisition Mode"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      m_cableLayout(layout),
      m_viewOptions(viewOptions),
      m_acquisitionMode(MEASURE_STANDARD),
      m_noOfTraces(Geophones()),
      m_chosenTraces(Geophones()) {
  LoadConfig(wxConfigBase::Get(false));
  // A stored mode or count that was not taken, told before the dialog shows what is used.
  SettingsValues::ShowReplaced();

  auto* grid = new wxFlexGridSizer(2, 0, 0);
  const auto add = [grid](wxWindow* window) { grid->Add(window, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5); };
  add(new wxStaticText(this, wxID_ANY, _("Number of channels:")));
  add(new wxStaticText(this, wxID_ANY, wxString::Format("%d", SystemConfig::GetInstance()->NumberOfChannels)));
  add(new wxStaticText(this, wxID_ANY, _("Acquisition mode:")));
  auto* modes = new wxChoice(this, ID_NEWACQ_MODE);
  for (const char* mode : kModes) modes->Append(wxGetTranslation(mode));
  modes->SetSelection(m_acquisitionMode);
  add(modes);
  add(new wxStaticText(this, wxID_ANY, _("Number of traces:")));
  add(new TypedSpinCtrl(this, ID_NEWACQ_TRACES, wxEmptyString, wxDefaultSize, 1, Channels(),
                        std::clamp(m_chosenTraces, 1, Channels())));

  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(grid, 0, wxEXPAND | wxALL, 5);
  box->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"), 0,
           wxEXPAND | wxALL, 5);
  box->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  ApplyTraceCountRule(m_acquisitionMode);
  SetSizer(box);
  box->Fit(this);
  box->SetSizeHints(this);
  modes->SetFocus();
}

NewAcquisitionDialog::~NewAcquisitionDialog() = default;

void NewAcquisitionDialog::LoadConfig(wxConfigBase* config) {
  if (!config) return;
  using namespace SettingRanges;
  static_assert(kAcquistionMode.min == MEASURE_STANDARD && kAcquistionMode.max == MEASURE_COMMON_OFFSET &&
                kAcquistionMode.fallback == MEASURE_STANDARD);
  ConfigPathScope scope(*config, kGroup);
  // A mode no survey type has counts as Standard; a count the instrument cannot record gives
  // way to the geophone channels, as does no stored count (not the trigger board's channels
  // too). Either replacement is named for the operator.
  int mode = kAcquistionMode.fallback;
  SettingsValues::ReadIntOr(*config, kAcquistionMode.key, kAcquistionMode.min, kAcquistionMode.max,
                            kAcquistionMode.fallback, &mode);
  m_acquisitionMode = mode;
  m_chosenTraces = Geophones();
  const IntRange traces = kNoOfTraces.For(SystemConfig::GetInstance()->SettingsChannelLimit());
  SettingsValues::ReadIntInRange(*config, traces.key, traces.min, traces.max, &m_chosenTraces);
  m_noOfTraces = m_chosenTraces;
}

void NewAcquisitionDialog::SaveConfig(wxConfigBase* config) {
  if (!config) return;
  {
    ConfigPathScope scope(*config, kGroup);
    SettingsValues::WriteInt(*config, "AcquistionMode", m_acquisitionMode);
    SettingsValues::WriteInt(*config, "NoOfTraces", m_chosenTraces);
  }
  config->Flush();
}

void NewAcquisitionDialog::ApplyTraceCountRule(int mode) {
  auto* traces = dynamic_cast<wxSpinCtrl*>(FindWindow(ID_NEWACQ_TRACES));
  if (!traces) return;
  traces->SetRange(1, mode == MEASURE_ROLL_ALONG ? Geophones() : Channels());
  switch (mode) {
    case MEASURE_STANDARD:
      // The stored count, not what was typed before another mode was chosen.
      traces->SetValue(std::clamp(m_chosenTraces, 1, Channels()));
      traces->Enable();
      break;
    case MEASURE_ROLL_ALONG:
      // A roll-along's window is chosen afresh: no earlier survey's count is offered.
      traces->SetValue(Geophones());
      traces->Enable();
      break;
    case MEASURE_COMMON_OFFSET:
      traces->SetValue(1);
      traces->Disable();
      break;
    default:  // optimum offset: every geophone channel
      traces->SetValue(Geophones());
      traces->Disable();
      break;
  }
}

void NewAcquisitionDialog::OnModeChoice(wxCommandEvent& event) {
  if (event.GetId() != ID_NEWACQ_MODE) return;
  ApplyTraceCountRule(event.GetSelection());
}

bool NewAcquisitionDialog::TransferDataToWindow() { return true; }

bool NewAcquisitionDialog::TransferDataFromWindow() {
  int typedTraces = 0;
  if (!FieldCheck::SpinNumber(this, ID_NEWACQ_TRACES, _("Number of traces"), &typedTraces)) {
    return false;
  }
  const auto* modes = dynamic_cast<wxChoice*>(FindWindow(ID_NEWACQ_MODE));
  const auto* traces = dynamic_cast<wxSpinCtrl*>(FindWindow(ID_NEWACQ_TRACES));
  if (modes && modes->GetSelection() != wxNOT_FOUND) m_acquisitionMode = modes->GetSelection();
  if (m_cableLayout) m_cableLayout->MeasureMode = m_acquisitionMode;
  if (traces) m_noOfTraces = typedTraces;
  if (m_acquisitionMode == MEASURE_COMMON_OFFSET && m_viewOptions &&
      m_noOfTraces > m_viewOptions->NrOfTracesToDisplay) {
    m_noOfTraces = m_viewOptions->NrOfTracesToDisplay;
  }
  // A new acquisition records at least one trace.
  m_noOfTraces = std::max(1, m_noOfTraces);
  // Only a standard survey's count is remembered: the window of a roll-along, or the fixed
  // counts of optimum and common offset, would be offered to the next survey.
  if (m_acquisitionMode == MEASURE_STANDARD) m_chosenTraces = m_noOfTraces;
  if (m_acquisitionMode == MEASURE_ROLL_ALONG && m_cableLayout) {
    // The roll-along window; its step and direction stay.
    m_cableLayout->RollAlongFirst = 1;
    m_cableLayout->RollAlongLast = m_noOfTraces;
  }
  SaveConfig(wxConfigBase::Get(false));
  return true;
}
