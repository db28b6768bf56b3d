// AcquisitionViewStatusMessage: the acquisition field of the main window's status bar.
#include "gui/record/AcquisitionViewStatusMessage.h"

#include <wx/statusbr.h>

#include "gui/app/QuarloStatusBar.h"

namespace {
constexpr int kAcquisitionField = 2;
}

void AcquisitionViewStatusMessage::Clear() {
  const wxColour grey = ColourOf(AcqColour::LightGrey);
  Show(wxString(), grey, grey);
}

void AcquisitionViewStatusMessage::Show(const wxString& text, const wxColour& background,
                                        const wxColour& foreground) {
  // The cast gives null for a missing bar as well as for one of another class, so the branch below
  // tests the pointer again.
  if (auto* bar = dynamic_cast<QuarloStatusBar*>(statusBar)) {
    bar->SetFieldColours(background, foreground, kAcquisitionField);
    bar->SetStatusText(text, kAcquisitionField);
  } else if (statusBar && statusBar->GetFieldsCount() > kAcquisitionField) {
    // A plain bar drops both colours; field 2 is the third, so a bar with two fields shows
    // nothing.
    statusBar->SetStatusText(text, kAcquisitionField);
  }
}
