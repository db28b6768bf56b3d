// The program's OK boxes: the toolkit's box, or a scrolled one for texts taller than the screen.
#include "gui/app/MessageBoxes.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include <algorithm>

#include <gtk/gtk.h>

namespace {

// The toolkit's box wraps its text at about this many characters.
constexpr int kWrapColumns = 60;
// What the toolkit's box needs besides its text lines: margins and the button row (about 70
// pixels), with room to spare.
constexpr int kBoxChrome = 120;
// Room the long box leaves around itself on the screen.
constexpr int kScreenMargin = 20;

wxRect ScreenArea(wxWindow* window) {
  const int index = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
  return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

int LineHeight(wxWindow* window) {
  const wxFont font = window ? window->GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  int height = 0;
  if (window) {
    window->GetTextExtent("Xg", nullptr, &height, nullptr, nullptr, &font);
  }
  // Without a window: the font's own height in pixels, with the line's spacing.
  return height > 0 ? height : std::max(12, font.GetPixelSize().y + 4);
}

// The text's lines once wrapped at kWrapColumns characters.
int WrappedLines(const wxString& text) {
  int lines = 0;
  for (const wxString& line : wxSplit(text, '\n', '\0')) {
    lines += std::max<int>(1, (static_cast<int>(line.length()) + kWrapColumns - 1) / kWrapColumns);
  }
  return std::max(lines, 1);
}

wxArtID ArtOf(long icon) {
  if (icon & wxICON_ERROR) return wxART_ERROR;
  if (icon & wxICON_WARNING) return wxART_WARNING;
  return wxART_INFORMATION;
}

}  // namespace

bool MessageTooTallForScreen(wxWindow* window, const wxString& text) {
  const wxRect screen = ScreenArea(window);
  // The box spaces its lines a little wider than the windows' labels.
  const int textHeight = WrappedLines(text) * LineHeight(window) * 11 / 10;
  return textHeight + kBoxChrome > screen.height;
}

LongMessageBox::LongMessageBox(wxWindow* parent, const wxString& text, const wxString& caption,
                               long icon)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "longMessageBox"),
      text_(text) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(ArtOf(icon), wxART_MESSAGE_BOX)),
           0, wxALIGN_TOP | wxALL, 10);
  field_ = new wxTextCtrl(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP, wxDefaultValidator,
                          "message");
  row->Add(field_, 1, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 10);
  // A scroll bar that shows, not one that appears only under the pointer: the operator sees at
  // once that there is more.
  if (auto* widget = static_cast<GtkWidget*>(field_->GetHandle()); widget && GTK_IS_SCROLLED_WINDOW(widget)) {
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
  }
  top->Add(row, 1, wxEXPAND);
  auto* buttons = new wxStdDialogButtonSizer;
  auto* ok = new wxButton(this, wxID_OK);
  buttons->AddButton(ok);
  buttons->Realize();
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizer(top);

  // As wide as its longest line needs, as high as its lines need, within the screen.
  const wxRect screen = ScreenArea(parent);
  int longest = 0;
  for (const wxString& line : wxSplit(text, '\n', '\0')) {
    longest = std::max(longest, field_->GetTextExtent(line).x);
  }
  const int lines = static_cast<int>(wxSplit(text, '\n', '\0').size());
  const int lineHeight = field_->GetCharHeight() + 2;
  const wxSize chrome = top->CalcMin() - field_->GetBestSize();
  const int fieldWidth = std::clamp(longest + 40, 300, screen.width - 2 * kScreenMargin - chrome.x);
  const int fieldHeight =
      std::clamp(lines * lineHeight + 12, 3 * lineHeight, screen.height - 2 * kScreenMargin - chrome.y);
  field_->SetInitialSize(wxSize(fieldWidth, fieldHeight));
  top->SetSizeHints(this);
  SetSize(wxSize(std::min(GetSize().x, screen.width - 2 * kScreenMargin),
                 std::min(GetSize().y, screen.height - 2 * kScreenMargin)));
  CentreOnScreen();

  SetAffirmativeId(wxID_OK);
  SetEscapeId(wxID_OK);
  ok->SetDefault();
  ok->SetFocus();
  // As the toolkit's box selects its text when the focus reaches it.
  field_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    CallAfter([this] { field_->SelectAll(); });
  });
  Bind(wxEVT_CHAR_HOOK, &LongMessageBox::OnCharHook, this);
}

void LongMessageBox::OnCharHook(wxKeyEvent& event) {
  if (FindFocus() != field_ && !event.HasAnyModifiers()) {
    switch (event.GetKeyCode()) {
      case WXK_UP: field_->ScrollLines(-1); return;
      case WXK_DOWN: field_->ScrollLines(1); return;
      case WXK_PAGEUP: field_->ScrollPages(-1); return;
      case WXK_PAGEDOWN: field_->ScrollPages(1); return;
      case WXK_HOME: field_->ShowPosition(0); return;
      case WXK_END: field_->ShowPosition(field_->GetLastPosition()); return;
      default: break;
    }
  }
  event.Skip();
}

void ShowMessageBox(wxWindow* parent, const wxString& text, const wxString& caption, long icon) {
  if (MessageTooTallForScreen(parent, text)) {
    LongMessageBox box(parent, text, caption, icon);
    box.ShowModal();
    return;
  }
  wxMessageDialog box(parent, text, caption, wxOK | icon);
  box.ShowModal();
}
