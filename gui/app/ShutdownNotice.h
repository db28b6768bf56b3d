// The low-battery countdown ("Shutdown in 12 s") where the operator sees it whatever is open: a
// small borderless window over the status bar's state field, kept above every other window of the
// program (dialogs and boxes included, which may cover the status bar on a small screen). It takes
// no keys and no clicks: a click on it reaches the window below.
#pragma once

#include <wx/colour.h>
#include <wx/frame.h>
#include <wx/string.h>

class ShutdownNotice : public wxFrame {
 public:
  // The window's title (no window manager shows it; tests find the window by it).
  static const char* const kTitle;

  // Made hidden; `owner` is the main window, which deletes it with itself.
  explicit ShutdownNotice(wxWindow* owner);

  // Shows `text` on `background` over `area` (screen coordinates) above every window.
  void ShowOver(const wxRect& area, const wxString& text, const wxColour& background);
  // Hides the notice (the countdown was called off or the program ends).
  void Withdraw();

  const wxString& Text() const { return text_; }
  const wxColour& Background() const { return background_; }

 private:
  void OnPaint(wxPaintEvent& event);
  // The window takes no clicks (once it has its X window).
  void LetClicksThrough();

  wxString text_;
  wxColour background_;
};
