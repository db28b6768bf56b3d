// The program on the instrument's own screen, 800 x 600 with no window manager (this test's
// display is that size): every dialog and box the main window's commands open lies wholly on it
// (the file, folder, page set-up and print dialogs, the language choice, a record window's number
// entry, the colour chooser, About with a large instrument, System info with every satellite, the
// box of replaced settings), each captured as build/screens/small_screen_<name>.png; a box too
// long for the screen scrolls its text above an OK that always shows; and the power-off countdown
// shows above a dialog that covers the status bar without taking its keys or its clicks.
#include <gtest/gtest.h>

#include <wx/colordlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FakeKestrane.h"
#include "MonitorTestKit.h"
#include "acquisition/AcquisitionController.h"
#include "display/QuarloIds.h"
#include "display/ViewOptions.h"
#include "gui/app/MessageBoxes.h"
#include "gui/app/ProgramWindows.h"
#include "gui/app/QuarloStatusBar.h"
#include "gui/app/ShutdownNotice.h"
#include "gui/record/RecordViewFrame.h"
#include "records/SeismicRecord.h"
#include "records/SettingsValues.h"
#include "records/Trace.h"
#include "records/TraceArray.h"

// GDK and Xlib last: Xlib's macros (Status, None, Bool) would rename the toolkit's names.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

using quarlo_test::CaptureWindow;
using quarlo_test::PixelAt;
using quarlo_test::PumpEvents;
using quarlo_test::RunUntil;
using quarlo_test::ScreenRectOf;

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

unsigned long XWindowOf(wxWindow* window) {
  GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
  GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
  return gdk && GDK_IS_X11_WINDOW(gdk) ? gdk_x11_window_get_xid(gdk) : 0;
}

void ExpectOnScreen(const wxRect& rect, const std::string& what) {
  EXPECT_FALSE(rect.IsEmpty()) << what;
  EXPECT_GE(rect.x, 0) << what;
  EXPECT_GE(rect.y, 0) << what;
  EXPECT_LE(rect.GetRight(), kScreenWidth - 1) << what << ": " << rect.width << " wide at x " << rect.x;
  EXPECT_LE(rect.GetBottom(), kScreenHeight - 1)
      << what << ": " << rect.height << " high at y " << rect.y;
}

class SmallScreen : public quarlo_test::MonitorWindowTest {
 protected:
  void SetUp() override {
    MonitorWindowTest::SetUp();
    fake_kestrane::Reset();
    AcquisitionController::DestroyInstanceForTests();
    const wxSize screen = wxGetDisplaySize();
    ASSERT_EQ(screen, wxSize(kScreenWidth, kScreenHeight))
        << "the instrument's screen (QUARLO_TEST_SCREEN=800x600x24)";
  }
  void TearDown() override {
    ProgramWindows::KeepFocusAndOrder(false);
    MonitorWindowTest::TearDown();
    AcquisitionController::DestroyInstanceForTests();
  }

  // Runs `open` (which shows a modal dialog or box and returns when it is closed) while a timer
  // looks for the window titled `title`: captured as small_screen_<name>.png, its rectangle kept,
  // `whileShown` run, then closed as a window manager's close button would.
  wxRect ShowAndMeasure(const std::string& title, const std::string& name,
                        const std::function<void()>& open,
                        const std::function<void()>& whileShown = {}) {
    unsigned long shown = 0;
    wxRect rect;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (shown) return;
      shown = quarlo_test::SaveScreenshotOfTitled(title, "small_screen_" + name, 200);
      if (!shown) return;
      timer.Stop();
      rect = ScreenRectOf(shown);
      if (whileShown) whileShown();
      quarlo_test::RequestClose(shown);
    });
    timer.Start(200);
    open();
    timer.Stop();
    EXPECT_NE(shown, 0u) << "no window \"" << title << "\" showed";
    return rect;
  }

  // A record window of 24 traces in front.
  RecordViewFrame* OpenRecordWindow() {
    auto* record = new SeismicRecord(&frame->cableLayout, 24, false);
    record->RecordName = "DAT_0007";
    for (unsigned i = 0; i < record->Traces->GetCount(); ++i) {
      Trace* trace = record->Traces->Item(i);
      trace->Samples.assign(256, 0.0);
      for (unsigned j = 0; j < 256; ++j) trace->Samples[j] = (j % 32) * (i + 1.0);
      trace->SampleInterval = 0.001;
      trace->StackCount = 1;
    }
    frame->CreateViewFrame("DAT_0007", record, new ViewOptions(frame->viewOptions), false);
    return dynamic_cast<RecordViewFrame*>(frame->GetActiveChild());
  }
};

TEST_F(SmallScreen, EveryDialogAndBoxOfTheCommandsLiesOnTheScreen) {
  fake_kestrane::Configure([](fake_kestrane::Script& s) {
    // A large instrument and a sky full of satellites: the longest About and System info.
    s.boardCount = 16;
    s.gpsAnswers = true;
    s.gpsFix = 1;
    s.gpsInUse = 32;
    s.gpsInView = 32;
  });
  MakeScriptedFrame();
  wxTheApp->SetTopWindow(frame);
  // As the program runs with no window manager: it places, stacks and focuses its windows.
  ProgramWindows::KeepFocusAndOrder(true);
  ASSERT_NE(OpenRecordWindow(), nullptr);
  PumpEvents(100);
  ExpectOnScreen(frame->GetScreenRect(), "the main window");

  struct Case {
    const char* name;
    const char* title;
    std::function<void()> open;
  };
  const auto command = [this](int id) { return [this, id] { Command(id); }; };
  const Case cases[] = {
      {"open", "Open", command(wxID_OPEN)},
      {"save_as", "Save As", command(wxID_SAVEAS)},
      {"working_folder", "Change working directory", command(ID_CHANGE_WORKING_DIR)},
      {"page_setup", "Page Setup", command(wxID_SETUP)},
      {"print", "Print", command(wxID_PRINT)},
      {"language", "Language", command(ID_LANGUAGE)},
      {"moving_average", "Enter filter length",
       [this] {
         wxCommandEvent event(wxEVT_MENU, ID_MOVING_AVERAGE);
         dynamic_cast<RecordViewFrame*>(frame->GetActiveChild())->ProcessWindowEvent(event);
       }},
      {"colour", "Plot colour",
       [this] {
         wxColourData data;
         data.SetChooseFull(true);
         wxColourDialog dialog(frame, &data);
         dialog.SetTitle("Plot colour");
         dialog.ShowModal();
       }},
      {"about", "About", command(ID_ABOUT)},
      {"system_info", "System information", command(ID_SYSTEM_INFO)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectOnScreen(ShowAndMeasure(c.title, c.name, c.open), c.name);
    PumpEvents(50);
  }
}

TEST_F(SmallScreen, ABoxTooLongForTheScreenScrollsItsTextAboveAnOkThatShows) {
  MakeScriptedFrame();
  wxTheApp->SetTopWindow(frame);
  // 54 settings replaced, as a settings file written by another program can have them.
  for (int i = 1; i <= 54; ++i) {
    SettingsValues::NoteReplaced("/media/card/survey/Quarlo.txt",
                                 wxString::Format("/Acquisition/Setting%02d", i), "999", "1");
  }
  std::string shownText;
  bool scrolled = false;
  const wxRect rect = ShowAndMeasure(
      "Settings replaced", "settings_replaced", [] { SettingsValues::ShowReplaced(); },
      [&] {
        auto* box = dynamic_cast<LongMessageBox*>(wxWindow::FindWindowByName("longMessageBox"));
        ASSERT_NE(box, nullptr) << "the toolkit's box would grow off the screen";
        shownText = box->TextField()->GetValue().utf8_string();
        wxWindow* ok = box->FindWindow(wxID_OK);
        ASSERT_NE(ok, nullptr);
        ExpectOnScreen(ok->GetScreenRect(), "its OK button");
        EXPECT_EQ(wxWindow::FindFocus(), ok) << "Return answers the box";
        // The text is longer than its field: it scrolls.
        wxTextCtrl* field = box->TextField();
        EXPECT_GT(field->GetNumberOfLines() * field->GetCharHeight(), field->GetClientSize().y);
        const long before = field->GetScrollPos(wxVERTICAL);
        wxKeyEvent end(wxEVT_CHAR_HOOK);
        end.m_keyCode = WXK_END;
        end.SetEventObject(box);
        box->ProcessWindowEvent(end);
        PumpEvents(50);
        scrolled = field->GetScrollPos(wxVERTICAL) > before;
      });
  ExpectOnScreen(rect, "the box");
  EXPECT_TRUE(scrolled) << "End shows the end of the list";
  for (int i = 1; i <= 54; ++i) {
    const std::string note = wxString::Format("/Acquisition/Setting%02d=999, 1 is used", i).utf8_string();
    EXPECT_NE(shownText.find(note), std::string::npos) << note;
  }
  // A text that fits the screen keeps the toolkit's own box, and that fits too.
  std::string fits = "Stored settings outside their ranges were replaced:\n\nQuarlo.txt:";
  int lines = 3;
  while (!MessageTooTallForScreen(frame, fits + "\n/Acquisition/Setting=999, 1 is used")) {
    fits += "\n/Acquisition/Setting=999, 1 is used";
    ++lines;
  }
  ASSERT_GT(lines, 10);
  const wxRect native = ShowAndMeasure("Longest box", "longest_box", [&] {
    ShowMessageBox(frame, wxString::FromUTF8(fits), "Longest box", wxICON_INFORMATION);
  }, [] { EXPECT_EQ(wxWindow::FindWindowByName("longMessageBox"), nullptr); });
  ExpectOnScreen(native, "the toolkit's box of the longest text that fits");
}

TEST_F(SmallScreen, TheCountdownShowsAboveADialogThatCoversTheStatusBar) {
  // The internal battery alone, below the shutdown voltage.
  fake_kestrane::InternalBatteryAlone(9.0f);
  MakeScriptedFrame();
  wxTheApp->SetTopWindow(frame);
  // The program keeps its windows in order itself, as with no window manager.
  ProgramWindows::KeepFocusAndOrder(true);
  QuarloStatusBar* bar = frame->GetQuarloStatusBar();
  wxRect field;
  ASSERT_TRUE(bar->GetFieldRect(2, field));
  field.SetPosition(bar->ClientToScreen(field.GetPosition()));

  // A dialog as large as the screen over the main window, status bar and all.
  wxDialog cover(frame, wxID_ANY, "Cover", wxPoint(0, 0), wxSize(kScreenWidth, kScreenHeight),
                 wxBORDER_NONE);
  cover.SetBackgroundColour(*wxWHITE);
  ShutdownNotice* notice = nullptr;
  std::vector<std::string> texts;
  bool above = false, red = false, focusKept = false;
  // A click on the countdown reaches the dialog below it.
  wxPoint clicked(-1, -1);
  cover.Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) { clicked = cover.ClientToScreen(event.GetPosition()); });
  cover.CallAfter([&] {
    RunUntil([&] { return cover.IsShownOnScreen(); });
    PumpEvents(200);
    for (int tick = 0; tick < 6; ++tick) {
      Tick();
      PumpEvents(150);
      notice = dynamic_cast<ShutdownNotice*>(wxWindow::FindWindowByName("shutdownNotice"));
      if (!notice || !notice->IsShown()) continue;
      texts.push_back(notice->Text().utf8_string());
      EXPECT_EQ(notice->Text(), bar->GetFieldText(2)) << tick;
      EXPECT_EQ(notice->Background(), bar->fieldTexts[2]->GetBackgroundColour()) << tick;
      EXPECT_EQ(notice->GetScreenRect(), field) << "over the state field";
      const wxImage screen = CaptureWindow(notice, true);
      // Left of the centred text, inside the frame.
      if (PixelAt(screen, 4, field.height / 2) == wxColour(255, 0, 0)) red = true;
      const std::vector<unsigned long> stack = quarlo_test::StackingOrder();
      const auto at = [&](wxWindow* w) {
        return std::find(stack.begin(), stack.end(), XWindowOf(w)) - stack.begin();
      };
      above = at(notice) < static_cast<long>(stack.size()) && at(notice) > at(&cover);
      if (tick == 3) quarlo_test::SaveScreenshot(frame, "small_screen_countdown_over_dialog");
    }
    focusKept = quarlo_test::FocusedXWindow() == XWindowOf(&cover);
    if (notice && notice->IsShown()) {
      wxUIActionSimulator mouse;
      const wxPoint centre = field.GetPosition() + wxPoint(field.width / 2, field.height / 2);
      mouse.MouseMove(centre);
      mouse.MouseClick();
      RunUntil([&] { return clicked != wxPoint(-1, -1); }, 2000);
      EXPECT_EQ(clicked, centre) << "the click stayed on the countdown";
    }
    cover.EndModal(wxID_CANCEL);
  });
  cover.ShowModal();
  ASSERT_NE(notice, nullptr) << "no countdown showed";
  EXPECT_TRUE(above) << "the countdown lies below the dialog";
  EXPECT_TRUE(red) << "the countdown's red never reached the screen";
  EXPECT_FALSE(texts.empty());
  if (!texts.empty()) {
    EXPECT_EQ(texts.back().rfind("Shutdown in ", 0), 0u) << texts.back();
  }
  EXPECT_TRUE(focusKept) << "the countdown took the keys";

  // Power back: the countdown goes.
  fake_kestrane::Configure([](fake_kestrane::Script& s) { s.auxPower = true; });
  Tick();
  PumpEvents(50);
  EXPECT_FALSE(notice->IsShown());
  EXPECT_EQ(bar->GetFieldText(2), "");
}

}  // namespace
