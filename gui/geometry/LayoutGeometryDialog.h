// The layout geometry dialog. This is the minimal dialog the main window needs until the
// geometry editors are built: it keeps what it was opened with and answers OK or Cancel.
#pragma once

#include <wx/dialog.h>

class CableLayout;
class SeismicRecord;

class LayoutGeometryDialog : public wxDialog {
 public:
  LayoutGeometryDialog(CableLayout* layout, wxWindow* parent, SeismicRecord* record,
                       int channelCount, int highestTrace);

  CableLayout* layout;
  SeismicRecord* record;
  int channelCount;
  int highestTrace;
};
