// Where and in which format the record window saves its first-break picks. The record window's
// Save picks asks through this one function; until the pick file dialog exists, a save file
// dialog answers.
#pragma once

#include <wx/string.h>

class wxWindow;

struct PickFileChoice {
  wxString directory;
  wxString name;       // without extension
  wxString extension;  // "fir" or "pck", following the format
  int format = 1;      // 0 ".fir", 1 ".pck" (REFLEXW)
};

// Asks the operator; true on OK, with `choice` holding the answer (unchanged otherwise).
bool ChoosePickFile(wxWindow* parent, PickFileChoice* choice);
