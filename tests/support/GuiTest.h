// Support for window tests under Xvfb: the event loop, pixel probes and screenshots into
// build/screens/. The test main (gui_test_main.cpp) runs the tests inside a real wxApp.
#pragma once
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/image.h>
#include <wx/window.h>

#include <chrono>
#include <functional>
#include <string>

namespace quarlo_test {

// Dispatches pending events and idle handlers for about `ms` milliseconds.
void PumpEvents(int ms = 50);

// Runs the event loop until `done` holds or `timeoutMs` passed; returns `done()`.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// What the window shows on screen now (client area, or the whole window with `wholeWindow`),
// read back from the X server after the pending paints ran.
wxImage CaptureWindow(wxWindow* window, bool wholeWindow = false);

// The colour of one pixel of a capture; (0,0,0,0) outside it.
wxColour PixelAt(const wxImage& image, int x, int y);

// Writes `window`'s capture as build/screens/<name>.png and returns the path.
std::string SaveScreenshot(wxWindow* window, const std::string& name, bool wholeWindow = true);

// The folder build/screens/ (made on first use).
std::string ScreensDir();

}  // namespace quarlo_test
