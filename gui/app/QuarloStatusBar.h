// The main window's status bar: eight fields, each with its own text and its own background and
// text colour, shown by a static text inside the field (the toolkit's bar draws every field in one
// colour). Field 0 record numbers, 1 survey mode, 2 acquisition state or shutdown countdown,
// 3 and 4 batteries, 5 reference channel, 6 warning letters, 7 GPS.
#pragma once

#include <wx/wx.h>

#include <wx/colour.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

class QuarloStatusBar : public wxStatusBar {
 public:
  static constexpr int kFieldCount = 8;
  // Field widths in pixels; -1 takes what is left.
  static constexpr int kFieldWidths[kFieldCount] = {-1, 90, 220, 70, 70, 70, 40, 100};

  explicit QuarloStatusBar(wxWindow* parent);
  ~QuarloStatusBar() override;

  // Background, then text colour of one field; no repaint. Fields outside 0..7 are ignored.
  void SetFieldColours(const wxColour& background, const wxColour& text, int field);
  // Writes a field's text; the same text again changes nothing. An empty text hides field 2's
  // control, so the bare bar shows there. Fields outside 0..7 are ignored.
  void SetStatusText(const wxString& text, int field = 0);
  wxString GetFieldText(int field) const;

  // The low-battery countdown takes field 2 over the acquisition state (black on `background`).
  // While it shows, what is written into field 2 is kept beneath it; EndCountdown shows that
  // again, text and colours.
  void ShowCountdown(const wxString& text, const wxColour& background);
  void EndCountdown();
  bool CountdownShown() const { return countdown_; }

  wxStaticText* fieldTexts[kFieldCount] = {};

 private:
  // What field 2 holds beneath the countdown.
  struct Beneath {
    wxString text;
    wxColour background;
    wxColour foreground;
  };

  void WriteColours(const wxColour& background, const wxColour& text, int field);
  void WriteText(const wxString& text, int field);
  // Puts a field's control 2 pixels inside the field (field 2 with an empty text: 0 by 0).
  void PlaceField(int field, bool hideWhenEmpty);
  void OnSize(wxSizeEvent& event);

  bool countdown_ = false;
  Beneath beneath_;

  wxDECLARE_EVENT_TABLE();
};
