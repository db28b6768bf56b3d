// The program's top-level windows without a window manager: the modal dialogs followed through the
// toolkit's modal dialog hook, the stacking and the X input focus set through GDK and Xlib.
#include "gui/app/ProgramWindows.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <algorithm>
#include <map>
#include <set>

// GDK and Xlib last: Xlib's macros (Status, None, Bool) would rename the toolkit's names.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace ProgramWindows {

namespace {

// The modal dialogs whose ShowModal runs, outermost first. A dialog that never showed (a test's
// hook answered it) or was deleted drops out when the list is read.
std::vector<wxWeakRef<wxDialog>> gModal;
// The windows kept above all others.
std::vector<wxWeakRef<wxWindow>> gAbove;
bool gFollowing = false;
bool gKeeping = false;
bool gSettlePending = false;
gulong gMapHook = 0;
gulong gUnmapHook = 0;
std::function<void()> gPlaceMainKeyFocus;
bool gMainKeyFocusPending = false;

GtkWindow* WindowOf(wxWindow* window) {
  GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
  return widget && GTK_IS_WINDOW(widget) ? GTK_WINDOW(widget) : nullptr;
}

bool Mapped(GtkWindow* window) {
  return window && gtk_widget_get_mapped(GTK_WIDGET(window)) &&
         gtk_widget_get_window(GTK_WIDGET(window)) != nullptr;
}

void ScheduleSettle() {
  if (!gKeeping || gSettlePending || !wxTheApp) return;
  gSettlePending = true;
  wxTheApp->CallAfter([] {
    gSettlePending = false;
    Settle();
  });
}

// The native message box that runs innermost, when the innermost modal dialog that shows is one.
wxDialog* RunningMessageBox() {
  const std::vector<wxDialog*> open = OpenModalDialogs();
  return !open.empty() && wxDynamicCast(open.back(), wxMessageDialog) ? open.back() : nullptr;
}

class ModalFollower : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    // A message box raised while another one runs belongs to that box: the toolkit would have
    // parented it on the main window instead, since a native box never shows as one of its own
    // windows, and the new box would lie over a parent below the box that has the keys. The box
    // makes its own window only now, over the parent it has then.
    if (wxDynamicCast(dialog, wxMessageDialog)) {
      if (wxDialog* running = RunningMessageBox(); running && running != dialog) dialog->SetParent(running);
    }
    gModal.emplace_back(dialog);
    // The dialog shows once its own loop runs: it is put on top and given the keys then.
    ScheduleSettle();
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    for (auto it = gModal.rbegin(); it != gModal.rend(); ++it) {
      if (it->get() == dialog) {
        gModal.erase(std::next(it).base());
        break;
      }
    }
    // Hidden or destroyed now: the keys go back at once, before the next key arrives.
    Settle();
  }
};

// Every top-level window that shows, hides or goes.
class TopLevelFilter : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SHOW || type == wxEVT_DESTROY) {
      auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
      if (window && window->IsTopLevel()) ScheduleSettle();
    }
    return Event_Skip;
  }
};

// Every GTK top-level window that the X server has mapped or that is being unmapped, the toolkit's
// or not: a dialog GTK runs in a window of its own (the print and page set-up dialogs) sends the
// toolkit no events, and it can take the focus only once the server shows it.
gboolean TopLevelMappedOrUnmapped(GSignalInvocationHint*, guint count, const GValue* values,
                                  gpointer) {
  if (count > 0) {
    GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (object && GTK_IS_WINDOW(object) &&
        gtk_window_get_window_type(GTK_WINDOW(object)) == GTK_WINDOW_TOPLEVEL) {
      ScheduleSettle();
    }
  }
  return TRUE;  // stays hooked
}

// Made once and never deleted: the toolkit's lists may still hold them at the end of the process.
ModalFollower* gFollower = nullptr;
TopLevelFilter* gFilter = nullptr;

bool WindowManagerRuns(GdkDisplay* display) {
  return gdk_x11_screen_supports_net_wm_hint(gdk_display_get_default_screen(display),
                                             gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
}

// The program's mapped top-level windows (no menus, tooltips or other popups) by X window.
std::map<Window, GtkWindow*> MappedTopLevels() {
  std::map<Window, GtkWindow*> windows;
  GList* list = gtk_window_list_toplevels();
  for (GList* node = list; node; node = node->next) {
    GtkWindow* window = GTK_WINDOW(node->data);
    if (gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL || !Mapped(window)) continue;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (GDK_IS_X11_WINDOW(gdk)) windows[gdk_x11_window_get_xid(gdk)] = window;
  }
  g_list_free(list);
  return windows;
}

bool KeptAbove(GtkWindow* window) {
  for (const wxWeakRef<wxWindow>& above : gAbove) {
    if (above && WindowOf(above.get()) == window) return true;
  }
  return false;
}

// The windows of the program's modal dialogs (shown or not) and of its other top-level windows.
std::set<GtkWindow*> ToolkitWindows() {
  std::set<GtkWindow*> windows;
  for (const wxWeakRef<wxDialog>& dialog : gModal) {
    if (GtkWindow* window = WindowOf(dialog.get())) windows.insert(window);
  }
  for (wxWindowList::compatibility_iterator node = wxTopLevelWindows.GetFirst(); node;
       node = node->GetNext()) {
    if (GtkWindow* window = WindowOf(node->GetData())) windows.insert(window);
  }
  return windows;
}

// The topmost window of a dialog that GTK runs itself while one of the program's modal dialogs
// runs (the print dialog, the page set-up dialog and what they open, a file chooser's question):
// a mapped top-level window, modal or owned by another, that is no window of the toolkit's.
// Null when none shows.
GtkWindow* TopNativeDialog(Display* display) {
  if (gModal.empty()) return nullptr;
  const std::map<Window, GtkWindow*> ours = MappedTopLevels();
  const std::set<GtkWindow*> toolkit = ToolkitWindows();
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    return nullptr;
  }
  GtkWindow* top = nullptr;
  for (unsigned i = 0; i < count; ++i) {  // bottom first
    const auto found = ours.find(children[i]);
    if (found == ours.end() || toolkit.count(found->second)) continue;
    GtkWindow* window = found->second;
    if (gtk_window_get_modal(window) || gtk_window_get_transient_for(window)) top = window;
  }
  if (children) XFree(children);
  return top;
}

// The main window lowest; the innermost modal dialog and the windows it owns (transient for it,
// directly or through another) above the rest, as they lay; the windows kept above highest.
void Restack(Display* display, GtkWindow* main, GtkWindow* top) {
  const std::map<Window, GtkWindow*> ours = MappedTopLevels();
  std::vector<Window> current;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {  // bottom first
    if (ours.count(children[i])) current.push_back(children[i]);
  }
  if (children) XFree(children);

  const auto ownedByTop = [&](GtkWindow* window) {
    for (GtkWindow* w = window; w && top; w = gtk_window_get_transient_for(w)) {
      if (w == top) return true;
    }
    return false;
  };
  std::vector<Window> wanted, high, highest;
  for (Window window : current) {
    if (ours.at(window) == main) wanted.insert(wanted.begin(), window);
  }
  for (Window window : current) {
    GtkWindow* gtk = ours.at(window);
    if (gtk == main) continue;
    if (KeptAbove(gtk)) {
      highest.push_back(window);
    } else {
      (ownedByTop(gtk) ? high : wanted).push_back(window);
    }
  }
  wanted.insert(wanted.end(), high.begin(), high.end());
  wanted.insert(wanted.end(), highest.begin(), highest.end());
  if (wanted == current) return;
  // Raised in order, each above all before it; the main window keeps its place below them.
  for (Window window : wanted) {
    if (ours.at(window) != main) XRaiseWindow(display, window);
  }
}

// A window of the program that does not lie wholly on the screen's work area is moved onto it,
// centred; one larger than the area (the toolkit's file chooser takes its size from the font, not
// from the screen) is first made to fit and kept from growing past the area again. The main
// window and the windows kept above have places of their own.
void FitToScreen(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk)
                            : nullptr;
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0, height = 0, x = 0, y = 0;
  gtk_window_get_size(window, &width, &height);
  gtk_window_get_position(window, &x, &y);
  const bool tooLarge = width > area.width || height > area.height;
  if (!tooLarge && x >= area.x && y >= area.y && x + width <= area.x + area.width &&
      y + height <= area.y + area.height) {
    return;
  }
  if (tooLarge) {
    GdkGeometry limits{};
    limits.max_width = area.width;
    limits.max_height = area.height;
    gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MAX_SIZE);
    width = std::min(width, area.width);
    height = std::min(height, area.height);
    gtk_window_resize(window, width, height);
  }
  gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

void GiveFocus(GdkDisplay* gdkDisplay, Display* display, GtkWindow* window, bool main) {
  if (!Mapped(window)) return;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!GDK_IS_X11_WINDOW(gdk)) return;
  // The toolkit puts the focus onto a widget of a window that has just shown, or whose focused
  // widget went, only when the program next idles; a key the server delivers first would be lost.
  if (main && !gtk_window_get_focus(window) && gPlaceMainKeyFocus) gPlaceMainKeyFocus();
  const Window target = gdk_x11_window_get_xid(gdk);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == target) return;
  // A window the server has not mapped yet refuses the focus; the next settle gives it.
  gdk_x11_display_error_trap_push(gdkDisplay);
  XSetInputFocus(display, target, RevertToParent, CurrentTime);
  gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
}

}  // namespace

void FollowModalDialogs() {
  if (gFollowing) return;
  gFollower = new ModalFollower;
  gFollower->Register();
  gFollowing = true;
}

bool FollowsModalDialogs() { return gFollowing; }

void KeepAbove(wxWindow* window) {
  gAbove.erase(std::remove_if(gAbove.begin(), gAbove.end(),
                              [](const wxWeakRef<wxWindow>& above) { return !above; }),
               gAbove.end());
  if (!window) return;
  for (const wxWeakRef<wxWindow>& above : gAbove) {
    if (above.get() == window) return;
  }
  gAbove.emplace_back(window);
  Settle();
}

void KeepFocusAndOrder(bool on) {
  FollowModalDialogs();
  if (on && !gMapHook) {
    gMapHook = g_signal_add_emission_hook(g_signal_lookup("map-event", GTK_TYPE_WIDGET), 0,
                                          TopLevelMappedOrUnmapped, nullptr, nullptr);
    gUnmapHook = g_signal_add_emission_hook(g_signal_lookup("unmap", GTK_TYPE_WIDGET), 0,
                                            TopLevelMappedOrUnmapped, nullptr, nullptr);
  }
  if (on && !gFilter) {
    gFilter = new TopLevelFilter;
    wxEvtHandler::AddFilter(gFilter);
  } else if (!on && gFilter) {
    wxEvtHandler::RemoveFilter(gFilter);
    delete gFilter;
    gFilter = nullptr;
  }
  gKeeping = on;
  if (on) Settle();
}

namespace {

// Puts the main window's key focus when it is still on none of its widgets, the window takes
// keys (no modal dialog runs) and it is not being deleted.
gboolean PlacePendingMainKeyFocus(gpointer) {
  gMainKeyFocusPending = false;
  wxWindow* mainWindow = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  GtkWindow* main = mainWindow && !mainWindow->IsBeingDeleted() ? WindowOf(mainWindow) : nullptr;
  if (main && !gtk_window_get_focus(main) && gtk_widget_is_sensitive(GTK_WIDGET(main)) &&
      OpenModalDialogs().empty() && gPlaceMainKeyFocus) {
    gPlaceMainKeyFocus();
  }
  return G_SOURCE_REMOVE;
}

// The main window's focused widget went (its tab closed): the focus is put again before the
// toolkit hands out the next key, which may already wait (a key typed right behind the one that
// closed the tab).
void MainKeyFocusChanged(GtkWindow*, GtkWidget* focus, gpointer) {
  if (focus || gMainKeyFocusPending) return;
  gMainKeyFocusPending = true;
  g_idle_add_full(G_PRIORITY_HIGH, PlacePendingMainKeyFocus, nullptr, nullptr);
}

}  // namespace

void PlaceMainKeyFocusWith(wxWindow* main, std::function<void()> place) {
  gPlaceMainKeyFocus = std::move(place);
  if (GtkWindow* window = WindowOf(main)) {
    g_signal_connect_after(window, "set-focus", G_CALLBACK(MainKeyFocusChanged), nullptr);
  }
}

std::vector<wxDialog*> OpenModalDialogs() {
  gModal.erase(std::remove_if(gModal.begin(), gModal.end(),
                              [](const wxWeakRef<wxDialog>& dialog) { return !dialog; }),
               gModal.end());
  std::vector<wxDialog*> open;
  for (const wxWeakRef<wxDialog>& dialog : gModal) {
    GtkWindow* window = WindowOf(dialog.get());
    if (window && gtk_widget_get_visible(GTK_WIDGET(window))) open.push_back(dialog.get());
  }
  return open;
}

wxWindow* BoxParent() {
  const std::vector<wxDialog*> open = OpenModalDialogs();
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    // A native message box is no toolkit window that shows: the toolkit would not take it.
    if ((*it)->IsShownOnScreen() && !(*it)->IsBeingDeleted()) return *it;
  }
  wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  return main && main->IsShown() && !main->IsBeingDeleted() ? main : nullptr;
}

void RaiseKeptAbove() {
  if (!gKeeping) return;
  GdkDisplay* gdkDisplay = gdk_display_get_default();
  if (!gdkDisplay || !GDK_IS_X11_DISPLAY(gdkDisplay) || WindowManagerRuns(gdkDisplay)) return;
  Display* display = GDK_DISPLAY_XDISPLAY(gdkDisplay);
  for (const auto& [xid, window] : MappedTopLevels()) {
    if (KeptAbove(window)) XRaiseWindow(display, xid);
  }
  XFlush(display);
}

void Settle() {
  if (!gKeeping) return;
  GdkDisplay* gdkDisplay = gdk_display_get_default();
  if (!gdkDisplay || !GDK_IS_X11_DISPLAY(gdkDisplay) || WindowManagerRuns(gdkDisplay)) return;
  Display* display = GDK_DISPLAY_XDISPLAY(gdkDisplay);
  wxWindow* mainWindow = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  GtkWindow* main =
      mainWindow && !mainWindow->IsBeingDeleted() ? WindowOf(mainWindow) : nullptr;
  const std::vector<wxDialog*> open = OpenModalDialogs();
  GtkWindow* top = open.empty() ? nullptr : WindowOf(open.back());
  for (const auto& [xid, window] : MappedTopLevels()) {
    if (window != main && !KeptAbove(window)) FitToScreen(window);
  }
  // A dialog GTK runs in a window of its own opens from the innermost dialog (or in place of it):
  // it takes the keys.
  if (GtkWindow* native = TopNativeDialog(display)) top = native;
  Restack(display, main, top);
  GiveFocus(gdkDisplay, display, top ? top : main, !top);
  XFlush(display);
}

}  // namespace ProgramWindows
