// The property sheet "Preferences": the next record and project numbers, the save format and the
// exit prompt (General), the four plot colours (Colours), the printout stretch and the page setup
// (Printout) and the receiver figures (Hardware). OK stores the pages into SystemConfig and the
// main window's exit prompt; the page setup changes the main window as soon as its own dialog
// closes with OK. The dialog writes no configuration: the main window saves after it.
#pragma once

#include <wx/colour.h>
#include <wx/propdlg.h>

#include <array>
#include <map>
#include <memory>

#include "gui/setup/PreferencesHost.h"

class QuarloFrame;

class PreferencesDialog : public wxPropertySheetDialog {
 public:
  // Over the main window, which is also the parent.
  explicit PreferencesDialog(QuarloFrame* frame);
  // Over any host (a test's stand-in); the host is not owned and outlives the dialog.
  explicit PreferencesDialog(PreferencesHost* host);
  ~PreferencesDialog() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxString& title,
              const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = wxDialogNameStr);

  // SystemConfig and the host into the pages and the working colours (once, as the dialog opens).
  bool TransferDataToWindow() override;
  // The pages and the working colours into SystemConfig and the host (on OK).
  bool TransferDataFromWindow() override;
  // Refuses nothing: the fields' validators only filter what the operator types (the toolkit
  // would otherwise validate every page on OK and refuse a field that holds other characters).
  bool Validate() override;

  // The colour a colour button shows and OK stores (0 to 3 in the order of the buttons).
  const wxColour& GetWorkingColour(int index) const { return m_colours[index]; }

 private:
  wxWindow* CreateGeneralPage(wxWindow* book);
  wxWindow* CreateColoursPage(wxWindow* book);
  wxWindow* CreatePrintoutPage(wxWindow* book);
  wxWindow* CreateHardwarePage(wxWindow* book);

  PreferencesDialog(std::unique_ptr<PreferencesHost> ownHost, PreferencesHost* host);

  // Shows the colour dialog on working colour `index`; OK there takes the chosen colour.
  void ChooseColour(int index);

  void OnPageSetup(wxCommandEvent& event);
  void OnActiveBackgroundColour(wxCommandEvent& event);
  void OnBackgroundColour(wxCommandEvent& event);
  void OnForegroundColour(wxCommandEvent& event);
  void OnMarkerColour(wxCommandEvent& event);
  void OnDefaultColours(wxCommandEvent& event);
  void OnUpdateUI(wxUpdateUIEvent& event);

  std::unique_ptr<PreferencesHost> m_ownHost;  // the main window's, when made over it
  PreferencesHost* m_host;                     // not owned unless it is m_ownHost
  std::array<wxColour, 4> m_colours;
  // The texts the four number fields were given: a field that still shows its text keeps the
  // stored value as it is (the receiver figures are shown rounded).
  std::map<int, wxString> m_shownTexts;

  // Brings the page that holds `field` to the front.
  void ShowPageOf(wxWindow* field);

  wxDECLARE_EVENT_TABLE();
};
