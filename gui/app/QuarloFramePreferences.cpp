// The main window's Preferences and File Manager commands.
#include <wx/config.h>

#include "gui/app/AcquisitionLink.h"
#include "gui/app/QuarloFrame.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/setup/FileManager.h"
#include "gui/setup/PreferencesDialog.h"

void QuarloFrame::OnPreferences(wxCommandEvent&) {
  PreferencesDialog dialog(this);
  dialog.ShowModal();
  // Whichever button closed it: the page setup has taken effect already, and the settings are
  // kept whole.
  Save(wxConfigBase::Get());
  // A record number set here names the record the acquisition is waiting to shoot.
  if (AcquisitionViewFrame* acquisition = FindAcquisitionFrame()) {
    AcquisitionLink::PostEvent(acquisition, AcquisitionLink::EVENT_RECORD_CHANGED);
  }
}

void QuarloFrame::OnFileManager(wxCommandEvent&) {
  FileManager dialog(this, wxID_ANY, _("File Manager"), wxDefaultPosition, wxDefaultSize);
  dialog.ShowModal();
}
