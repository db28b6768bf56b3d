// Ending the program's modal dialogs: found in GTK's list of the process's own top-level windows,
// the toolkit's through EndModal, native ones (message boxes, file choosers) as a window manager's
// close button would close them.
#include "gui/app/OpenDialogs.h"

#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <vector>

#include "gui/app/ProgramWindows.h"

#include <gtk/gtk.h>

namespace {

GtkWindow* WindowOf(wxWindow* window) {
  GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
  return widget && GTK_IS_WINDOW(widget) ? GTK_WINDOW(widget) : nullptr;
}

// The toolkit dialog running modally in `window`, or null.
wxDialog* ModalDialogOf(GtkWindow* window) {
  for (wxWindowList::compatibility_iterator node = wxTopLevelWindows.GetFirst(); node;
       node = node->GetNext()) {
    auto* dialog = dynamic_cast<wxDialog*>(node->GetData());
    if (dialog && dialog->IsModal() && WindowOf(dialog) == window) return dialog;
  }
  for (wxDialog* dialog : ProgramWindows::OpenModalDialogs()) {
    if (dialog->IsModal() && WindowOf(dialog) == window) return dialog;
  }
  return nullptr;
}

}  // namespace

int EndOpenDialogs() {
  std::vector<GtkWindow*> modal;
  GList* list = gtk_window_list_toplevels();
  for (GList* node = list; node; node = node->next) {
    GtkWindow* window = GTK_WINDOW(node->data);
    if (gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_get_modal(window)) {
      modal.push_back(window);
    }
  }
  g_list_free(list);
  if (modal.empty()) return 0;
  const auto isModal = [&](GtkWidget* widget) {
    return widget && std::find(modal.begin(), modal.end(), reinterpret_cast<GtkWindow*>(widget)) !=
                         modal.end();
  };

  // The innermost first: a modal loop ends only after every loop it runs inside has ended. The
  // window holding GTK's current grab is the last modal one shown; else the last of the
  // program's modal dialogs that shows; else any.
  GtkWindow* innermost = nullptr;
  if (GtkWidget* grab = gtk_grab_get_current()) {
    GtkWidget* top = gtk_widget_get_toplevel(grab);
    if (isModal(top)) innermost = GTK_WINDOW(top);
  }
  if (!innermost) {
    const std::vector<wxDialog*> open = ProgramWindows::OpenModalDialogs();
    for (auto it = open.rbegin(); it != open.rend() && !innermost; ++it) {
      GtkWindow* window = WindowOf(*it);
      if (isModal(GTK_WIDGET(window))) innermost = window;
    }
  }
  if (!innermost) innermost = modal.back();

  if (wxDialog* dialog = ModalDialogOf(innermost)) {
    dialog->EndModal(wxID_CANCEL);
  } else {
    gtk_window_close(innermost);
  }
  return static_cast<int>(modal.size());
}
