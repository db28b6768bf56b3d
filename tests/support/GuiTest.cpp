// Event-loop helpers, captures and screenshots for window tests.
#include "support/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace quarlo_test {

// Runs the test's own event loop, reads pictures of windows back from the X server and finds
// windows of any process through xdotool. A screenshot goes from a window's rectangle to GrabRect,
// which is repeated until SameImage finds two grabs alike, and then to a PNG under ScreensDir.
// Between grabs of the test's own windows PumpEvents has to run, as they paint only while this
// thread dispatches events; for another program's window a plain sleep does. Functions that ask
// Xlib directly open a display connection of their own and close it before they return, so they
// share no X state with wx.
void PumpEvents(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The body runs before the clock is checked, so even 0 ms dispatches one round. The inner loop
  // drains the whole queue without looking at the clock, so a long queue can outlast `ms`.
  do {
    if (wxTheApp) {
      wxTheApp->ProcessPendingEvents();
      wxEventLoopBase* loop = wxEventLoopBase::GetActive();
      if (loop) {
        while (loop->Pending()) loop->Dispatch();
        loop->ProcessIdle();
      } else {
        // Without an active loop there is nothing to call Dispatch on; wxYield handles the pending
        // events instead.
        wxYield();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < end);
}

// The condition is tested before the clock, so one that already holds returns at once without
// running any events. It is called again after every 5 ms of events and once more at the deadline,
// so it must bear being called many times.
bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    PumpEvents(5);
  }
  return true;
}

namespace {

// What the X server shows in a rectangle of the screen, read with XGetImage from the root window:
// a GTK screen device context left the following windows unpainted once its window was gone.
wxImage GrabRect(wxRect rect) {
  // Also catches the empty rectangle that ScreenRectOf returns when it has no window to measure.
  if (rect.width <= 0 || rect.height <= 0) return wxImage();
  Display* display = XOpenDisplay(nullptr);
  if (!display) return wxImage();
  const int screen = DefaultScreen(display);
  // XGetImage fails for a rectangle that reaches past the root window, so only the part on the
  // screen is read. A 200 x 100 window at (-10, 20) gives a 190 x 100 image, whose pixel (0, 0) is
  // then the window's (10, 0).
  rect.Intersect(wxRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)));
  wxImage image;
  if (rect.width > 0 && rect.height > 0) {
    XImage* pixels = XGetImage(display, RootWindow(display, screen), rect.x, rect.y, rect.width,
                               rect.height, AllPlanes, ZPixmap);
    if (pixels) {
      image.Create(rect.width, rect.height, false);
      for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
          const unsigned long pixel = XGetPixel(pixels, x, y);
          // Takes the pixel as 8 bits each of red, green and blue from bit 16 down: 0xFF8000
          // becomes 255, 128, 0.
          image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        }
      }
      XDestroyImage(pixels);
    }
  }
  XCloseDisplay(display);
  return image;
}

// Both rectangles are in screen coordinates because the root window is read. Whatever lies on top
// of the window is therefore in the picture too.
wxImage GrabScreen(wxWindow* window, bool wholeWindow) {
  return GrabRect(wholeWindow ? window->GetScreenRect()
                              : wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize()));
}

bool SameImage(const wxImage& a, const wxImage& b) {
  // Two failed grabs count as the same, so a caller that must wait for a real picture has to check
  // IsOk itself, as SaveWindowScreenshot does.
  if (!a.IsOk() || !b.IsOk()) return a.IsOk() == b.IsOk();
  if (a.GetSize() != b.GetSize()) return false;
  // wxImage holds three bytes per pixel. The cast comes first so that the product is worked out in
  // size_t and not in int.
  const size_t bytes = size_t(a.GetWidth()) * a.GetHeight() * 3;
  return std::equal(a.GetData(), a.GetData() + bytes, b.GetData());
}

}  // namespace

wxImage CaptureWindow(wxWindow* window, bool wholeWindow) {
  window->Refresh();
  window->Update();
  // GTK lays out and paints changed controls over a few frames: wait until the screen holds
  // still (two equal grabs in a row), at most about a second.
  PumpEvents(30);
  wxImage image = GrabScreen(window, wholeWindow);
  for (int i = 0; i < 30; ++i) {
    PumpEvents(30);
    wxImage next = GrabScreen(window, wholeWindow);
    const bool settled = SameImage(image, next);
    image = next;
    if (settled) break;
  }
  // A window that never holds still, such as one with an animation, is returned as it was last
  // grabbed.
  return image;
}

// The colour for a point outside has alpha 0, which tells it from a real black pixel, whose alpha
// is 255.
wxColour PixelAt(const wxImage& image, int x, int y) {
  if (!image.IsOk() || x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
    return wxColour(0, 0, 0, 0);
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

std::string ScreensDir() {
  std::string dir = std::string(QUARLO_BINARY_DIR) + "/screens";
  // With an error code given, a folder that can't be made does not throw here; saving the picture
  // into it fails instead.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::string SaveScreenshot(wxWindow* window, const std::string& name, bool wholeWindow) {
  // SaveFile can't write a PNG until its handler is registered; the check keeps the handlers from
  // being added again on each call.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
  // A dialog larger than its screen hides its buttons under the screen's edge. (The dialog
  // gallery and the small-screen tests show theirs on the instrument's own 800 x 600.)
  if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && !dialog->IsMaximized()) {
    // What its layout needs, not only what it got: fitting a dialog cuts it to the screen.
    wxSize size = dialog->GetSize();
    // The sizer's minimum is a client size, so the window's borders are added before comparing.
    // IncTo grows each axis on its own: a dialog cut to 800 x 600 whose layout needs 700 x 640 is
    // judged as 800 x 640.
    if (wxSizer* sizer = dialog->GetSizer()) size.IncTo(dialog->ClientToWindowSize(sizer->GetMinSize()));
    const wxSize screen = wxGetDisplaySize();
    // An EXPECT and not an ASSERT: the picture is still written when the dialog is too large, and
    // shows what went wrong.
    EXPECT_TRUE(size.x <= screen.x && size.y <= screen.y)
        << name << ": the dialog is " << size.x << " x " << size.y << ", larger than the "
        << screen.x << " x " << screen.y << " screen";
  }
  std::string path = ScreensDir() + "/" + name + ".png";
  wxImage image = CaptureWindow(window, wholeWindow);
  // The path is returned whether or not a picture was written.
  if (image.IsOk()) image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
  return path;
}

unsigned long SaveScreenshotOfTitled(const std::string& title, const std::string& name,
                                    int timeoutMs) {
  // The wait sleeps without running events, so a window that needs more events on this thread
  // before it shows is not found.
  const unsigned long window = WaitForWindow(getpid(), title, timeoutMs);
  if (!window) return 0;
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
  // Let the dialog paint, then keep the first of two equal grabs. The program fits a window that
  // came up larger than the screen once it is mapped: where it lies counts after that.
  wxImage image = GrabRect(ScreenRectOf(window));
  for (int i = 0; i < 30; ++i) {
    PumpEvents(30);
    wxImage next = GrabRect(ScreenRectOf(window));
    const bool settled = SameImage(image, next);
    image = next;
    if (settled) break;
  }
  const wxRect rect = ScreenRectOf(window);
  const wxSize screen = wxGetDisplaySize();
  // GetRight and GetBottom are the last pixels inside the rectangle: a window 800 wide at x = 0
  // ends at 799 and still fits a screen 800 wide.
  EXPECT_TRUE(rect.x >= 0 && rect.y >= 0 && rect.GetRight() < screen.x && rect.GetBottom() < screen.y)
      << name << ": \"" << title << "\" lies at " << rect.x << ", " << rect.y << ", "
      << rect.width << " x " << rect.height << ", not wholly on the " << screen.x << " x "
      << screen.y << " screen";
  if (image.IsOk()) {
    image.SaveFile(wxString::FromUTF8(ScreensDir() + "/" + name + ".png"), wxBITMAP_TYPE_PNG);
  }
  return window;
}

std::string SaveWindowScreenshot(unsigned long window, const std::string& name) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
  // The other program paints on its own time: wait until two grabs agree, at most about 3 s.
  wxImage image = GrabRect(ScreenRectOf(window));
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    wxImage next = GrabRect(ScreenRectOf(window));
    const bool settled = SameImage(image, next);
    image = next;
    // Two failed grabs are alike as well, so the loop goes on until there is a picture, giving a
    // window that can't be read yet time to appear.
    if (settled && image.IsOk()) break;
  }
  const std::string path = ScreensDir() + "/" + name + ".png";
  if (image.IsOk()) image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
  return path;
}

// The exit status is dropped, and a pipe that can't be opened gives an empty string, so callers
// see a failed command only as missing output.
std::string CommandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

std::vector<unsigned long> VisibleWindowsOf(int pid) {
  std::vector<unsigned long> windows;
  std::istringstream lines(
      CommandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
  // xdotool prints one decimal id per line; with no match there is nothing to read and the list
  // stays empty.
  for (unsigned long window; lines >> window;) windows.push_back(window);
  return windows;
}

std::string WindowTitle(unsigned long window) {
  std::string title = CommandOutput("xdotool getwindowname " + std::to_string(window) + " 2>/dev/null");
  while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
  return title;
}

unsigned long WaitForWindow(int pid, const std::string& title, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    for (unsigned long window : VisibleWindowsOf(pid)) {
      // An empty `title` matches the first visible window. The search is made at least once, even
      // with a timeout of 0.
      if (WindowTitle(window).find(title) != std::string::npos) return window;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return 0;
}

bool RequestClose(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XEvent event{};
  // The message a window manager sends: type WM_PROTOCOLS in 32-bit format, with the protocol's
  // atom in the first slot and a timestamp in the second.
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask the event goes to the client that created the window. The result says that
  // it was sent, not that the window closed: the program may ask first or refuse.
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0;
}

wxRect ScreenRectOf(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return wxRect();
  wxRect rect;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes)) {
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the window's own origin is translated to the root window.
    XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child);
    rect = wxRect(x, y, attributes.width, attributes.height);
  }
  XCloseDisplay(display);
  return rect;
}

std::vector<unsigned long> StackingOrder() {
  std::vector<unsigned long> windows;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return windows;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    // XQueryTree lists the root's children from bottom to top. The list belongs to the caller and
    // is null when there are no children.
    windows.assign(children, children + count);
    if (children) XFree(children);
  }
  XCloseDisplay(display);
  return windows;
}

unsigned long FocusedXWindow() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  Window focus = 0;
  int revert = 0;
  // The answer can also be None (0) or PointerRoot (1), neither of which is a window.
  XGetInputFocus(display, &focus, &revert);
  XCloseDisplay(display);
  return focus;
}

bool PressKeys(unsigned long window, const std::string& keys) {
  const std::string id = std::to_string(window);
  // One xdotool run does both steps: `--sync` waits until the focus has moved before the keys are
  // sent. `keys` is not quoted, so several keys may be given with spaces between them.
  return std::system(("xdotool windowfocus --sync " + id + " key --window " + id + " " + keys +
                      " >/dev/null 2>&1")
                         .c_str()) == 0;
}

}  // namespace quarlo_test
