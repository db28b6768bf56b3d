// The program's modal dialogs seen from outside their own code: the automatic power-off ends them
// all as cancelled before the main window goes, since deleting it inside a dialog's own event
// loop pulls the windows from under that dialog.
#pragma once

// Ends the innermost modal window of this program as cancelled: a toolkit dialog through its
// modal loop, a native one (a message box or file chooser run by GTK itself) as a window
// manager's close button would. The windows are taken from GTK's list of the process's own
// top-level windows, however deep the X server's window tree holds them. Returns how many modal
// windows were still showing; 0 means no modal loop of a dialog runs.
int EndOpenDialogs();
