// The program's own top-level windows as the instrument runs them: full screen on an X server with
// no window manager. Nothing then hands out the keyboard or keeps a dialog above the main window:
// a message box raises the window it is parented on, a window that closes gives the X input focus
// back to the root window (keys then reach whatever lies under the pointer), and a window that was
// never given the focus gets no keys at all. This module follows the program's modal dialogs and
// does that part of a window manager's work itself.
#pragma once

#include <functional>
#include <vector>

class wxDialog;
class wxWindow;

namespace ProgramWindows {

// Follows the program's modal dialogs (message boxes and file dialogs among them) from now on,
// and gives a message box raised while another runs that box as its parent. Once per process;
// later calls do nothing.
void FollowModalDialogs();
bool FollowsModalDialogs();

// From now on, and at once, the windows are kept in order and the focus is given (see Settle)
// whenever a top-level window of the program shows, hides or goes (GTK's own dialog windows
// among them), and whenever a modal dialog opens or closes. The program's start-up turns this
// on; window tests, whose many frames are no program's main window, leave it off. Nothing
// changes where a window manager runs.
void KeepFocusAndOrder(bool on);

// The program's modal dialogs that show now, outermost first; each innermost one ran last.
std::vector<wxDialog*> OpenModalDialogs();

// The window a message box is parented on: the topmost modal dialog of the program that shows,
// else the main window (the application's top window); null when neither shows. A native message
// box is no toolkit window that shows and is never returned here: a message box raised while one
// runs is parented on the running box as it opens (FollowModalDialogs).
wxWindow* BoxParent();

// A window that stays above every other window of the program, modal dialogs and boxes included
// (a warning the operator must see whatever is open), and never gets the focus. Kept until the
// window is gone; Settle stacks it at once.
void KeepAbove(wxWindow* window);
// Raises the windows kept above over everything again, the focus left where it is (a window the
// toolkit raised by itself may have come over them). Does nothing with a window manager.
void RaiseKeptAbove();

// A window whose key focus is on none of its widgets drops every key it gets. `place` puts the
// key focus of `main`, the main window: it is called when the main window is to take the keys in
// that state (it has just shown), and when the widget that had the focus goes while the main
// window takes the keys (its tab closed), before the next key is handed out.
void PlaceMainKeyFocusWith(wxWindow* main, std::function<void()> place);

// Without a window manager: the main window lowest among the program's windows, the others above
// it as they lay, the innermost modal dialog with the windows it owns above them, and the windows
// kept above (KeepAbove) above them all; the X input focus goes to that dialog, else to the main
// window (its key focus put first: PlaceMainKeyFocusWith), wherever the pointer is. A dialog that
// GTK runs in a window of its own while a modal dialog runs (the print and page set-up dialogs,
// the file chooser the print dialog opens) counts as the innermost one. Does nothing with a window
// manager, without an X display or while KeepFocusAndOrder is off.
void Settle();

}  // namespace ProgramWindows
