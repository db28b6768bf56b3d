// What the system monitor's window tests share: the operator program's application object (whose
// exit flags the exit commands set), a main window whose close rules a test scripts, message
// boxes answered and read through wxTEST_DIALOG, and ticks of the monitor by hand.
#pragma once

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/weakref.h>

#include <functional>
#include <string>

#include "MainWindowFixture.h"
#include "QuarloTestApp.h"
#include "display/SystemMonitor.h"
#include "gui/app/QuarloApp.h"

namespace quarlo_test {


inline QuarloApp& App() { return *dynamic_cast<QuarloApp*>(wxApp::GetInstance()); }

// A main window whose close rules (the close handler of the records and projects) are a test's
// script: it stands where that handler stands, behind every handler bound to the window.
class ScriptedCloseFrame : public QuarloFrame {
 public:
  using QuarloFrame::QuarloFrame;
  std::function<void(wxCloseEvent&)> rules;  // empty: the close goes through
  int closes = 0;                            // close events that reached the rules

 private:
  void OnRules(wxCloseEvent& event) {
    ++closes;
    if (rules) {
      rules(event);
    } else {
      event.Skip();
    }
  }
  wxDECLARE_EVENT_TABLE();
};

// One message box: its text and caption are kept, `whileOpen` runs while it is "shown" (timers
// and queued events run inside a modal box), and `answer` is what the operator clicks.
class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
 public:
  struct Seen {
    std::string text;
    std::string caption;
    long style = 0;
    wxWindow* parent = nullptr;
  };
  ExpectBox(int answer, Seen* seen, std::function<void()> whileOpen = {})
      : answer_(answer), seen_(seen), whileOpen_(std::move(whileOpen)) {}

 protected:
  int OnInvoked(wxMessageDialog* box) const override {
    if (seen_) {
      seen_->text = box->GetMessage().utf8_string();
      seen_->caption = box->GetCaption().utf8_string();
      seen_->style = box->GetMessageDialogStyle();
      seen_->parent = box->GetParent();
    }
    if (whileOpen_) whileOpen_();
    return answer_;
  }
  wxString GetDefaultDescription() const override { return "a message box"; }

 private:
  int answer_;
  Seen* seen_;
  std::function<void()> whileOpen_;
};

class MonitorWindowTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    App().rebootOnExit = false;
    App().powerOffOnExit = false;
    QuarloFrame::Monitor() = SystemMonitor();
  }
  void TearDown() override {
    App().rebootOnExit = false;
    App().powerOffOnExit = false;
    MainWindowFixture::TearDown();
  }

  // A main window with scripted close rules and its monitor timer stopped: ticks come by hand.
  ScriptedCloseFrame* MakeScriptedFrame(bool promptBeforeExit = true) {
    auto* made = new ScriptedCloseFrame(nullptr, wxID_ANY, "IVAK Quarlo Version 2.4.2.2611",
                                        wxDefaultPosition, wxSize(800, 600), dir);
    frame = made;
    frame->monitorTimer->Stop();
    frame->promptBeforeExit = promptBeforeExit;
    frame->Show();
    PumpEvents(100);
    return made;
  }

  void Tick() {
    wxTimerEvent event(*frame->monitorTimer);
    frame->OnSystemMonitorTimer(event);
  }

  // Runs `code`; any modal dialog it opens fails the test.
  static void NoDialog(const std::function<void()>& code) {
    wxTestingModalHook hook(__FILE__, __LINE__, "NoDialog");
    code();
    hook.CheckUnmetExpectations();
  }

  // A menu command as the menu sends it.
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
  }

  // True once the window is gone; the fixture then has nothing left to destroy.
  bool Closed(const wxWeakRef<QuarloFrame>& window) {
    PumpEvents(100);
    if (window) return false;
    frame = nullptr;
    return true;
  }
};

}  // namespace quarlo_test
