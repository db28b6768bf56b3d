// The printout of a record. This is the minimal printout the main window needs until printing is
// built: one page with the record's name.
#pragma once

#include <wx/cmndata.h>
#include <wx/prntbase.h>

class SeismicRecord;
class ViewOptions;

class RecordPrint : public wxPrintout {
 public:
  RecordPrint(SeismicRecord* record, ViewOptions* options, wxPageSetupDialogData* pageSetup);

  bool OnPrintPage(int page) override;
  bool HasPage(int page) override { return page == 1; }
  void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;

  SeismicRecord* record;
  ViewOptions* options;
};
