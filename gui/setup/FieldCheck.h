// The number fields' check when a dialog's OK is pressed: a field whose text is empty, not one
// number or outside its range is named in a message, gets the focus, and the dialog stays open
// with the record as it was. ',' is read as the decimal separator.
#pragma once

#include <wx/spinctrl.h>
#include <wx/string.h>

class wxWindow;

// A spin control that keeps what the operator typed. The toolkit's numeric entry would drop
// every character that is not a digit or a leading sign as it is typed ("2,5" became "25", "1-2"
// became "12"); here the entry takes any text, and a text that is not one number of the range is
// left as it stands when the field loses the focus (the value before it stays), instead of being
// clamped or emptied to the range's end, so that OK can refuse it by name. A field that takes
// decimals reads ',' or '.' as the decimal point and shows its value in the shortest form.
class TypedSpinCtrl : public wxSpinCtrl {
 public:
  enum class Kind { Whole, Decimal };

  TypedSpinCtrl(wxWindow* parent, int id, const wxString& text, const wxSize& size, int min,
                int max, int initial, const wxString& name = "wxSpinCtrl",
                Kind kind = Kind::Whole);

  // True when the text is one number of the field's kind within the range.
  bool HoldsNumber(long long* value = nullptr) const;
  bool HoldsReal(double* value) const;
  bool TakesDecimals() const { return m_kind == Kind::Decimal; }

  // The value with its decimals (GetValue drops them), and setting one.
  double GetNumber() const;
  void SetNumber(double value);

  GTKInputResult GTKInput(double* value) const override;
  bool GTKOutput(wxString* text) const override;

 private:
  Kind m_kind;
  // The text refused by the last reading, kept once through the toolkit's rewriting of it.
  mutable wxString m_keptText;
  mutable bool m_keeping = false;
};

namespace FieldCheck {

// The whole number of text field or spin control `id` below `dialog`. Disabled, hidden or
// missing fields pass with `*value` untouched. Otherwise, when the text is not one whole number from
// `min` to `max`, the operator is told in a message that names `name` and the range, the field
// gets the focus, and false comes back. For a spin control `min` and `max` are its own range.
bool WholeNumber(wxWindow* dialog, int id, const wxString& name, long long min, long long max,
                 long long* value);
// Likewise for a spin control with its own range.
bool SpinNumber(wxWindow* dialog, int id, const wxString& name, int* value);
// Likewise for a spin control that takes decimals, with its own range.
bool SpinReal(wxWindow* dialog, int id, const wxString& name, double* value);
// A real number from `min` to `max`, ',' or '.' as the decimal separator.
bool RealNumber(wxWindow* dialog, int id, const wxString& name, double min, double max,
                double* value);

// Whether the text of field `id` (a text entry or combo box) can be stored in the program's
// 8-bit files. Disabled, hidden or missing fields pass. Otherwise a text holding characters the
// files have no byte for is refused in a message naming `name` and those characters (each once),
// the field gets the focus, and false comes back.
bool StorableText(wxWindow* dialog, int id, const wxString& name);

// The message box of a refused field and the focus into it. The box is titled after the
// field's dialog ("<title>: entry refused").
void Refuse(wxWindow* field, const wxString& text);
// Refuse with the message of a real number field named `name` that takes `min` to `max`.
void RefuseRealNumber(wxWindow* field, const wxString& name, double min, double max);

}  // namespace FieldCheck
