// A record on paper as the record view shows it: the traces side by side, scaled by the record
// window's view options, time running down the pages with a time axis at the left, the header
// block on page 1 and "Page n of m" under every page. One printout serves one print command.
#pragma once

#include <wx/cmndata.h>
#include <wx/font.h>
#include <wx/prntbase.h>

#include <memory>
#include <vector>

#include "display/PrintLayout.h"
#include "display/ScaledTraces.h"

class SeismicRecord;
class TraceScaler;
class ViewOptions;

class RecordPrint : public wxPrintout {
 public:
  // `record` (with at least one trace) and `options` stay the caller's; with page set-up data
  // the margins come from it, else 15, 10, 5 and 10 mm (left, right, top, bottom).
  RecordPrint(SeismicRecord* record, ViewOptions* options,
              const wxPageSetupDialogData* pageSetup = nullptr);
  ~RecordPrint() override;

  void OnPreparePrinting() override;
  // Pages 1 to the page count once prepared; before that (the print dialog comes first) no
  // count and no range, so that every page is printed unless the operator picks a range.
  void GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) override;
  bool HasPage(int page) override;
  // Any page, in any order and as often as asked: its rows come from the page table.
  bool OnPrintPage(int page) override;

  void BuildHeader(wxDC& dc);
  void DrawPageFrame(wxDC& dc, int page);
  void DrawHeader(wxDC& dc);
  // Rows from `firstRow` to `endRow` of the page, relative to the page box's origin.
  void DrawTimeAxis(wxDC& dc, int page, int firstRow, int endRow);
  void DrawTrace(wxDC& dc, int page, int trace, int firstRow, int endRow);

  // The height of a line of text in the context's font.
  static int LineHeight(wxDC& dc);

  int PageCount() const { return pageCount; }
  const PrintLayout& Layout() const { return layout; }

 private:
  SeismicRecord* record;
  ViewOptions* options;
  PrintLayout layout;  // its context is the printout's, in printer pixels
  std::unique_ptr<TraceScaler> scaler;
  ScaledTraces traces;
  int pageCount = -1;
  wxFont font;
  double scale = 1.0;
  PrintMargins margins;
  double stretch = 3.0;
  std::vector<HeaderItem> header;
  int headerRows = 0;
};
