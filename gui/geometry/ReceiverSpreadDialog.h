// The receiver spread dialog. This is the minimal dialog the main window needs until the spread
// editor is built: it keeps what it was opened with and answers OK or Cancel.
#pragma once

#include <wx/dialog.h>

#include <vector>

#include "records/TraceMapItem.h"

class CableLayout;
class TraceArray;

class ReceiverSpreadDialog : public wxDialog {
 public:
  // The spread form, without an acquisition record.
  ReceiverSpreadDialog(CableLayout* layout, wxWindow* parent, std::vector<TraceMapItem>* traceMap,
                       int rowCount, int highestTrace, int columnMask, int selectedPosition);
  // The acquisition form, on the acquisition record's traces.
  ReceiverSpreadDialog(CableLayout* layout, wxWindow* parent, TraceArray* traces,
                       std::vector<TraceMapItem>* traceMap, int rowCount, int highestTrace,
                       int columnMask, int selectedPosition);

  void SetTraceMapMode(bool on) { traceMapMode = on; }

  CableLayout* layout;
  TraceArray* traces = nullptr;
  std::vector<TraceMapItem>* traceMap;
  int rowCount;
  int highestTrace;
  int columnMask;
  int selectedPosition;
  bool traceMapMode = false;

 private:
  void Build();
};
