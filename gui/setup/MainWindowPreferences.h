// The main window as the preferences dialog sees it.
#pragma once

#include "gui/setup/PreferencesHost.h"

class QuarloFrame;

class MainWindowPreferences : public PreferencesHost {
 public:
  explicit MainWindowPreferences(QuarloFrame* frame) : frame_(frame) {}

  wxWindow* GetWindow() override;
  bool GetPromptBeforeExit() override;
  void SetPromptBeforeExit(bool prompt) override;
  wxPrintData& GetPrintData() override;
  wxPageSetupDialogData& GetPageSetupData() override;
  bool HasProjectRecord() override;

 private:
  QuarloFrame* frame_;  // not owned, never null
};
