// The screen of the record view benchmarks (run them on an X server, e.g. xvfb-run): the toolkit
// started with a plain application object and a window event loop of the program's own, a record
// window in an MDI parent with its view grown to a chosen size, and the timing of what is drawn,
// ending with a round trip to the X server.
#pragma once

#include <X11/Xlib.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/mdi.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "bench/BenchTiming.h"
#include "display/ViewOptions.h"
#include "gui/record/RecordView.h"
#include "gui/record/RecordViewFrame.h"
#include "records/SeismicRecord.h"

namespace bench {

// Runs what the toolkit has pending for `ms` milliseconds: events, paints and idle handlers.
inline void Pump(int ms = 30) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  do {
    wxTheApp->ProcessPendingEvents();
    while (loop->Pending()) loop->Dispatch();
    loop->ProcessIdle();
    wxMilliSleep(1);
  } while (Clock::now() < end);
}

// Waits until the X server has done everything the program sent it.
inline void SyncX() {
  const wxDisplayInfo info = wxGetDisplayInfo();
  if (info.type == wxDisplayX11 && info.dpy) XSync(static_cast<Display*>(info.dpy), False);
}

// Seconds of f, ending with a round trip to the X server.
template <typename F>
double TimeOnScreen(F&& f) {
  SyncX();
  const auto start = Clock::now();
  f();
  SyncX();
  return Seconds(Clock::now() - start);
}

// wxWidgets on the display with a plain wxApp: no settings file created on demand, a window
// event loop active, the log off. Started() is false, said on standard error, without a display.
class ScreenApp {
 public:
  ScreenApp(int argc, char** argv) {
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
      std::fprintf(stderr, "no display: run on an X server (xvfb-run)\n");
      return;
    }
    wxConfigBase::DontCreateOnDemand();
    loop_ = std::make_unique<wxGUIEventLoop>();
    active_ = std::make_unique<wxEventLoopActivator>(loop_.get());
    wxLog::EnableLogging(false);
    started_ = true;
  }
  ~ScreenApp() {
    if (!started_) return;
    wxTheApp->OnExit();
    wxEntryCleanup();
    active_.reset();
    loop_.reset();
  }
  ScreenApp(const ScreenApp&) = delete;
  ScreenApp& operator=(const ScreenApp&) = delete;

  bool Started() const { return started_; }

 private:
  bool started_ = false;
  std::unique_ptr<wxGUIEventLoop> loop_;
  std::unique_ptr<wxEventLoopActivator> active_;
};

// A record window (details hidden) in an MDI parent at the top left of the screen, the parent
// grown until the view's client area is `viewSize`, the view drawn once. The record is made once
// the parent is on screen; the window takes it and `options`. Both windows are destroyed at the
// end.
class RecordOnScreen {
 public:
  RecordOnScreen(SeismicRecord* (*makeRecord)(), ViewOptions* options, wxSize viewSize) {
    parent = new wxMDIParentFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1200, 900));
    parent->Show();
    Pump();
    window = new RecordViewFrame(parent, "bench", makeRecord(), options, "bench");
    window->Show();
    window->ShowDetails(false);
    Pump();
    view = window->recordView;
    for (int i = 0; i < 5; ++i) {
      const wxSize client = view->GetClientSize();
      if (client == viewSize) break;
      parent->SetSize(parent->GetSize() + viewSize - client);
      Pump(300);
    }
    view->Refresh();
    view->Update();
    Pump();
  }
  ~RecordOnScreen() {
    window->Destroy();
    Pump();
    parent->Destroy();
    Pump();
  }
  RecordOnScreen(const RecordOnScreen&) = delete;
  RecordOnScreen& operator=(const RecordOnScreen&) = delete;

  wxMDIParentFrame* parent = nullptr;
  RecordViewFrame* window = nullptr;
  RecordView* view = nullptr;
};

}  // namespace bench
