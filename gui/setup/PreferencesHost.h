// What the preferences dialog reaches of the main window: its window (the dialog's parent), the
// exit prompt, the print and page setup data, and whether its acquisition record is a project's.
// Tests give the dialog a stand-in.
#pragma once

class wxPageSetupDialogData;
class wxPrintData;
class wxWindow;

class PreferencesHost {
 public:
  virtual ~PreferencesHost() = default;

  virtual wxWindow* GetWindow() = 0;
  virtual bool GetPromptBeforeExit() = 0;
  virtual void SetPromptBeforeExit(bool prompt) = 0;
  virtual wxPrintData& GetPrintData() = 0;
  virtual wxPageSetupDialogData& GetPageSetupData() = 0;
  // True while the current acquisition record is the record of a project.
  virtual bool HasProjectRecord() = 0;
};
