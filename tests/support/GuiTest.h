// Support for window tests under Xvfb: the event loop, pixel probes and screenshots into
// build/screens/. The test main (gui_test_main.cpp) runs the tests inside a real wxApp.
#pragma once
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/window.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Readable colours in test messages.
inline void PrintTo(const wxColour& colour, std::ostream* out) {
  *out << "rgb(" << int(colour.Red()) << "," << int(colour.Green()) << "," << int(colour.Blue())
       << ")";
}

namespace quarlo_test {

// The test program's application object, made by the window-test main. A program that needs an
// application of its own defines this function; the main's own (a plain wxApp) is the default.
wxApp* MakeTestApp();

// Dispatches pending events and idle handlers for about `ms` milliseconds.
void PumpEvents(int ms = 50);

// Runs the event loop until `done` holds or `timeoutMs` passed; returns `done()`.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// What the window shows on screen now (client area, or the whole window with `wholeWindow`),
// read back from the X server after the pending paints ran.
wxImage CaptureWindow(wxWindow* window, bool wholeWindow = false);

// The colour of one pixel of a capture; (0,0,0,0) outside it.
wxColour PixelAt(const wxImage& image, int x, int y);

// Writes `window`'s capture as build/screens/<name>.png and returns the path. A dialog (unless
// maximised) whose layout needs more than the screen fails the test.
std::string SaveScreenshot(wxWindow* window, const std::string& name, bool wholeWindow = true);

// Writes the capture of this process's visible window whose title contains `title` (a native
// dialog, which has no wxWindow to capture) as build/screens/<name>.png. Returns the X window,
// 0 when none showed within `timeoutMs`. A window that does not lie wholly on the screen fails
// the test.
unsigned long SaveScreenshotOfTitled(const std::string& title, const std::string& name,
                                     int timeoutMs = 3000);

// The folder build/screens/ (made on first use).
std::string ScreensDir();

// Other programs' windows on this display, for process tests.
// The visible windows of process `pid` (xdotool search --onlyvisible --pid).
std::vector<unsigned long> VisibleWindowsOf(int pid);
// A window's title.
std::string WindowTitle(unsigned long window);
// Waits until process `pid` shows a window whose title contains `title`; 0 after `timeoutMs`.
unsigned long WaitForWindow(int pid, const std::string& title, int timeoutMs = 20000);
// Writes what another program's window shows as build/screens/<name>.png, once its picture holds
// still; returns the path.
std::string SaveWindowScreenshot(unsigned long window, const std::string& name);
// Where a window lies on the screen, as the X server has it; empty when it is gone.
wxRect ScreenRectOf(unsigned long window);
// The top-level windows of the display, from the bottom of the stack to its top.
std::vector<unsigned long> StackingOrder();
// The window that has the X input focus.
unsigned long FocusedXWindow();
// Asks a window to close, as a window manager's close button does (WM_DELETE_WINDOW).
bool RequestClose(unsigned long window);
// Gives a window the keyboard focus and presses keys in it (xdotool syntax: "Return").
bool PressKeys(unsigned long window, const std::string& keys);
// Runs a shell command and returns its standard output.
std::string CommandOutput(const std::string& command);

}  // namespace quarlo_test
