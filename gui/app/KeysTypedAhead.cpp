// Keys typed ahead: a GTK key snooper holds them while queued work waits, and a short timer
// hands them on.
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
  std::deque<GdkEvent*> keys;  // copies of the key presses and releases, oldest first
  GtkWidget* grab = nullptr;   // the toolkit's grab (the modal dialog that runs) as they waited
  gint64 since = 0;            // since when the oldest one waits
  guint look = 0;              // the pending look, 0 for none
  GdkEvent* handingOn = nullptr;  // the held key being handed on now
};

Held gHeld;
bool gInstalled = false;

// Work queued before the key waits: the toolkit's pending events and calls.
bool WorkWaits() { return wxTheApp && wxTheApp->HasPendingEvents(); }

gboolean Look(gpointer);

void ScheduleLook() {
  if (!gHeld.look) gHeld.look = g_timeout_add(kLookEveryMs, Look, nullptr);
}

void StartWaiting() {
  gHeld.grab = gtk_grab_get_current();
  gHeld.since = g_get_monotonic_time();
}

// Hands the oldest key on once the work before it has run, a modal dialog opened or closed
// since it began to wait, or it waited too long. One key a look: the keys behind it wait for
// what it queues in turn.
gboolean Look(gpointer) {
  gHeld.look = 0;
  if (gHeld.keys.empty()) return G_SOURCE_REMOVE;
  // A yield that keeps the operator's input out gets none from here either.
  const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (loop && loop->IsYielding()) {
    ScheduleLook();
    return G_SOURCE_REMOVE;
  }
  const bool ready = gtk_grab_get_current() != gHeld.grab || !WorkWaits() ||
                     g_get_monotonic_time() - gHeld.since >= kLongestWaitUs;
  if (!ready) {
    ScheduleLook();
    return G_SOURCE_REMOVE;
  }
  GdkEvent* key = gHeld.keys.front();
  gHeld.keys.pop_front();
  StartWaiting();
  // The key may open a dialog whose own loop runs inside it: the keys behind it are looked at
  // from there.
  if (!gHeld.keys.empty()) ScheduleLook();
  GdkEvent* outer = gHeld.handingOn;
  gHeld.handingOn = key;
  gtk_main_do_event(key);
  gHeld.handingOn = outer;
  gdk_event_free(key);
  // What the key did (its queued work, a dialog opened or closed) is what the next one waits for.
  if (!gHeld.keys.empty()) {
    StartWaiting();
    ScheduleLook();
  }
  return G_SOURCE_REMOVE;
}

gint Snoop(GtkWidget*, GdkEventKey* event, gpointer) {
  if (reinterpret_cast<GdkEvent*>(event) == gHeld.handingOn) return FALSE;
  if (gHeld.keys.empty()) {
    if (!WorkWaits()) return FALSE;
    StartWaiting();
  }
  gHeld.keys.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
  ScheduleLook();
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
