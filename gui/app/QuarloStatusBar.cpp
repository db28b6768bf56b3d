// The main window's eight-field status bar.
#include "gui/app/QuarloStatusBar.h"

#include "display/NamedColours.h"
#include "gui/app/WindowColours.h"

// Lays one static text over each field of the toolkit's status bar and sends every change of text
// or colour to that control. Public writes to field 2 are diverted into beneath_ while the
// countdown shows; ShowCountdown and EndCountdown go around that by calling WriteColours and
// WriteText directly. A changed text also runs through PlaceField, which fits the control to its
// field or hides it.
wxBEGIN_EVENT_TABLE(QuarloStatusBar, wxStatusBar)
  EVT_SIZE(QuarloStatusBar::OnSize)
wxEND_EVENT_TABLE()

namespace {

constexpr int kStateField = 2;

// GTK's default font overflows the 70 and 40 pixel fields; the fields use a smaller one.
wxFont FieldFont(const wxFont& base) {
  wxFont font = base;
  font.SetPointSize(7);
  return font;
}

}  // namespace

QuarloStatusBar::QuarloStatusBar(wxWindow* parent)
    : wxStatusBar(parent, wxID_ANY, wxSTB_SIZEGRIP, "statusBar") {
  int styles[kFieldCount];
  for (int& style : styles) style = wxSB_NORMAL;
  // The fields have to exist before the loop below, since PlaceField asks the bar for each field's
  // rectangle.
  SetFieldsCount(kFieldCount, kFieldWidths);
  SetStatusStyles(kFieldCount, styles);

  const wxFont font = FieldFont(GetFont());
  for (int field = 0; field < kFieldCount; ++field) {
    const bool centred = field == 2 || field == 6 || field == 7;
    fieldTexts[field] = new wxStaticText(
        this, field, wxEmptyString, wxDefaultPosition, wxDefaultSize,
        (centred ? wxALIGN_CENTRE_HORIZONTAL : wxALIGN_LEFT) | wxST_NO_AUTORESIZE, "staticText");
    fieldTexts[field]->SetFont(font);
    SetFieldColours(ToWx(NamedColours::kLightGrey), ToWx(NamedColours::kBlack), field);
    PlaceField(field, false);
  }
}

QuarloStatusBar::~QuarloStatusBar() {
  // Deleting a child window takes it off its parent's list, so the base class does not delete
  // these controls a second time.
  for (wxStaticText*& text : fieldTexts) {
    delete text;
    text = nullptr;
  }
}

void QuarloStatusBar::SetFieldColours(const wxColour& background, const wxColour& text, int field) {
  if (field < 0 || field >= kFieldCount) return;
  if (countdown_ && field == kStateField) {
    beneath_.background = background;
    beneath_.foreground = text;
    return;
  }
  WriteColours(background, text, field);
}

void QuarloStatusBar::SetStatusText(const wxString& text, int field) {
  if (field < 0 || field >= kFieldCount) return;
  if (countdown_ && field == kStateField) {
    beneath_.text = text;
    return;
  }
  WriteText(text, field);
}

void QuarloStatusBar::ShowCountdown(const wxString& text, const wxColour& background) {
  wxStaticText* control = fieldTexts[kStateField];
  // Only the first call of a countdown saves the field. On the next tick the control already holds
  // the countdown's text, and saving again would lose the acquisition state.
  if (!countdown_) {
    beneath_ = {control->GetLabelText(), control->GetBackgroundColour(),
                control->GetForegroundColour()};
    countdown_ = true;
  }
  WriteColours(background, ToWx(NamedColours::kBlack), kStateField);
  WriteText(text, kStateField);
  control->Refresh();
}

void QuarloStatusBar::EndCountdown() {
  if (!countdown_) return;
  countdown_ = false;
  WriteColours(beneath_.background, beneath_.foreground, kStateField);
  // If the state beneath was empty, this hides the control again.
  WriteText(beneath_.text, kStateField);
  fieldTexts[kStateField]->Refresh();
}

void QuarloStatusBar::WriteColours(const wxColour& background, const wxColour& text, int field) {
  fieldTexts[field]->SetBackgroundColour(background);
  fieldTexts[field]->SetForegroundColour(text);
}

void QuarloStatusBar::WriteText(const wxString& text, int field) {
  wxStaticText* control = fieldTexts[field];
  // An unchanged text ends here, without a new placement or repaint.
  if (control->GetLabelText() == text) return;
  // SetLabelText shows an ampersand as it is, where SetLabel would take it for a mnemonic;
  // GetLabelText above is its counterpart.
  control->SetLabelText(text);
  PlaceField(field, true);
  control->Refresh();
  // Repaints at once, so a new text is seen even while a long operation keeps the event loop
  // waiting.
  if (GetParent()) GetParent()->Update();
}

wxString QuarloStatusBar::GetFieldText(int field) const {
  if (field < 0 || field >= kFieldCount) return wxString();
  return fieldTexts[field]->GetLabelText();
}

void QuarloStatusBar::PlaceField(int field, bool hideWhenEmpty) {
  wxStaticText* control = fieldTexts[field];
  // The bar shows again where the control stood.
  RefreshRect(control->GetRect());
  if (hideWhenEmpty && field == kStateField && control->GetLabelText().empty()) {
    // GTK keeps painting a control of no size; hidden, it is gone from the field too.
    control->SetSize(0, 0, 0, 0);
    control->Hide();
    return;
  }
  wxRect rect;
  if (!GetFieldRect(field, rect)) return;
  // Takes 2 pixels off each side: a field of 220 by 20 gets a control of 216 by 16.
  rect.Deflate(2);
  control->SetSize(rect);
  control->Show();
}

void QuarloStatusBar::OnSize(wxSizeEvent& event) {
  for (int field = 0; field < kFieldCount; ++field) PlaceField(field, false);
  // Passes the event on, so that the toolkit's bar handles its new size too.
  event.Skip();
}
