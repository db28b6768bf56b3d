// Reading the integer lists of the composite settings values ("%d,%d,%d,%d" of the trace-map
// items, "%d %d %d %d" of the roll-along) the way scanf reads them, but in the C locale and
// without undefined behaviour on numbers outside the int range.
#pragma once

#include <wx/string.h>

// Reads up to `max` integers separated by `separator`; a blank separator stands for any run of
// white space (also none), and every number may have white space before it. Returns how many
// leading numbers parsed; a number outside the int range ends the scan.
int ScanIntList(const wxString& text, char separator, int* values, int max);
