// The low-battery countdown above every window of the program.
#include "gui/app/ShutdownNotice.h"

#include <wx/dcbuffer.h>

#include "display/NamedColours.h"
#include "gui/app/ProgramWindows.h"
#include "gui/app/WindowColours.h"

#include <gtk/gtk.h>

const char* const ShutdownNotice::kTitle = "Shutdown countdown";

ShutdownNotice::ShutdownNotice(wxWindow* owner)
    : wxFrame(owner, wxID_ANY, kTitle, wxDefaultPosition, wxSize(220, 20),
              wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT |
                  wxSTAY_ON_TOP,
              "shutdownNotice"),
      background_(ToWx(NamedColours::kRed)) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The owner's font, as the status bar's field shows it, in bold.
  wxFont font = owner ? owner->GetFont() : GetFont();
  font.MakeBold();
  SetFont(font);
  Bind(wxEVT_PAINT, &ShutdownNotice::OnPaint, this);
  if (auto* window = GTK_WINDOW(GetHandle())) {
    // Never the keyboard's: the dialog below keeps it.
    gtk_window_set_accept_focus(window, FALSE);
    gtk_window_set_focus_on_map(window, FALSE);
  }
}

void ShutdownNotice::LetClicksThrough() {
  GtkWidget* widget = static_cast<GtkWidget*>(GetHandle());
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  if (!window) return;
  // No input region: a click reaches whatever lies below.
  cairo_region_t* none = cairo_region_create();
  gdk_window_input_shape_combine_region(window, none, 0, 0);
  cairo_region_destroy(none);
}

void ShutdownNotice::ShowOver(const wxRect& area, const wxString& text, const wxColour& background) {
  const bool changed = text != text_ || background != background_;
  text_ = text;
  background_ = background;
  if (GetScreenRect() != area) SetSize(area);
  if (!IsShown()) {
    ShowWithoutActivating();
    LetClicksThrough();
    ProgramWindows::KeepAbove(this);
  } else if (changed) {
    Refresh();
    Update();
  }
  // Whatever came over it since the last tick goes below it again; the keys stay where they are.
  ProgramWindows::RaiseKeptAbove();
}

void ShutdownNotice::Withdraw() {
  if (IsShown()) Hide();
}

void ShutdownNotice::OnPaint(wxPaintEvent&) {
  // Painted by hand: a modal dialog disables every other window, and a disabled control would
  // grey the warning out.
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBrush(wxBrush(background_));
  dc.SetPen(wxPen(ToWx(NamedColours::kBlack), 1));
  dc.DrawRectangle(0, 0, size.x, size.y);
  dc.SetFont(GetFont());
  dc.SetTextForeground(ToWx(NamedColours::kBlack));
  const wxSize extent = dc.GetTextExtent(text_);
  dc.DrawText(text_, (size.x - extent.x) / 2, (size.y - extent.y) / 2);
}
