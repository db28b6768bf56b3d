// The minimal printout.
#include "gui/record/RecordPrint.h"

#include <wx/dc.h>

#include "records/SeismicRecord.h"

RecordPrint::RecordPrint(SeismicRecord* record, ViewOptions* options,
                         wxPageSetupDialogData*)
    : wxPrintout(record ? record->RecordName : wxString()), record(record), options(options) {}

bool RecordPrint::OnPrintPage(int) {
  wxDC* dc = GetDC();
  if (!dc || !record) return false;
  dc->DrawText(record->RecordName, 50, 50);
  return true;
}

void RecordPrint::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
  *minPage = *maxPage = *pageFrom = *pageTo = 1;
}
