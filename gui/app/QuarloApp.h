// The operator program's application object: one instance per user, the settings file and the
// start-up log in the installation directory, the translations, the main window, and at the end
// the reboot or power-off the exit commands asked for.
#pragma once

#include <wx/wx.h>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/gdicmn.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/snglinst.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gui/app/PowerControl.h"

#include "records/ErrorMessage.h"

class QuarloApp : public wxApp {
 public:
  QuarloApp();
  ~QuarloApp() override;

  // Start-up; false ends the program at once (a second instance of the same user).
  bool OnInit() override;
  // After the main window is gone: frees the instance name, flushes the settings and reboots or
  // powers off when asked. Returns 0.
  int OnExit() override;

  // The installation directory (see StartupPaths::FindInstallDirectory).
  static wxString FindInstallDirectory(const wxString& argv0, const wxString& workingDirectory,
                                       const wxString& variableName);
  // Where start-up puts the mouse pointer: 10 pixels right of the window, at half its height,
  // kept on the screen.
  static wxPoint StartupPointerPosition(const wxRect& window, const wxSize& screen);
  // Moves the pointer there for a window that is shown.
  static void PlacePointer(wxWindow* window);
  // The program's status-code message box (ShowErrorMessage): a modal message dialog on the
  // topmost modal window of the program (ProgramWindows::BoxParent), OK button, error or
  // information icon.
  static void ShowMessageDialog(const wxString& text, const wxString& caption, MessageIcon icon);

  // The program's hooks into the layers below the windows: the acquisition's message boxes and
  // questions on the topmost modal window, the status-code message box, the header dialog's
  // on-screen keyboard, the power control of the exit commands and the following of the modal
  // dialogs that gives every box its parent. Start-up installs them; so does the
  // window tests' application object, which must install the same.
  void InstallServices();
  // The names of the hooks InstallServices installs that are not in place now.
  std::vector<std::string> MissingServices() const;

  // A translation set for a toolkit language code, catalogs beside the installation directory.
  bool InitLocale(int language);
  // A translation set by name, catalogs inside the installation directory; the caller rebuilds
  // the menu bar. `convertEncoding` has no meaning with Unicode text.
  bool ChangeLanguage(const wxString& name, const wxString& shortName, const wxString& localeName,
                      bool loadDefault, bool convertEncoding);

  wxSingleInstanceChecker* instanceChecker = nullptr;
  wxString title;
  wxFileConfig* config = nullptr;
  wxLocale* locale = nullptr;
  FILE* logFile = nullptr;
  wxLogStderr* startupLog = nullptr;
  bool powerOffOnExit = false;
  bool rebootOnExit = false;
  std::unique_ptr<PowerControl> powerControl;

 private:
  wxString ProgramPath() const;
};

wxDECLARE_APP(QuarloApp);
