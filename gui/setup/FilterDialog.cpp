// The FIR filter dialog.
#include "gui/setup/FilterDialog.h"

#include <wx/config.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "display/QuarloIds.h"
#include "gui/setup/FieldCheck.h"
#include "records/FirFilter.h"

namespace {

constexpr int kMaxFrequency = 50000;
constexpr int kMaxLength = 1023;
constexpr int kTypes = 4;
constexpr int kBlackman = 1;  // the window box's second choice

template <typename T>
T* Find(const wxWindow* dialog, int id) {
  return dynamic_cast<T*>(dialog->FindWindow(id));
}

}  // namespace

wxBEGIN_EVENT_TABLE(FilterDialog, wxDialog)
  EVT_UPDATE_UI(ID_FIR_TYPE, FilterDialog::OnUpdateUI)
wxEND_EVENT_TABLE()

FilterDialog::FilterDialog(wxWindow* parent, FirFilter* filter, int option, double sampleRate)
    : wxDialog(parent, wxID_ANY, _("FIR filter"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog"),
      m_filter(filter),
      m_option(option),
      m_sampleRate(sampleRate),
      m_message(nullptr),
      m_topSizer(nullptr),
      m_rows(nullptr) {
  // The operator's last filter; without a configuration the caller's values stay.
  if (wxConfigBase* config = wxConfigBase::Get(false)) m_filter->Load(config);
  // A filter too short for the record's rate opens at the least length the rate accepts, so the
  // filter shown can run as it stands (the 100 Hz low pass needs 301 taps at 100 us, 1501 at
  // 20 us); the length field reaches as far as the length it opens with.
  if (m_sampleRate > 0.0) {
    const int least = m_filter->LeastLength(m_sampleRate);
    if (least > m_filter->Length && least <= FirFilter::MaxLength) m_filter->Length = least;
  }
  const int longest = std::max(kMaxLength, std::min(m_filter->Length, FirFilter::MaxLength));

  const wxString types[] = {_("Low pass"), _("High pass"), _("Band pass"), _("Band reject")};
  const wxString windows[] = {_("Hanning"), _("Blackman")};
  auto* boxes = new wxFlexGridSizer(2, 0, 0);
  boxes->Add(new wxRadioBox(this, ID_FIR_TYPE, _("Filter type"), wxDefaultPosition, wxDefaultSize, kTypes, types,
                            1, wxRA_SPECIFY_COLS),
             0, wxALL, 1);
  boxes->Add(new wxRadioBox(this, ID_FIR_WINDOW, _(" Windowing Function "), wxDefaultPosition, wxDefaultSize, 2,
                            windows, 1, wxRA_SPECIFY_COLS),
             0, wxALL, 1);

  m_rows = new wxFlexGridSizer(2, 0, 0);
  const auto row = [this](const wxString& label, int id, int min, int max, int initial) {
    m_rows->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER | wxALL, 1);
    auto* spin = new TypedSpinCtrl(this, id, wxEmptyString, wxDefaultSize, min, max, initial);
    // 100 pixels, or what GTK's spin control needs for its number and its two buttons.
    spin->SetMinSize(wxSize(std::max(100, spin->GetBestSize().GetWidth()), -1));
    m_rows->Add(spin, 0, wxALIGN_CENTER | wxALL, 1);
  };
  row(_("Lowpass cut-off freq. [Hz]: "), ID_FIR_LOWPASS, 1, kMaxFrequency, 100);
  row(_("Highpass cut-off freq. [Hz]: "), ID_FIR_HIGHPASS, 1, kMaxFrequency, 100);
  row(_("Low freq. [Hz]: "), ID_FIR_BAND_LOW, 1, kMaxFrequency, 10);
  row(_("High freq. [Hz]: "), ID_FIR_BAND_HIGH, 1, kMaxFrequency, 100);
  row(_("Filter length: "), ID_FIR_LENGTH, 1, longest, 101);

  m_topSizer = new wxBoxSizer(wxVERTICAL);
  m_topSizer->Add(boxes, 0, wxALL, 1);
  m_topSizer->Add(m_rows, 0, wxALL, 1);
  // Why an OK was refused; empty until then.
  m_message = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               "refusal");
  m_message->SetForegroundColour(*wxRED);
  m_topSizer->Add(m_message, 0, wxEXPAND | wxALL, 5);
  m_topSizer->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
                  wxEXPAND | wxALL, 5);
  m_topSizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER | wxALL, 1);
  // Sized with every row shown: switching the type later never resizes the dialog.
  SetSizer(m_topSizer);
  m_topSizer->Fit(this);
  m_topSizer->SetSizeHints(this);
}

FilterDialog::~FilterDialog() = default;

bool FilterDialog::TransferDataToWindow() {
  if (auto* type = Find<wxRadioBox>(this, ID_FIR_TYPE)) {
    // A type from a settings file outside the list shows as low pass.
    const bool known = m_filter->FilterType >= 0 && m_filter->FilterType < kTypes;
    type->SetSelection(known ? m_filter->FilterType : FirFilter::LOW_PASS);
  }
  if (auto* window = Find<wxRadioBox>(this, ID_FIR_WINDOW)) {
    window->SetSelection(m_filter->WindowFunc != FirFilter::WINDOW_HANNING ? kBlackman : 0);
  }
  const std::pair<int, int> values[] = {{ID_FIR_LOWPASS, m_filter->LP_Freq},
                                        {ID_FIR_HIGHPASS, m_filter->HP_Freq},
                                        {ID_FIR_BAND_LOW, m_filter->BP_LowFreq},
                                        {ID_FIR_BAND_HIGH, m_filter->BP_HighFreq},
                                        {ID_FIR_LENGTH, m_filter->Length}};
  for (const auto& [id, value] : values) {
    if (auto* spin = Find<wxSpinCtrl>(this, id)) spin->SetValue(value);
  }
  return true;
}

bool FilterDialog::TransferDataFromWindow() {
  // The rows shown are checked first; a refused one leaves the filter as it was.
  struct Field {
    int id;
    wxString name;
    int* value;
  };
  const Field fields[] = {{ID_FIR_LOWPASS, _("Lowpass cut-off freq. [Hz]"), &m_filter->LP_Freq},
                          {ID_FIR_HIGHPASS, _("Highpass cut-off freq. [Hz]"), &m_filter->HP_Freq},
                          {ID_FIR_BAND_LOW, _("Low freq. [Hz]"), &m_filter->BP_LowFreq},
                          {ID_FIR_BAND_HIGH, _("High freq. [Hz]"), &m_filter->BP_HighFreq},
                          {ID_FIR_LENGTH, _("Filter length"), &m_filter->Length}};
  int checked[std::size(fields)] = {};
  for (size_t i = 0; i < std::size(fields); ++i) {
    if (!FieldCheck::SpinNumber(this, fields[i].id, fields[i].name, &checked[i])) return false;
  }
  if (const auto* type = Find<wxRadioBox>(this, ID_FIR_TYPE)) m_filter->FilterType = type->GetSelection();
  if (const auto* window = Find<wxRadioBox>(this, ID_FIR_WINDOW)) {
    m_filter->WindowFunc = window->GetSelection() == kBlackman ? FirFilter::WINDOW_BLACKMAN : FirFilter::WINDOW_HANNING;
  }
  for (size_t i = 0; i < std::size(fields); ++i) {
    if (Find<wxSpinCtrl>(this, fields[i].id)) *fields[i].value = checked[i];
  }
  // The filter has a middle tap: an even length grows by one (1022 to 1023, the longest).
  if (m_filter->Length % 2 == 0) ++m_filter->Length;
  // Checked whatever the type, also while the band rows are hidden.
  if (m_filter->BP_LowFreq > m_filter->BP_HighFreq) {
    std::swap(m_filter->BP_LowFreq, m_filter->BP_HighFreq);
    TransferDataToWindow();
    return false;
  }
  const wxString refusal = m_sampleRate > 0.0 ? m_filter->Refusal(m_sampleRate) : wxString();
  if (m_message && m_refusal != refusal) {
    m_refusal = refusal;
    m_message->SetLabel(refusal);
    // The reason wraps at the width of the boxes above it; the dialog grows when it needs
    // more room than it has, and never shrinks.
    m_message->Wrap(std::max(m_rows->GetSize().GetWidth(), 200));
    m_message->SetMinSize(m_message->GetBestSize());
    const wxSize need = m_topSizer->GetMinSize();
    const wxSize have = GetClientSize();
    SetClientSize(std::max(need.x, have.x), std::max(need.y, have.y));
    m_topSizer->Layout();
  }
  return refusal.empty();
}

wxString FilterDialog::GetRefusal() const { return m_refusal; }

int FilterDialog::ShowModal() {
  const int result = wxDialog::ShowModal();
  if (result == wxID_OK) m_filter->Save(wxConfigBase::Get(false));
  return result;
}

void FilterDialog::OnUpdateUI(wxUpdateUIEvent&) {
  const auto* type = Find<wxRadioBox>(this, ID_FIR_TYPE);
  if (!type || !m_rows) return;
  const int selection = type->GetSelection();
  // Items 0-7: the labels and spin controls of the low-pass, high-pass and two band rows.
  const bool shown[] = {selection == FirFilter::LOW_PASS, selection == FirFilter::HIGH_PASS,
                        selection != FirFilter::LOW_PASS && selection != FirFilter::HIGH_PASS,
                        selection != FirFilter::LOW_PASS && selection != FirFilter::HIGH_PASS};
  bool changed = false;
  for (size_t row = 0; row < 4; ++row) {
    for (size_t item = 2 * row; item < 2 * row + 2; ++item) {
      if (m_rows->IsShown(item) != shown[row]) {
        m_rows->Show(item, shown[row]);
        changed = true;
      }
    }
  }
  if (changed) m_topSizer->Layout();
}
