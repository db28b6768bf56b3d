// The main window's Preferences and File Manager commands.
#include <wx/config.h>

#include "gui/app/AcquisitionLink.h"
#include "gui/app/QuarloFrame.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/setup/FileManager.h"
#include "gui/setup/PreferencesDialog.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"

void QuarloFrame::OnPreferences(wxCommandEvent&) {
  const int recordNumber = SystemConfig::GetInstance()->RecordNumber;
  PreferencesDialog dialog(this);
  dialog.ShowModal();
  // Whichever button closed it: the page setup has taken effect already, and the settings are
  // kept whole.
  Save(wxConfigBase::Get());
  // A record number set here names the acquisition's record, also one whose shots are still in
  // memory: it is the next record saved.
  if (currentAcqRecord && !currentAcqRecord->Project &&
      SystemConfig::GetInstance()->RecordNumber != recordNumber) {
    currentAcqRecord->Initialize(SystemConfig::GetRecordFileName());
  }
  // A number whose file the working folder holds is passed over.
  KeepRecordNumbersFree();
  if (AcquisitionViewFrame* acquisition = FindAcquisitionFrame()) {
    AcquisitionLink::PostEvent(acquisition, AcquisitionLink::EVENT_RECORD_CHANGED);
  }
}

void QuarloFrame::OnFileManager(wxCommandEvent&) {
  FileManager dialog(this, wxID_ANY, _("File Manager"), wxDefaultPosition, wxDefaultSize);
  dialog.ShowModal();
}
