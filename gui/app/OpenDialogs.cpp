// Ending the program's modal dialogs: wx's own through EndModal, the native message boxes
// through the X server (WM_DELETE_WINDOW to this process's mapped modal windows).
#include "gui/app/OpenDialogs.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <vector>

namespace {

// A 32-bit property of a window as a list; empty when missing.
std::vector<unsigned long> Property(Display* display, Window window, Atom name, Atom type) {
  std::vector<unsigned long> values;
  Atom actual;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, name, 0, 64, False, type, &actual, &format, &items,
                         &after, &data) == Success &&
      data && format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + items);
  }
  if (data) XFree(data);
  return values;
}

// Asks each mapped modal window of this process to close; returns how many there were.
int CloseNativeModalWindows() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  const Atom stateAtom = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom modalAtom = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  const unsigned long pid = static_cast<unsigned long>(getpid());
  int found = 0;

  // The top-level windows: the root's children, and theirs where a window manager frames them.
  std::vector<Window> candidates;
  Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      candidates.push_back(children[i]);
      Window* inner = nullptr;
      unsigned innerCount = 0;
      Window r, p;
      if (XQueryTree(display, children[i], &r, &p, &inner, &innerCount)) {
        for (unsigned j = 0; j < innerCount; ++j) candidates.push_back(inner[j]);
        if (inner) XFree(inner);
      }
    }
    if (children) XFree(children);
  }
  for (Window window : candidates) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
      continue;
    }
    const std::vector<unsigned long> owner = Property(display, window, pidAtom, XA_CARDINAL);
    if (owner.empty() || owner[0] != pid) continue;
    bool modal = false;
    for (unsigned long state : Property(display, window, stateAtom, XA_ATOM)) {
      modal = modal || state == modalAtom;
    }
    if (!modal) continue;
    ++found;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return found;
}

}  // namespace

int EndOpenDialogs() {
  // The toolkit's own modal dialogs, innermost (last made) first.
  for (auto node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious()) {
    auto* dialog = dynamic_cast<wxDialog*>(node->GetData());
    if (dialog && dialog->IsModal()) {
      dialog->EndModal(wxID_CANCEL);
      return 1;
    }
  }
  return CloseNativeModalWindows();
}
