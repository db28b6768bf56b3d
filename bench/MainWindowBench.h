// The start and end of the main window benchmarks (run them on an X server, e.g. xvfb-run):
// wxWidgets with a plain application object, log lines on standard error (never in a message box
// that waits for an answer), a window event loop of the program's own, and a fresh working folder
// with a settings file of its own, never the user's; the folder and the settings go at the end.
#pragma once

#include <unistd.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "records/SettingsValues.h"

namespace bench {

// Runs what the toolkit has pending, `rounds` times over: events, paints and idle handlers.
inline void PumpRounds(int rounds = 20) {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  for (int i = 0; i < rounds; ++i) {
    wxTheApp->ProcessPendingEvents();
    while (loop->Pending()) loop->Dispatch();
    loop->ProcessIdle();
  }
}

// The toolkit, the event loop and the working folder <temp>/<name>_<pid>, made current, for the
// life of the object. Started() is false without a display (said on standard error).
class MainWindowBench {
 public:
  MainWindowBench(int argc, char** argv, const std::string& name) {
    if (!std::getenv("DISPLAY")) {
      std::fprintf(stderr, "the main window needs a display: run this under xvfb-run\n");
      return;
    }
    wxApp::SetInstance(new App);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    loop_ = std::make_unique<wxGUIEventLoop>();
    active_ = std::make_unique<wxEventLoopActivator>(loop_.get());
    dir = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    wxConfigBase::Set(OpenSettingsFile(wxString::FromUTF8((dir / "Quarlo.txt").string())).release());
    started_ = true;
  }
  // Call after the main window is destroyed and its events pumped.
  ~MainWindowBench() {
    if (!started_) return;
    delete wxConfigBase::Set(nullptr);
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(dir);
    wxEntryCleanup();
  }
  MainWindowBench(const MainWindowBench&) = delete;
  MainWindowBench& operator=(const MainWindowBench&) = delete;

  bool Started() const { return started_; }

  std::filesystem::path dir;  // the working folder

 private:
  class App : public wxApp {
   public:
    bool OnInit() override { return true; }
  };

  bool started_ = false;
  std::unique_ptr<wxGUIEventLoop> loop_;
  std::unique_ptr<wxEventLoopActivator> active_;
};

}  // namespace bench
