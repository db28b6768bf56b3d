// What the acquisition state field of the built program's status bar shows, read off the screen
// as the operator sees it: the field's background colour ("No data" on black, "Data in memory"
// on blue, "<<< ARMED >>>" on green). The field is 220 pixels wide in the bar at the bottom of the
// main window; no other part of the bar or the window paints a run of that length in one of
// these colours. Preview stacking's "Accept or reject?" is on yellow green. For the end-to-end
// tests and benchmarks of the real program (RealQuarlo.h); read
// in StateField.cpp, so that Xlib's macros stay out of the files that include this one.
#pragma once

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
StateShown ShownState(unsigned long mainWindow);

}  // namespace quarlo_test
