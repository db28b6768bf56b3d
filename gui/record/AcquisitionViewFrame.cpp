// The minimal acquisition window.
#include "gui/record/AcquisitionViewFrame.h"

AcquisitionViewFrame::AcquisitionViewFrame(wxMDIParentFrame* parent, const wxString& title,
                                           SeismicRecord* record, ViewOptions* options,
                                           AcquisitionSetup* setup, CableLayout* layout)
    : RecordViewFrame(parent, title, record, options, "AcquisitionViewFrame"),
      setup(setup),
      layout(layout) {}
