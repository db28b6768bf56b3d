// The main window's exit prompt, print data and acquisition record for the preferences dialog.
#include "gui/setup/MainWindowPreferences.h"

#include "gui/app/QuarloFrame.h"
#include "records/SeismicRecord.h"

wxWindow* MainWindowPreferences::GetWindow() { return frame_; }

bool MainWindowPreferences::GetPromptBeforeExit() { return frame_->promptBeforeExit; }

void MainWindowPreferences::SetPromptBeforeExit(bool prompt) { frame_->promptBeforeExit = prompt; }

wxPrintData& MainWindowPreferences::GetPrintData() { return frame_->printData; }

wxPageSetupDialogData& MainWindowPreferences::GetPageSetupData() { return frame_->pageSetupData; }

bool MainWindowPreferences::HasProjectRecord() {
  return frame_->currentAcqRecord && frame_->currentAcqRecord->Project;
}
