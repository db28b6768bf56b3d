// The program's own start-up (QuarloApp::OnInit, its main window included) installs every hook
// that the window tests' application object (QuarloTestApp) installs: the acquisition's message
// boxes, the status-code message box, the on-screen keyboard and the power control. Both install
// them through the same call; this program checks the start-up, the window tests check theirs
// (TestApplication.TheTestApplicationInstallsTheProgramsHooks). A key that reaches the main
// window the moment start-up has shown it, before the program has handled a single event, is
// taken.
#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/eventfilter.h>

#include <string>
#include <vector>

#include "gui/app/QuarloApp.h"
#include "support/GuiTest.h"

#include <gtk/gtk.h>

// This program runs the real start-up.
wxApp* quarlo_test::MakeTestApp() { return new QuarloApp; }

namespace {

// Counts the key hooks the main window's keys go through.
class CharHooks : public wxEventFilter {
 public:
  CharHooks() { wxEvtHandler::AddFilter(this); }
  ~CharHooks() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_CHAR_HOOK) ++count;
    return Event_Skip;
  }
  int count = 0;
};

}  // namespace

// Runs before any event is handled: the X server gives the main window the keys at start-up
// (with no window manager the program gives them itself), and a loaded machine may deliver the
// operator's first key before the program is ever idle.
TEST(ProgramStartUp, TheFirstKeyReachesTheMainWindowBeforeAnyEventIsHandled) {
  wxWindow* main = wxTheApp->GetTopWindow();
  ASSERT_NE(main, nullptr);
  GtkWidget* window = static_cast<GtkWidget*>(main->GetHandle());
  ASSERT_TRUE(GTK_IS_WINDOW(window));
  EXPECT_NE(gtk_window_get_focus(GTK_WINDOW(window)), nullptr)
      << "the main window's key focus is on none of its widgets";

  // A plain letter, as the X server would send it: it reaches the window's key hook.
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), GDK_KEY_a,
                                                &keys, &count));
  GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
  key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  key->key.time = GDK_CURRENT_TIME;
  key->key.keyval = GDK_KEY_a;
  key->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  gdk_event_set_device(key, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  CharHooks hooks;
  gtk_main_do_event(key);
  gdk_event_free(key);
  EXPECT_EQ(hooks.count, 1) << "the key was lost";
}

TEST(ProgramStartUp, InstallsEveryHookOfTheWindowTestsApplication) {
  auto* app = dynamic_cast<QuarloApp*>(wxApp::GetInstance());
  ASSERT_NE(app, nullptr);
  ASSERT_NE(app->GetTopWindow(), nullptr) << "start-up made its main window";
  EXPECT_EQ(app->MissingServices(), std::vector<std::string>{});

  // The main window goes; the settings stay the application object's to delete.
  app->GetTopWindow()->Destroy();
  quarlo_test::PumpEvents(100);
  wxConfigBase::Set(nullptr);
}
