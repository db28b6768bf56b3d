// Number fields checked at OK, and the spin control that keeps a refused text.
#include "gui/setup/FieldCheck.h"

#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <charconv>
#include <cmath>

#include "display/NumberText.h"
#include "records/TextCodec.h"

namespace {

// A range end as the message shows it: whole numbers written out ("1000000000").
wxString RangeText(double value) {
  // Below 1e15 a double holds whole numbers exactly, so all digits written are right. Without this
  // branch 1000000000 would appear as "1e+09"; 2.5 takes the other path.
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    return wxString::Format("%.0f", value);
  }
  return wxString::FromCDouble(value);
}

// The text as one whole number from `min` to `max`; `*value` is set only then.
bool WholeNumberIn(const wxString& text, long long min, long long max, long long* value) {
  long long number = 0;
  // The limits are compared only after a successful reading, and both ends belong to the range.
  if (!ReadTypedInt(text, &number) || number < min || number > max) return false;
  *value = number;
  return true;
}

// Takes the raw text of a spin control, not its value, since the value may still be the one from
// before a refused entry. A control that is neither kind yields an empty text.
wxString FieldText(wxWindow* field) {
  if (auto* spin = dynamic_cast<wxSpinCtrl*>(field)) return spin->GetTextValue();
  if (auto* text = dynamic_cast<wxTextEntry*>(field)) return text->GetValue();
  return wxString();
}

}  // namespace

// While the base constructor runs, virtual calls still reach the base class, so the overrides
// never see m_kind before it is set.
TypedSpinCtrl::TypedSpinCtrl(wxWindow* parent, int id, const wxString& text, const wxSize& size,
                             int min, int max, int initial, const wxString& name, Kind kind)
    : wxSpinCtrl(parent, id, text, wxDefaultPosition, size, wxSP_ARROW_KEYS, min, max, initial,
                 name),
      m_kind(kind) {
  // Any character is taken as typed; the reading below judges the whole text.
  if (m_widget) gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(m_widget), FALSE);
}

// Judges the text now in the entry, not the committed value. `value` may be null when only the
// answer matters.
bool TypedSpinCtrl::HoldsNumber(long long* value) const {
  long long number = 0;
  if (!WholeNumberIn(GetTextValue(), GetMin(), GetMax(), &number)) return false;
  if (value) *value = number;
  return true;
}

// Unlike HoldsNumber, needs a valid `value`, which is written only on success.
bool TypedSpinCtrl::HoldsReal(double* value) const {
  double number = 0;
  if (!ReadTypedDouble(GetTextValue(), &number) || number < GetMin() || number > GetMax()) {
    return false;
  }
  *value = number;
  return true;
}

double TypedSpinCtrl::GetNumber() const { return DoGetValue(); }

void TypedSpinCtrl::SetNumber(double value) { DoSetValue(value); }

// Turns the entry's text into a value. A refused text is reported as converted too, but with the
// old value: if the field holds 10 and "1-2" is typed, the value stays 10, and GTKOutput then
// writes "1-2" back instead of "10".
wxSpinCtrlGTKBase::GTKInputResult TypedSpinCtrl::GTKInput(double* value) const {
  if (m_kind == Kind::Decimal) {
    if (HoldsReal(value)) {
      // A good text ends any keeping left from an earlier refusal.
      m_keeping = false;
      return GTKInput_Converted;
    }
  } else {
    long long number = 0;
    if (HoldsNumber(&number)) {
      m_keeping = false;
      *value = static_cast<double>(number);
      return GTKInput_Converted;
    }
  }
  // Without a widget there is no current value to fall back on.
  if (!m_widget) return wxSpinCtrl::GTKInput(value);
  // The value stays; the text stays too, for OK to name.
  *value = gtk_spin_button_get_value(GTK_SPIN_BUTTON(m_widget));
  m_keptText = GetTextValue();
  m_keeping = true;
  return GTKInput_Converted;
}

bool TypedSpinCtrl::GTKOutput(wxString* text) const {
  // The text is kept only if it is still the refused one; after any change the value is shown.
  const bool keep = m_keeping && m_keptText == GetTextValue();
  // Cleared at once, so a refused text survives one rewriting and a value set later is displayed.
  m_keeping = false;
  if (keep) {
    *text = m_keptText;
    return true;
  }
  if (m_kind == Kind::Decimal && m_widget) {
    // The shortest text that reads back as the value: "2.5", "-100".
    char buffer[32];
    const double value = gtk_spin_button_get_value(GTK_SPIN_BUTTON(m_widget));
    // to_chars ignores the locale and writes no terminating null, hence the length taken from
    // result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    *text = wxString::FromAscii(buffer, result.ptr - buffer);
    return true;
  }
  return wxSpinCtrl::GTKOutput(text);
}

namespace FieldCheck {

void Refuse(wxWindow* field, const wxString& text) {
  auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(field));
  const wxString title = top ? top->GetTitle() : wxString();
  wxMessageDialog box(top, text,
                      title.empty() ? _("Entry refused")
                                    : wxString::Format(_("%s: entry refused"), title),
                      wxOK | wxICON_ERROR);
  box.ShowModal();
  // Comes after the message box has closed, as the box takes the focus while it is open. Selecting
  // the text lets the next keystroke replace it.
  field->SetFocus();
  if (auto* entry = dynamic_cast<wxTextEntry*>(field)) entry->SelectAll();
  if (auto* spin = dynamic_cast<wxSpinCtrl*>(field)) spin->SetSelection(-1, -1);
}

bool WholeNumber(wxWindow* dialog, int id, const wxString& name, long long min, long long max,
                 long long* value) {
  wxWindow* field = dialog->FindWindow(id);
  // The operator could not correct such a field, so it must not block OK.
  if (!field || !field->IsEnabled() || !field->IsShown()) return true;
  if (WholeNumberIn(FieldText(field), min, max, value)) return true;
  Refuse(field, wxString::Format(_("%s: enter a whole number from %lld to %lld."), name, min,
                                 max));
  return false;
}

// A disabled or hidden spin control hands back its current value here, whereas WholeNumber leaves
// `*value` alone. Only a missing one leaves it untouched.
bool SpinNumber(wxWindow* dialog, int id, const wxString& name, int* value) {
  auto* spin = dynamic_cast<wxSpinCtrl*>(dialog->FindWindow(id));
  if (!spin) return true;
  if (!spin->IsEnabled() || !spin->IsShown()) {
    *value = spin->GetValue();
    return true;
  }
  // The range ends are ints, so an accepted number fits when it is cast back.
  long long number = *value;
  if (!WholeNumber(dialog, id, name, spin->GetMin(), spin->GetMax(), &number)) return false;
  *value = static_cast<int>(number);
  return true;
}

// A control that is not a TypedSpinCtrl counts as missing and passes.
bool SpinReal(wxWindow* dialog, int id, const wxString& name, double* value) {
  auto* spin = dynamic_cast<TypedSpinCtrl*>(dialog->FindWindow(id));
  if (!spin) return true;
  if (!spin->IsEnabled() || !spin->IsShown()) {
    *value = spin->GetNumber();
    return true;
  }
  return RealNumber(dialog, id, name, spin->GetMin(), spin->GetMax(), value);
}

bool RealNumber(wxWindow* dialog, int id, const wxString& name, double min, double max,
                double* value) {
  wxWindow* field = dialog->FindWindow(id);
  if (!field || !field->IsEnabled() || !field->IsShown()) return true;
  double number = 0;
  // Written so that a NaN fails the comparisons and is refused.
  if (ReadTypedDouble(FieldText(field), &number) && number >= min && number <= max) {
    *value = number;
    return true;
  }
  RefuseRealNumber(field, name, min, max);
  return false;
}

void RefuseRealNumber(wxWindow* field, const wxString& name, double min, double max) {
  Refuse(field, wxString::Format(_("%s: enter a number from %s to %s."), name, RangeText(min),
                                 RangeText(max)));
}

bool StorableText(wxWindow* dialog, int id, const wxString& name) {
  wxWindow* field = dialog->FindWindow(id);
  if (!field || !field->IsEnabled() || !field->IsShown()) return true;
  // Holds just the characters that have no byte in the files; empty means the text can be stored.
  const wxString outside = TextCodec::Unencodable(FieldText(field));
  if (outside.empty()) return true;
  wxString quoted;
  for (wxString::const_iterator it = outside.begin(); it != outside.end(); ++it) {
    // The comma goes before each character but the first, so two of them read "x", "y".
    if (!quoted.empty()) quoted += ", ";
    quoted += "\"" + wxString(*it) + "\"";
  }
  Refuse(field, wxString::Format(_("%s: %s cannot be stored in the record and settings files.\n"
                                   "Type the text with other characters."),
                                 name, quoted));
  return false;
}

}  // namespace FieldCheck
