// The acquisition field of the built program's status bar read off the screen through Xlib.
#include "support/StateField.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace quarlo_test {

// Copies the window's bottom strip from the screen and scans it row by row, top to bottom, for a
// horizontal run of one colour about as long as the field is wide; that run's colour decides the
// state. Without such a run, or when the display, window or image cannot be had, the answer is
// Other. Each call opens and closes its own X connection.
StateShown ShownState(unsigned long mainWindow) {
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
    // XGetImage fails with BadMatch if the rectangle leaves the screen, so it is clipped first: x
    // = -10 and width 800 on a 640-pixel screen give columns 0 to 639.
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
          // One step past the last column reads ~0ul, which no masked 24-bit pixel can equal, so a
          // run touching the right edge is still ended and measured.
          for (int column = 0; column <= right - left; ++column) {
            const unsigned long pixel =
                column < right - left ? XGetPixel(image, column, row) & 0xFFFFFF : ~0ul;
            if (run > 0 && pixel == colour) {
              ++run;
              continue;
            }
            // Longer runs, such as an 800-pixel black line, are passed over.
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
