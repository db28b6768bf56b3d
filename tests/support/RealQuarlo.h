// The built Quarlo program as the operator meets it, for end-to-end tests: the real executable
// with its own start-up, on the instrument (boardsim, primary on the battery library's stand-in,
// libkestrane.so), driven only from outside through the X server as an operator would.
//
// Everything lives in a fresh temporary folder:
//   inst/      the installation directory (QUARLO_PATH): icons, help, Quarlo.txt, Quarlo.log
//   home/      HOME and the XDG folders
//   work/      the working folder the program starts in (WorkingDir of Quarlo.txt)
//   chain/     boardsim and primary with their output (boardsim.out, primary.out, primary.ini)
//   registry-machine.ini, registry-user.ini, power.log (QUARLO_POWER_LOG), susi.state (the
//   battery double's readings, re-read by primary on every reading), quarlo.out (the program's
//   standard output and error).
//
// Input goes through XTEST (xdotool): Press() types into whatever has the X input focus, as the
// instrument's keys do with no window manager (the program gives the focus itself); nothing here
// ever gives a window the focus. WaitForFocus() waits until the program has given it to the
// window meant to get the keys (Keys() waits so, then presses); Click() moves the pointer and
// clicks.
// Nothing is set inside the program. Dialogs and message boxes are found by their title;
// DialogText() reads what a message box says (its selectable text, through the PRIMARY
// selection).
//
// Use (the test runs under tests/netns-run and an X display of its own, no window manager; in
// CMake: quarlo_add_real_quarlo_test(NAME ... SOURCES ...)):
//   quarlo_test::RealQuarlo quarlo("my_test");
//   quarlo.WriteMachineRegistry(28);                  // optional: the default is written on Start
//   ASSERT_TRUE(quarlo.StartInstrument({"--boards", "std,std,trig:4"}, 3)) << quarlo.Error();
//   ASSERT_TRUE(quarlo.Start()) << quarlo.Error();    // the program and its main window
//   quarlo.Press("F2");                               // a new acquisition; F2 again arms it
//   quarlo.Chain().Say("fire");                       // boardsim's shot
//   ASSERT_TRUE(quarlo.WaitForFocus(quarlo.MainWindow())) << quarlo.Focused();
//   quarlo.Press("BackSpace");
//   const unsigned long box = quarlo.WaitForWindow("Confirm?", 10000);
//   ASSERT_TRUE(quarlo.WaitForFocus(box)) << quarlo.Focused();
//   EXPECT_EQ(quarlo.FocusedDialogText(), "Delete last shot?");
//   quarlo.Press("alt+y");
//   EXPECT_TRUE(quarlo.WaitForFile(quarlo.work + "/DAT_0001.sg2", 10000));
//   quarlo.Close(quarlo.MainWindow());
//   EXPECT_EQ(quarlo.Wait(20000), 0);
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/support/InstrumentChain.h"
#include "support/ChildProcess.h"

namespace quarlo_test {

class RealQuarlo {
 public:
  // The main window's title.
  static const char* const kTitle;
  // Battery readings of the stand-in: 12.45 V, auxiliary 13.2 V, external power.
  static const char* const kHealthyBattery;
  // 9.0 V, no auxiliary battery, no external power: the automatic power-off follows.
  static const char* const kLowBattery;

  // Makes the folders and the program's environment; writes nothing the program reads yet.
  explicit RealQuarlo(const std::string& name);
  // Ends the program (killed if it still runs), primary and boardsim, and removes the folder
  // unless the running test has failed.
  ~RealQuarlo();
  RealQuarlo(const RealQuarlo&) = delete;
  RealQuarlo& operator=(const RealQuarlo&) = delete;

  // The instrument's identity in registry-machine.ini, NumberOfChannels = `channels`.
  void WriteMachineRegistry(int channels);
  // Quarlo.txt as it stands (the settings file the program reads at start).
  void WriteSettings(const std::string& text);
  // The battery double's readings (susi.state), e.g. kLowBattery.
  void SetBattery(const std::string& state);

  // Starts boardsim with `boardsimArgs` (its --boards among them) for `boards` boards and primary
  // on the battery double, and waits until every board runs. False with Error() otherwise.
  bool StartInstrument(const std::vector<std::string>& boardsimArgs, int boards);
  acq_test::InstrumentChain& Chain() { return *chain_; }

  // Starts the program (writing a 28-channel registry unless one exists) and waits until its main
  // window shows. False with Error() otherwise.
  bool Start(const std::vector<std::string>& args = {}, int timeoutMs = 30000);
  pid_t Pid() const;
  unsigned long MainWindow() const { return mainWindow_; }
  bool Running();
  // The exit status once the program ended within `ms` (128 + signal after a signal).
  std::optional<int> Wait(int ms);
  // Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW).
  bool Close(unsigned long window);

  // Keys typed through XTEST into whatever has the X input focus now, as the instrument's keypad
  // types them (xdotool key syntax, e.g. "F2", "ctrl+F1", "BackSpace", "alt+y"), `delayMs` apart:
  // no window is given the focus and the pointer stays where it is.
  bool Press(const std::string& keys, int delayMs = 100);
  // Whether the program gives `window` the X input focus within `timeoutMs`; nothing is given it.
  bool WaitForFocus(unsigned long window, int timeoutMs = 20000) const;
  // Press() once `window` has the focus (WaitForFocus); false, with nothing typed, when it never
  // gets it.
  bool Keys(unsigned long window, const std::string& keys, int delayMs = 100);
  // Text typed into the window that has the focus (a dialog's field), character by character.
  bool Type(const std::string& text, int delayMs = 20);
  // A click of `button` at (x, y) inside `window`.
  bool Click(unsigned long window, int x, int y, int button = 1);

  // The program's visible windows and their titles.
  std::vector<unsigned long> Windows() const;
  std::string Title(unsigned long window) const;
  // Those titles, each quoted, for failure messages.
  std::string WindowTitles() const;
  // The first visible window whose title contains `title` (and is not the main window), 0 when
  // none shows within `timeoutMs`.
  unsigned long WaitForWindow(const std::string& title, int timeoutMs = 10000) const;
  // Waits until `window` no longer shows.
  bool WaitForWindowGone(unsigned long window, int timeoutMs = 10000) const;
  // The text of the message box or question that has the focus, as the box shows it, read with
  // Press() only.
  std::string FocusedDialogText();
  // The same of `window` once it has the focus (WaitForFocus); "" when it never gets it.
  std::string DialogText(unsigned long window);
  // The window that has the X input focus (0 for none, 1 for the window under the pointer).
  unsigned long FocusWindow() const;
  // Which window has the focus, with its title, for failure messages.
  std::string Focused() const;
  // The X server's top-level windows from the bottom of the stack to its top.
  static std::vector<unsigned long> Stacking();
  // The pointer's position on the screen.
  static std::pair<int, int> Pointer();
  // A window's place and size on the screen, and the screen's size.
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };
  static Rect Geometry(unsigned long window);
  static Rect Screen();
  // The window a window says it belongs to (WM_TRANSIENT_FOR; 0 for none).
  static unsigned long TransientFor(unsigned long window);
  // How many pixels the screen shows in red, green, blue within `window`'s rectangle, or within
  // `area` of it (in the window's coordinates).
  static int CountColour(unsigned long window, int red, int green, int blue);
  static int CountColour(unsigned long window, const Rect& area, int red, int green, int blue);

  // Waits until `path` exists.
  static bool WaitForFile(const std::string& path, int timeoutMs = 10000);
  // A file's bytes ("" when it is missing).
  static std::string Read(const std::string& path);
  // The power requests the program handed on ("poweroff\n", "reboot\n" or "").
  std::string PowerLog() const { return Read(root + "/power.log"); }
  // What the program wrote on its standard output and error.
  std::string Output() const { return Read(root + "/quarlo.out"); }
  // The last failure of StartInstrument or Start.
  const std::string& Error() const { return error_; }

  std::string root, inst, home, work, chainDir;
  std::map<std::string, std::string> env;  // the program's environment on top of the test's

 private:
  std::string ReadDialogText(const std::function<bool(const std::string&)>& press);

  std::string error_;
  std::unique_ptr<acq_test::InstrumentChain> chain_;
  std::unique_ptr<ChildProcess> program_;
  unsigned long mainWindow_ = 0;
};

}  // namespace quarlo_test
