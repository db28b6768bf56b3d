// Start-up and end of the operator's program.
#include "gui/app/QuarloApp.h"

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>

#include "acquisition/AcquisitionPrompt.h"
#include "display/StartupPaths.h"
#include "display/SystemReports.h"
#include "gui/app/AcquisitionLink.h"
#include "gui/app/KeysTypedAhead.h"
#include "gui/app/MessageBoxes.h"
#include "gui/app/PowerControl.h"
#include "gui/app/ProgramWindows.h"
#include "gui/app/QuarloFrame.h"
#include "gui/app/Translations.h"
#include "gui/app/VirtualKeyboard.h"
#include "gui/setup/HeaderInfoDialog.h"
#include "records/ErrorMessage.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"

namespace {

constexpr const char* kVariable = "QUARLO_PATH";

// The acquisition's messages and questions as modal message boxes on the topmost modal window of
// the program, else the main window.
class MessageBoxPrompt : public AcquisitionPrompt {
 public:
  void ShowMessage(const wxString& text, const wxString& caption, PromptIcon icon) override {
    ShowMessageBox(Parent(), text, caption, IconStyle(icon));
  }
  bool AskYesNo(const wxString& text, const wxString& caption) override {
    wxMessageDialog box(Parent(), text, caption, wxYES_NO | wxICON_QUESTION);
    return box.ShowModal() == wxID_YES;
  }

 private:
  static wxWindow* Parent() { return ProgramWindows::BoxParent(); }
  static long IconStyle(PromptIcon icon) {
    switch (icon) {
      case PromptIcon::Warning: return wxICON_WARNING;
      case PromptIcon::Error: return wxICON_ERROR;
      case PromptIcon::Question: return wxICON_QUESTION;
      case PromptIcon::Information: break;
    }
    return wxICON_INFORMATION;
  }
};

MessageBoxPrompt gMessageBoxPrompt;

}  // namespace

void QuarloApp::InstallServices() {
  SetErrorMessagePresenter(ShowMessageDialog);
  SetAcquisitionPrompt(&gMessageBoxPrompt);
  // Ctrl+9 in the header dialog opens the on-screen keyboard.
  HeaderInfoDialog::SetKeyboardFactory([](wxWindow* parent) { return new VirtualKeyboard(parent); });
  if (!powerControl) powerControl = PowerControl::Create();
  // Every box finds its parent among the modal dialogs that run.
  ProgramWindows::FollowModalDialogs();
}

std::vector<std::string> QuarloApp::MissingServices() const {
  std::vector<std::string> missing;
  AcquisitionPrompt* prompt = SetAcquisitionPrompt(nullptr);
  SetAcquisitionPrompt(prompt);
  if (prompt != &gMessageBoxPrompt) missing.push_back("acquisition prompt");
  ErrorMessagePresenter presenter = SetErrorMessagePresenter(nullptr);
  if (!presenter) missing.push_back("error message presenter");
  SetErrorMessagePresenter(std::move(presenter));
  if (!HeaderInfoDialog::HasKeyboardFactory()) missing.push_back("on-screen keyboard");
  if (!powerControl) missing.push_back("power control");
  if (!ProgramWindows::FollowsModalDialogs()) missing.push_back("modal dialog follower");
  return missing;
}

void QuarloApp::ShowMessageDialog(const wxString& text, const wxString& caption,
                                  MessageIcon icon) {
  ShowMessageBox(ProgramWindows::BoxParent(), text, caption,
                 icon == MessageIcon::Error ? wxICON_ERROR : wxICON_INFORMATION);
}

QuarloApp::QuarloApp() = default;

QuarloApp::~QuarloApp() {
  wxLog* last = wxLog::SetActiveTarget(nullptr);
  if (last != startupLog) delete last;
  delete startupLog;
  startupLog = nullptr;
  if (logFile) std::fclose(logFile);
  logFile = nullptr;
  if (config) {
    if (wxConfigBase::Get(false) == config) wxConfigBase::Set(nullptr);
    config->Flush(true);
    delete config;
    config = nullptr;
  }
  delete locale;
  locale = nullptr;
  delete instanceChecker;
  instanceChecker = nullptr;
}

wxString QuarloApp::ProgramPath() const { return argc > 0 ? wxString(argv[0]) : wxString(); }

wxString QuarloApp::FindInstallDirectory(const wxString& argv0, const wxString& workingDirectory,
                                         const wxString& variableName) {
  return StartupPaths::FindInstallDirectory(argv0, workingDirectory, variableName);
}

wxPoint QuarloApp::StartupPointerPosition(const wxRect& window, const wxSize& screen) {
  const int x = window.x + window.width + 10;
  const int y = window.y + window.height / 2;
  return wxPoint(std::clamp(x, 0, std::max(0, screen.x - 1)),
                 std::clamp(y, 0, std::max(0, screen.y - 1)));
}

bool QuarloApp::OnInit() {
  instanceChecker = new wxSingleInstanceChecker;
  if (instanceChecker->Create("Quarlo-" + wxGetUserId(), wxGetHomeDir()) &&
      instanceChecker->IsAnotherRunning()) {
    // The box is the program's only window: with no window manager it takes the keys itself.
    ProgramWindows::KeepFocusAndOrder(true);
    wxMessageDialog box(nullptr, _("Another program instance is already running, aborting."),
                        _("Error"), wxOK | wxICON_ERROR);
    box.ShowModal();
    ProgramWindows::KeepFocusAndOrder(false);
    return false;
  }

  const wxString installDirectory = FindInstallDirectory(ProgramPath(), wxEmptyString, kVariable);

  // The settings file keeps its absolute name: the working directory changes with the settings.
  config = OpenSettingsFile(StartupPaths::SettingsFile(installDirectory)).release();
  config->SetAppName("Quarlo");
  config->SetVendorName("IVAK Instrument AB");
  wxConfigBase::Set(config);

  logFile = std::fopen(StartupPaths::StartupLogFile(installDirectory).fn_str(), "w");
  if (logFile) {
    startupLog = new wxLogStderr(logFile);
    wxLog::SetActiveTarget(startupLog);
  }

  InitLocale(wxLANGUAGE_DEFAULT);
  wxFileSystem::AddHandler(new wxArchiveFSHandler);
  InstallServices();
  SystemConfig::GetInstance();
  // The boards' own channel count, before the spread is made and the settings are judged
  // against it (told once the main window shows where the registry holds none or another).
  const int boardsChannels = AcquisitionLink::TakeInstrumentChannelCount();

  // Named relative to the folder the program starts in, before the settings change it.
  wxString commandLineFile;
  if (argc > 1) {
    wxFileName file(argv[1]);
    file.MakeAbsolute();
    commandLineFile = file.GetFullPath();
  }

  title = wxString::Format("IVAK %s Version %s", "Quarlo", ProgramVersionText());
  auto* frame = new QuarloFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(800, 600),
                                installDirectory);
  frame->Show(true);
  SetTopWindow(frame);

  PlacePointer(frame);
  // No window manager hands out the keyboard: the main window takes it, and takes it back from
  // every dialog, box and viewer that closes, wherever the pointer was put. Its key focus is put
  // each time before it takes them: the frame puts it itself only once it is active and idle,
  // after a first key that the server may already have delivered.
  wxWeakRef<QuarloFrame> main(frame);
  ProgramWindows::PlaceMainKeyFocusWith(frame, [main] {
    if (main) main->KeepKeyFocus();
  });
  ProgramWindows::KeepFocusAndOrder(true);
  // Keys typed behind one whose command waits go where they would have gone after it.
  KeysTypedAhead::Install();
  // A file named on the command line opens once the main window runs.
  if (!commandLineFile.empty()) {
    frame->CallAfter([frame, commandLineFile] { frame->OpenCommandLineFile(commandLineFile); });
  }
  // Stored settings that start-up did not take (the registry, the settings file, a project
  // named on the command line): the operator is told once which, in one box; first, where the
  // boards' channel count replaces the registry's, that.
  frame->CallAfter([boardsChannels] {
    if (boardsChannels > 0) AcquisitionLink::TellInstrumentChannelCount(boardsChannels);
    SettingsValues::ShowReplaced();
  });
  return true;
}

void QuarloApp::PlacePointer(wxWindow* window) {
  const int display = wxDisplay::GetFromWindow(window);
  const wxSize screen = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetGeometry().GetSize();
  const wxPoint target = window->ScreenToClient(StartupPointerPosition(window->GetRect(), screen));
  window->WarpPointer(target.x, target.y);
}

int QuarloApp::OnExit() {
  ProgramWindows::KeepFocusAndOrder(false);
  delete instanceChecker;
  instanceChecker = nullptr;
  // wx deletes the global configuration after OnExit; the settings file object is ours.
  if (config) {
    config->Flush();
    if (wxConfigBase::Get(false) == config) wxConfigBase::Set(nullptr);
  }
  if (!powerControl) powerControl = PowerControl::Create();
  PerformExitRequest(rebootOnExit, powerOffOnExit, *powerControl);
  // The boxes need the windows that are gone now.
  SetAcquisitionPrompt(nullptr);
  return 0;
}

bool QuarloApp::InitLocale(int language) {
  delete locale;
  bool found = false;
  locale = Translations::Create(
      language,
      StartupPaths::StartupCatalogDirectory(FindInstallDirectory(ProgramPath(), wxEmptyString, kVariable)),
      &found);
  return found;
}

bool QuarloApp::ChangeLanguage(const wxString& name, const wxString& shortName,
                               const wxString& localeName, bool loadDefault, bool) {
  delete locale;
  bool found = false;
  locale = Translations::Create(
      name, shortName, localeName, loadDefault,
      StartupPaths::LanguageCatalogDirectory(FindInstallDirectory(ProgramPath(), wxEmptyString, kVariable)),
      &found);
  return found;
}
