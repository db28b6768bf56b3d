// The program's modal dialogs seen from outside their own code: the automatic power-off ends them
// all as cancelled before the main window goes, since deleting it inside a dialog's own event
// loop pulls the windows from under that dialog.
#pragma once

// Ends the innermost modal dialogs of this program as cancelled: a toolkit dialog through its
// modal loop, a native message box (run by GTK itself) as a window manager's close button would.
// Returns how many were still open; 0 means no modal loop of a dialog runs.
int EndOpenDialogs();
