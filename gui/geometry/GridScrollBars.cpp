// Classic (not overlaid) scroll bars for a scrolled window, through GTK itself.
#include "gui/geometry/GridScrollBars.h"

#include <wx/window.h>

#include <gtk/gtk.h>

void KeepScrollBarsVisible(wxWindow* scrolled) {
  GtkWidget* widget = scrolled ? scrolled->GetHandle() : nullptr;
  if (widget && GTK_IS_SCROLLED_WINDOW(widget)) {
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
  }
}
