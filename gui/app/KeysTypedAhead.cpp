// Keys typed ahead: a GTK key snooper hands each key on itself, watching whether it leaves work
// waiting, and holds the keys behind it until that has run; a short timer looks when.
#include "gui/app/KeysTypedAhead.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <deque>

#include <gtk/gtk.h>

namespace KeysTypedAhead {

namespace {

// How long keys wait at most for the work before them, and how often they look whether it ran.
// The look must not be an idle source: one that is always ready would keep the toolkit's own
// idle work (where the queued commands run) from ever running.
constexpr gint64 kLongestWaitUs = 400 * 1000;
constexpr guint kLookEveryMs = 2;

struct Held {
  std::deque<GdkEvent*> keys;     // copies of the held presses and releases, oldest first
  bool behind = false;            // the key handed on last left work waiting
  GtkWidget* grab = nullptr;      // the toolkit's grab (the modal dialog that runs) as they began
                                  // to wait
  gint64 since = 0;               // since when they wait
  guint look = 0;                 // the pending look, 0 for none
  GdkEvent* handingOn = nullptr;  // the key being handed on now
};

Held gHeld;
bool gInstalled = false;

// Work waits in the toolkit's queue: pending events and calls.
bool WorkWaits() { return wxTheApp && wxTheApp->HasPendingEvents(); }

gboolean Look(gpointer);

void ScheduleLook() {
  if (!gHeld.look) gHeld.look = g_timeout_add(kLookEveryMs, Look, nullptr);
}

void StartWaiting() {
  gHeld.grab = gtk_grab_get_current();
  gHeld.since = g_get_monotonic_time();
  ScheduleLook();
}

// Hands a key on as the toolkit would have; when it leaves work waiting (a command it queued),
// the keys behind it wait for that.
void HandOn(GdkEvent* key) {
  // A dialog the key opens may run its own loop in here: held keys are looked at from there.
  if (!gHeld.keys.empty()) StartWaiting();
  gHeld.behind = false;
  GdkEvent* outer = gHeld.handingOn;
  gHeld.handingOn = key;
  gtk_main_do_event(key);
  gHeld.handingOn = outer;
  gHeld.behind = WorkWaits();
  if (gHeld.behind || !gHeld.keys.empty()) StartWaiting();
}

// Hands the oldest held key on once the work before it has run, a modal dialog (box, menu) has
// opened or closed since it began to wait, or it waited too long. One key a look: the keys
// behind it wait for what it leaves in turn.
gboolean Look(gpointer) {
  gHeld.look = 0;
  if (gHeld.keys.empty() && !gHeld.behind) return G_SOURCE_REMOVE;
  // A yield that keeps the operator's input out gets none from here either.
  const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (loop && loop->IsYielding() && !loop->IsEventAllowedInsideYield(wxEVT_CATEGORY_USER_INPUT)) {
    ScheduleLook();
    return G_SOURCE_REMOVE;
  }
  const bool ready = gtk_grab_get_current() != gHeld.grab || !WorkWaits() ||
                     g_get_monotonic_time() - gHeld.since >= kLongestWaitUs;
  if (!ready) {
    ScheduleLook();
    return G_SOURCE_REMOVE;
  }
  gHeld.behind = false;
  if (gHeld.keys.empty()) return G_SOURCE_REMOVE;
  GdkEvent* key = gHeld.keys.front();
  gHeld.keys.pop_front();
  HandOn(key);
  gdk_event_free(key);
  return G_SOURCE_REMOVE;
}

// Every key press and release, before any widget sees it: held behind others, or handed on now.
gint Snoop(GtkWidget*, GdkEventKey* event, gpointer) {
  GdkEvent* key = reinterpret_cast<GdkEvent*>(event);
  if (key == gHeld.handingOn) return FALSE;
  if (!gHeld.keys.empty() || gHeld.behind) {
    gHeld.keys.push_back(gdk_event_copy(key));
    ScheduleLook();
    return TRUE;
  }
  HandOn(key);
  return TRUE;
}

}  // namespace

void Install() {
  if (gInstalled) return;
  gInstalled = true;
  // The snooper sees every key before any widget does, whichever window it is for.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_key_snooper_install(Snoop, nullptr);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace KeysTypedAhead
