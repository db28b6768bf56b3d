// The built Quarlo program driven from outside: folders, environment, the instrument's processes,
// XTEST input through xdotool and what the X server knows of the program's windows.
#include "support/RealQuarlo.h"

#include "support/Eventually.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace quarlo_test {

namespace {

namespace fs = std::filesystem;

// Sets up a private folder for one run of the program, starts the simulated instrument and the
// program in it, and works the program's windows from outside. The constructor lays out folders,
// battery state and environment; StartInstrument and Start launch the processes and leave the
// reason for a failure in error_. Start also notes the main window, which WaitForWindow then
// passes over when it looks for dialogs. Input goes through xdotool to whatever has the focus, so
// Keys and DialogText first wait for the right window to have it. The destructor ends the program
// and the instrument before it removes the folder.
std::string FreshDir(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as not set. mkdtemp writes the unique ending over the
  // X's in place, which is why the pattern is a string that can be changed.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quarlo-" + name + "-XXXXXX";
  // Without a unique folder the plain name is used; the constructor creates it along with the
  // folders inside.
  if (!mkdtemp(pattern.data())) return "/tmp/quarlo-" + name;
  return pattern;
}

void WriteFile(const std::string& path, const std::string& text) {
  // A new file renamed into place: a reader never sees half of it.
  const std::string next = path + ".new";
  {
    // The inner block closes the stream, and so flushes it, before the rename; otherwise the final
    // name could appear with text still in the buffer.
    std::ofstream out(next, std::ios::binary | std::ios::trunc);
    out << text;
  }
  fs::rename(next, path);
}

// The PRIMARY selection as UTF-8 text, read through a window of our own; "" when nobody owns it.
std::string PrimarySelection(int timeoutMs) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return {};
  // The window is never mapped. It only serves as the address the selection's owner answers to.
  const Window own = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom target = XInternAtom(display, "QUARLO_TEST_SELECTION", False);
  std::string text;
  if (XGetSelectionOwner(display, XA_PRIMARY) != None) {
    // The owner is asked to store its text as UTF-8 in the property `target` of our window and
    // then to report with a SelectionNotify event, which the wait below polls for.
    XConvertSelection(display, XA_PRIMARY, utf8, target, own, CurrentTime);
    XFlush(display);
    XEvent event;
    const bool answered = Eventually(
        [&] { return XCheckTypedWindowEvent(display, own, SelectionNotify, &event) == True; },
        timeoutMs, 10);
    // A property of None means that the owner could not give the selection as UTF-8.
    if (answered && event.xselection.property != None) {
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* data = nullptr;
      // The length counts 32-bit units, so up to 4 MiB are read; True deletes the property once it
      // has been read to its end.
      if (XGetWindowProperty(display, own, target, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                             &items, &after, &data) == Success &&
          data) {
        // `items` counts units of `format` bits: 12 items of format 8 are 12 bytes.
        text.assign(reinterpret_cast<char*>(data), items * (format / 8));
        XFree(data);
      }
    }
  }
  XDestroyWindow(display, own);
  XCloseDisplay(display);
  return text;
}

// Leaves the PRIMARY selection without owner: a window of ours takes it and goes.
void DropPrimarySelection() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  const Window own = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  // The server clears a selection's owner when the owning window is destroyed. Text found
  // afterwards must come from a selection made since then.
  XSetSelectionOwner(display, XA_PRIMARY, own, CurrentTime);
  XDestroyWindow(display, own);
  XCloseDisplay(display);
}

// Characters outside the keymap (non-ASCII) each put on a spare key for good before they are
// typed. xdotool would otherwise map one for the moment and take it away right after the key,
// and a program that reads the keymap again only when it gets to the change finds the key gone
// under load, so the character is lost.
void MapKeysFor(const std::string& text) {
  std::vector<KeySym> wanted;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // Decodes UTF-8: the lead byte gives the length, and its mask keeps the bits that belong to
    // the character. For "ü", 0xC3 0xBC, the length is 2 and the mask 0x1F, so 0xC3 leaves 3, and
    // (3 << 6) | 0x3C is 0xFC.
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    unsigned long code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    // X names a Unicode character by its code point plus 0x01000000, so 0xFC becomes 0x010000FC.
    // ASCII is left out, as the keymap is taken to have it.
    if (code >= 0x80) wanted.push_back(0x01000000 | code);
    i += length;
  }
  if (wanted.empty()) return;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  int first = 0, last = 0;
  XDisplayKeycodes(display, &first, &last);
  int perKey = 0;
  KeySym* map = XGetKeyboardMapping(display, first, last - first + 1, &perKey);
  // The search for empty keys runs down from the highest keycode and goes on from where the last
  // character left it.
  int spare = last;
  for (KeySym keysym : wanted) {
    if (XKeysymToKeycode(display, keysym) != 0) continue;
    for (; spare >= first; --spare) {
      const KeySym* syms = map + (spare - first) * perKey;
      if (std::all_of(syms, syms + perKey, [](KeySym s) { return s == NoSymbol; })) break;
    }
    // With no empty key left, the remaining characters are left to xdotool's own mapping.
    if (spare < first) break;
    // The same character with and without Shift, so the state of Shift does not matter.
    KeySym both[2] = {keysym, keysym};
    XChangeKeyboardMapping(display, spare, 2, both, 1);
    XSync(display, False);
    // `map` was read before the loop and still shows the key just filled as empty; without this
    // step the next character would overwrite it.
    --spare;
  }
  if (map) XFree(map);
  XCloseDisplay(display);
}

}  // namespace

// Looked for anywhere in a window's title, so whatever follows it there does not matter.
const char* const RealQuarlo::kTitle = "IVAK Quarlo Version";
const char* const RealQuarlo::kHealthyBattery = "word.16.09=12450\nword.12.13=0x8001\nword.12.66=13200\n";
const char* const RealQuarlo::kLowBattery = "word.16.09=9000\nword.12.13=1\nword.12.66=0\n";

RealQuarlo::RealQuarlo(const std::string& name) : root(FreshDir(name)) {
  inst = root + "/inst";
  home = root + "/home";
  work = root + "/work";
  chainDir = root + "/chain";
  // The parent folders are made too, so `inst` exists before the icon, the help and later the
  // settings are put in it.
  for (const std::string& dir : {inst + "/icons", home + "/.config", home + "/.cache",
                                 home + "/.local/share", work, chainDir}) {
    fs::create_directories(dir);
  }
  fs::copy_file(std::string(QUARLO_SOURCE_DIR) + "/icons/quarlo.ico", inst + "/icons/quarlo.ico");
  fs::copy(std::string(QUARLO_SOURCE_DIR) + "/help", inst + "/help", fs::copy_options::recursive);
  SetBattery(kHealthyBattery);
  // Home, the XDG folders, the registry files and the power log all point below `root`, so runs do
  // not share settings with each other or with the user's own.
  env = {{"QUARLO_PATH", inst},
         {"HOME", home},
         {"XDG_CONFIG_HOME", home + "/.config"},
         {"XDG_CACHE_HOME", home + "/.cache"},
         {"XDG_DATA_HOME", home + "/.local/share"},
         {"QUARLO_REGISTRY_USER", root + "/registry-user.ini"},
         {"QUARLO_REGISTRY_MACHINE", root + "/registry-machine.ini"},
         {"QUARLO_POWER_LOG", root + "/power.log"},
         {"GDK_BACKEND", "x11"},
         {"NO_AT_BRIDGE", "1"},
         {"GTK_A11Y", "none"}};
}

RealQuarlo::~RealQuarlo() {
  program_.reset();  // killed if still running
  chain_.reset();
  // The folder goes with the processes that wrote into it; a failed test keeps it to be looked
  // into (the program's, primary's and boardsim's output).
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no test info, and the folder is removed.
  if (test && ::testing::Test::HasFailure()) {
    std::fprintf(stderr, "kept for the failed test: %s\n", root.c_str());
    return;
  }
  // The error code keeps a file that can't be removed from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

// Call this before Start to choose the number of channels; Start writes a file for 28 only when
// there is none yet.
void RealQuarlo::WriteMachineRegistry(int channels) {
  WriteFile(root + "/registry-machine.ini",
            "[Config]\nInstrumentType=Kestrane Pro\nSerialNumber=SIM-0001\nNumberOfChannels=" +
                std::to_string(channels) + "\nFullScreenModeEnable=0\n");
}

void RealQuarlo::WriteSettings(const std::string& text) { WriteFile(inst + "/Quarlo.txt", text); }

// Replaces the whole state, not single values. It can be called while primary runs, since
// WriteFile swaps the file in one step.
void RealQuarlo::SetBattery(const std::string& state) { WriteFile(root + "/susi.state", state); }

bool RealQuarlo::StartInstrument(const std::vector<std::string>& boardsimArgs, int boards) {
  // primary finds the battery double by its library name and reads the state file named here.
  const char* oldPath = std::getenv("LD_LIBRARY_PATH");
  // The old path is added only when it is not empty: an empty entry after the colon would make the
  // loader search the current folder.
  const std::string path =
      std::string(QUARLO_SUSI_DIR) + (oldPath && *oldPath ? ":" + std::string(oldPath) : "");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string previousPath = oldPath ? oldPath : "";
  // Set in the test's own environment for the chain's processes to inherit, and put back right
  // after the start, whether or not it succeeded.
  setenv("LD_LIBRARY_PATH", path.c_str(), 1);
  setenv("SUSI_FAKE_STATE", (root + "/susi.state").c_str(), 1);
  chain_ = std::make_unique<acq_test::InstrumentChain>(chainDir, boards, boardsimArgs);
  const bool started = chain_->Start(QUARLO_BOARDSIM_BIN, QUARLO_PRIMARY_BIN, &error_);
  if (oldPath) {
    setenv("LD_LIBRARY_PATH", previousPath.c_str(), 1);
  } else {
    // A variable that was not set is removed again and not left empty.
    unsetenv("LD_LIBRARY_PATH");
  }
  if (!started) return false;
  if (!chain_->WaitForBoardsRunning(boards)) {
    // How primary ended, and the end of its output, come first: the whole output follows.
    const std::string primary = chain_->Output("primary.out");
    // Goes back from 1500 characters before the end to the line break before that, so the excerpt
    // begins with a whole line. With 5000 characters the search starts at 3500; a break at 3480
    // makes the excerpt begin at 3481. Shorter output is given whole.
    const size_t tail = primary.size() > 1500 ? primary.rfind('\n', primary.size() - 1500) : std::string::npos;
    error_ = "the boards did not start (" +
             (chain_->Ended().empty() ? std::string("primary still running") : chain_->Ended()) +
             "); primary's last lines:\n" + (tail == std::string::npos ? primary : primary.substr(tail + 1)) +
             "\nboardsim:\n" + chain_->Output("boardsim.out") + "\nprimary:\n" + primary;
    return false;
  }
  return true;
}

bool RealQuarlo::Start(const std::vector<std::string>& args, int timeoutMs) {
  if (!fs::exists(root + "/registry-machine.ini")) WriteMachineRegistry(28);
  std::vector<std::string> argv{QUARLO_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  program_ = std::make_unique<ChildProcess>(argv, work, env, root + "/quarlo.out");
  // Forgets the window of an earlier start, which would otherwise end the wait below at once.
  mainWindow_ = 0;
  Eventually(
      [&] {
        for (unsigned long window : Windows()) {
          if (Title(window).find(kTitle) != std::string::npos) mainWindow_ = window;
        }
        // A program that has already ended can't show a window any more, so the wait stops early.
        // That is why success is judged by mainWindow_ and not by the wait's result.
        return mainWindow_ != 0 || !program_->Running();
      },
      timeoutMs, 50);
  if (mainWindow_ == 0) {
    error_ = "the main window did not show:\n" + Output();
    return false;
  }
  return true;
}

pid_t RealQuarlo::Pid() const { return program_ ? program_->Pid() : -1; }

bool RealQuarlo::Running() { return program_ && program_->Running(); }

std::optional<int> RealQuarlo::Wait(int ms) {
  if (!program_) return std::nullopt;
  return program_->Wait(ms);
}

// True says only that the request was sent; WaitForWindowGone or Wait tells whether it took
// effect.
bool RealQuarlo::Close(unsigned long window) { return RequestClose(window); }

bool RealQuarlo::Keys(unsigned long window, const std::string& keys, int delayMs) {
  // Nothing gives the window the focus: the keys go only once the program has given it.
  return WaitForFocus(window) && Press(keys, delayMs);
}

bool RealQuarlo::Press(const std::string& keys, int delayMs) {
  // No window is named, so the keys arrive as real input wherever the focus is. `--clearmodifiers`
  // lifts modifiers that are held down, which would change the keys' meaning.
  const std::string command = "xdotool key --clearmodifiers --delay " +
                              std::to_string(delayMs) + " " + keys + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

bool RealQuarlo::Type(const std::string& text, int delayMs) {
  // Has to come before xdotool starts, so that it finds the characters already in the keymap.
  MapKeysFor(text);
  std::string quoted = "'";
  // The text is one word in single quotes for the shell. A quote inside closes the word, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  return std::system(("xdotool type --delay " + std::to_string(delayMs) + " " + quoted +
                      " >/dev/null 2>&1")
                         .c_str()) == 0;
}

bool RealQuarlo::Click(unsigned long window, int x, int y, int button) {
  // x and y count from the window's top left corner. The click itself goes to whatever lies under
  // the pointer, so a window on top would get it.
  return std::system(("xdotool mousemove --sync --window " + std::to_string(window) + " " +
                      std::to_string(x) + " " + std::to_string(y) + " click " +
                      std::to_string(button) + " >/dev/null 2>&1")
                         .c_str()) == 0;
}

std::vector<unsigned long> RealQuarlo::Windows() const {
  // Before the first start Pid() is -1, and no search is made.
  return Pid() > 0 ? VisibleWindowsOf(Pid()) : std::vector<unsigned long>();
}

std::string RealQuarlo::Title(unsigned long window) const { return WindowTitle(window); }

std::string RealQuarlo::WindowTitles() const {
  std::string titles;
  for (unsigned long window : Windows()) titles += "\"" + Title(window) + "\" ";
  return titles;
}

unsigned long RealQuarlo::WaitForWindow(const std::string& title, int timeoutMs) const {
  unsigned long found = 0;
  Eventually(
      [&] {
        for (unsigned long window : Windows()) {
          // The main window is passed over because its title may contain the words looked for as
          // well.
          if (window != mainWindow_ && Title(window).find(title) != std::string::npos) {
            found = window;
            return true;
          }
        }
        return false;
      },
      timeoutMs, 50);
  return found;
}

bool RealQuarlo::WaitForWindowGone(unsigned long window, int timeoutMs) const {
  // Gone means no longer among the visible windows: a hidden window counts, and so does any window
  // of a program that has ended.
  return Eventually(
      [&] {
        for (unsigned long shown : Windows()) {
          if (shown == window) return false;
        }
        return true;
      },
      timeoutMs, 50);
}

std::string RealQuarlo::DialogText(unsigned long window) {
  return WaitForFocus(window) ? FocusedDialogText() : std::string();
}

std::string RealQuarlo::FocusedDialogText() {
  // Unlike DialogText this does not check the focus: it reads the dialog that has it now.
  return ReadDialogText([&](const std::string& keys) { return Press(keys); });
}

std::string RealQuarlo::ReadDialogText(const std::function<bool(const std::string&)>& press) {
  // The box's message is selectable text before its buttons: Shift+Tab moves the focus back from
  // the default button, over the other buttons, onto it, which selects it all (the PRIMARY
  // selection); as many Tabs move the focus back to where it was.
  std::string text;
  // Text selected earlier would otherwise be taken for the dialog's message at the first step.
  DropPrimarySelection();
  int steps = 0;
  // Where the default button is the second of two, the first step lands on the other button and
  // selects nothing, the second reaches the message, and two Tabs lead back. After four steps
  // without text the result is empty.
  while (text.empty() && steps < 4) {
    press("shift+Tab");
    ++steps;
    // Selecting takes the program a moment, so the selection is asked for repeatedly for about a
    // second before the next step back.
    Eventually([&] { return !(text = PrimarySelection(500)).empty(); }, 1000, 100);
  }
  for (int i = 0; i < steps; ++i) press("Tab");
  return text;
}

unsigned long RealQuarlo::FocusWindow() const { return FocusedXWindow(); }

bool RealQuarlo::WaitForFocus(unsigned long window, int timeoutMs) const {
  // 0 is refused because FocusWindow also returns 0 when nothing has the focus, which would pass
  // for a match.
  return window != 0 && Eventually([&] { return FocusWindow() == window; }, timeoutMs, 50);
}

std::string RealQuarlo::Focused() const {
  const unsigned long focus = FocusWindow();
  // 0 and 1 stand for no focus and for focus that follows the pointer; neither has a title to ask
  // for.
  return "the focus is on " + std::to_string(focus) + " \"" + (focus > 1 ? Title(focus) : "") +
         "\"";
}

std::vector<unsigned long> RealQuarlo::Stacking() { return StackingOrder(); }

std::pair<int, int> RealQuarlo::Pointer() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return {-1, -1};
  Window root = 0, child = 0;
  int x = -1, y = -1, wx = 0, wy = 0;
  unsigned mask = 0;
  // Only the position relative to the root window is used; it stays at -1, -1 when there is no
  // display.
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
  XCloseDisplay(display);
  return {x, y};
}

bool RealQuarlo::WaitForFile(const std::string& path, int timeoutMs) {
  // The file's presence is all that is checked; its writer may not have finished.
  return Eventually([&] { return fs::exists(path); }, timeoutMs, 50);
}

std::string RealQuarlo::Read(const std::string& path) {
  // A file that can't be opened reads as empty text.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

RealQuarlo::Rect RealQuarlo::Geometry(unsigned long window) {
  const wxRect rect = ScreenRectOf(window);
  return Rect{rect.x, rect.y, rect.width, rect.height};
}

RealQuarlo::Rect RealQuarlo::Screen() {
  Rect rect;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return rect;
  rect.width = DisplayWidth(display, DefaultScreen(display));
  rect.height = DisplayHeight(display, DefaultScreen(display));
  XCloseDisplay(display);
  return rect;
}

unsigned long RealQuarlo::TransientFor(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  Window owner = 0;
  // The hint names the window a dialog belongs to; without one the result is 0.
  if (!XGetTransientForHint(display, window, &owner)) owner = 0;
  XCloseDisplay(display);
  return owner;
}

int RealQuarlo::CountColour(unsigned long window, int red, int green, int blue) {
  const Rect rect = Geometry(window);
  return CountColour(window, Rect{0, 0, rect.width, rect.height}, red, green, blue);
}

int RealQuarlo::CountColour(unsigned long window, const Rect& area, int red, int green, int blue) {
  const Rect rect = Geometry(window);
  const Rect screen = Screen();
  // The area on the screen, cut to the window and to the screen.
  const int left = rect.x + std::max(area.x, 0), top = rect.y + std::max(area.y, 0);
  // Cut to the window here and to the screen below, since XGetImage fails outside the root window.
  // With a 200 x 100 window at (700, 50) on an 800 x 600 screen, the area {50, 10, 100, 20} starts
  // at (750, 60) and would end at x = 850, so 50 x 20 pixels are read.
  const int right = rect.x + std::min(area.x + area.width, rect.width);
  const int bottom = rect.y + std::min(area.y + area.height, rect.height);
  const int x = std::max(left, 0), y = std::max(top, 0);
  const int width = std::min(right, screen.width) - x;
  const int height = std::min(bottom, screen.height) - y;
  if (width <= 0 || height <= 0) return 0;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  int count = 0;
  if (XImage* pixels = XGetImage(display, DefaultRootWindow(display), x, y, width, height,
                                 AllPlanes, ZPixmap)) {
    const unsigned long wanted = (static_cast<unsigned long>(red) << 16) |
                                 (static_cast<unsigned long>(green) << 8) |
                                 static_cast<unsigned long>(blue);
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        // Only exact matches count, so the blended edge pixels of smoothed text are left out. The
        // mask drops bits above the 24 of the colour.
        count += (XGetPixel(pixels, column, row) & 0xFFFFFF) == wanted;
      }
    }
    XDestroyImage(pixels);
  }
  XCloseDisplay(display);
  return count;
}

}  // namespace quarlo_test
