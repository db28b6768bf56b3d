// What the acquisition state field of the built program's status bar shows, read off the screen
// as the operator sees it: the field's background colour ("No data" on black, "Data in memory"
// on blue, "<<< ARMED >>>" on green). The field is 220 pixels wide in the bar at the bottom of the
// main window; no other part of the bar or the window paints a run of that length in one of
// these colours. Preview stacking's "Accept or reject?" is on yellow green. For the end-to-end tests and benchmarks of the real program (RealQuarlo.h).
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace quarlo_test {

enum class StateShown { Other, NoData, DataInMemory, Armed, AcceptOrReject };

inline const char* StateShownName(StateShown state) {
  switch (state) {
    case StateShown::NoData:
      return "No data";
    case StateShown::DataInMemory:
      return "Data in memory";
    case StateShown::Armed:
      return "<<< ARMED >>>";
    case StateShown::AcceptOrReject:
      return "Accept or reject?";
    case StateShown::Other:
      break;
  }
  return "another state";
}

// The state the main window's acquisition field shows now; Other for any other colour, an empty
// field, or a field hidden under another window.
inline StateShown ShownState(unsigned long mainWindow) {
  constexpr int kRows = 60;             // the status bar lies in the window's bottom rows
  constexpr int kShortest = 200;        // the field's control: 220 pixels less its margins
  constexpr int kLongest = 222;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return StateShown::Other;
  StateShown shown = StateShown::Other;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, mainWindow, &attributes) && attributes.map_state == IsViewable) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, mainWindow, attributes.root, 0, 0, &x, &y, &child);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    const int left = std::max(x, 0);
    const int right = std::min(x + attributes.width, screenWidth);
    const int bottom = std::min(y + attributes.height, screenHeight);
    const int top = std::max(bottom - kRows, std::max(y, 0));
    if (right > left && bottom > top) {
      XImage* image = XGetImage(display, attributes.root, left, top, unsigned(right - left),
                                unsigned(bottom - top), AllPlanes, ZPixmap);
      if (image) {
        for (int row = 0; row < bottom - top && shown == StateShown::Other; ++row) {
          unsigned long colour = 0;
          int run = 0;
          for (int column = 0; column <= right - left; ++column) {
            const unsigned long pixel =
                column < right - left ? XGetPixel(image, column, row) & 0xFFFFFF : ~0ul;
            if (run > 0 && pixel == colour) {
              ++run;
              continue;
            }
            if (run >= kShortest && run <= kLongest) {
              if (colour == 0x000000) shown = StateShown::NoData;
              if (colour == 0x0000FF) shown = StateShown::DataInMemory;
              if (colour == 0x00FF00) shown = StateShown::Armed;
              if (colour == 0x99CC32) shown = StateShown::AcceptOrReject;
              if (shown != StateShown::Other) break;
            }
            colour = pixel;
            run = 1;
          }
        }
        XDestroyImage(image);
      }
    }
  }
  XCloseDisplay(display);
  return shown;
}

}  // namespace quarlo_test
