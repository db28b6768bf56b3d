// Number fields checked at OK, and the spin control that keeps a refused text.
#include "gui/setup/FieldCheck.h"

#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <dlfcn.h>

#include <cmath>

#include "display/NumberText.h"

namespace {

// The spin button's own value, read from the toolkit without parsing its text again (the
// text is what is being judged). Null where the toolkit does not offer it.
using SpinValueFunction = double (*)(void*);
SpinValueFunction SpinValueOfToolkit() {
  static const auto function =
      reinterpret_cast<SpinValueFunction>(dlsym(RTLD_DEFAULT, "gtk_spin_button_get_value"));
  return function;
}

// A range end as the message shows it: whole numbers written out ("1000000000").
wxString RangeText(double value) {
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    return wxString::Format("%.0f", value);
  }
  return wxString::FromCDouble(value);
}

// The text as one whole number from `min` to `max`; `*value` is set only then.
bool WholeNumberIn(const wxString& text, long long min, long long max, long long* value) {
  long long number = 0;
  if (!ReadTypedInt(text, &number) || number < min || number > max) return false;
  *value = number;
  return true;
}

wxString FieldText(wxWindow* field) {
  if (auto* spin = dynamic_cast<wxSpinCtrl*>(field)) return spin->GetTextValue();
  if (auto* text = dynamic_cast<wxTextCtrl*>(field)) return text->GetValue();
  return wxString();
}

}  // namespace

TypedSpinCtrl::TypedSpinCtrl(wxWindow* parent, int id, const wxString& text, const wxSize& size,
                             int min, int max, int initial, const wxString& name)
    : wxSpinCtrl(parent, id, text, wxDefaultPosition, size, wxSP_ARROW_KEYS, min, max, initial,
                 name) {}

bool TypedSpinCtrl::HoldsNumber(long long* value) const {
  long long number = 0;
  if (!WholeNumberIn(GetTextValue(), GetMin(), GetMax(), &number)) return false;
  if (value) *value = number;
  return true;
}

wxSpinCtrlGTKBase::GTKInputResult TypedSpinCtrl::GTKInput(double* value) const {
  long long number = 0;
  if (HoldsNumber(&number)) {
    m_keeping = false;
    *value = static_cast<double>(number);
    return GTKInput_Converted;
  }
  const SpinValueFunction current = SpinValueOfToolkit();
  if (!current || !m_widget) return wxSpinCtrl::GTKInput(value);
  // The value stays; the text stays too, for OK to name.
  *value = current(m_widget);
  m_keptText = GetTextValue();
  m_keeping = true;
  return GTKInput_Converted;
}

bool TypedSpinCtrl::GTKOutput(wxString* text) const {
  const bool keep = m_keeping && m_keptText == GetTextValue();
  m_keeping = false;
  if (keep) {
    *text = m_keptText;
    return true;
  }
  return wxSpinCtrl::GTKOutput(text);
}

namespace FieldCheck {

void Refuse(wxWindow* field, const wxString& text) {
  auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(field));
  const wxString title = top ? top->GetTitle() : wxString();
  wxMessageDialog box(top, text, wxString::Format(_("%s: entry refused"), title),
                      wxOK | wxICON_ERROR);
  box.ShowModal();
  field->SetFocus();
  if (auto* entry = dynamic_cast<wxTextCtrl*>(field)) entry->SelectAll();
  if (auto* spin = dynamic_cast<wxSpinCtrl*>(field)) spin->SetSelection(-1, -1);
}

bool WholeNumber(wxWindow* dialog, int id, const wxString& name, long long min, long long max,
                 long long* value) {
  wxWindow* field = dialog->FindWindow(id);
  if (!field || !field->IsEnabled() || !field->IsShown()) return true;
  if (WholeNumberIn(FieldText(field), min, max, value)) return true;
  Refuse(field, wxString::Format(_("%s: enter a whole number from %lld to %lld."), name, min,
                                 max));
  return false;
}

bool SpinNumber(wxWindow* dialog, int id, const wxString& name, int* value) {
  auto* spin = dynamic_cast<wxSpinCtrl*>(dialog->FindWindow(id));
  if (!spin) return true;
  if (!spin->IsEnabled() || !spin->IsShown()) {
    *value = spin->GetValue();
    return true;
  }
  long long number = *value;
  if (!WholeNumber(dialog, id, name, spin->GetMin(), spin->GetMax(), &number)) return false;
  *value = static_cast<int>(number);
  return true;
}

bool RealNumber(wxWindow* dialog, int id, const wxString& name, double min, double max,
                double* value) {
  wxWindow* field = dialog->FindWindow(id);
  if (!field || !field->IsEnabled() || !field->IsShown()) return true;
  double number = 0;
  if (ReadTypedDouble(FieldText(field), &number) && number >= min && number <= max) {
    *value = number;
    return true;
  }
  Refuse(field, wxString::Format(_("%s: enter a number from %s to %s."), name,
                                 RangeText(min), RangeText(max)));
  return false;
}

}  // namespace FieldCheck
