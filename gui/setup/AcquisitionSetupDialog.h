// The property sheet "Acquisition setup": the four pages Setup (sampling, stacking, input), Trig
// (trigger and arm), Noise (noise monitor) and Filters (notch, low-cut, DC offsets) over the main
// window's AcquisitionSetup, which it edits in place; Save and Load exchange .acq files, Default
// restores the built-in values, OK keeps the edits and Cancel restores the record as it was.
#pragma once

#include <wx/propdlg.h>
#include <wx/timer.h>

#include <cstdint>

#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"

class AcquisitionController;
class NextShotTraces;
class QuarloFrame;
class TraceArray;
class wxBookCtrlEvent;
class wxChoice;
class wxGridBagSizer;

class AcquisitionSetupDialog : public wxPropertySheetDialog {
 public:
  // Builds the whole dialog over `setup` (edited in place, copied for Cancel). `traceArray` is
  // the acquisition window's trace list or null; `parent` may be null. Pages 0 to 3 are Setup,
  // Trig, Noise and Filters (a larger number opens Setup). Opening on Trig starts the trigger
  // test; any other page disarms the instrument. Read-only disables the Setup and Filters
  // controls and the Save, Load and Default buttons.
  AcquisitionSetupDialog(AcquisitionSetup* setup, TraceArray* traceArray, QuarloFrame* parent,
                         unsigned initialPage, bool readOnly, const CableLayout& layout);
  // Stops a running trigger test and disarms the instrument.
  ~AcquisitionSetupDialog() override;

  // The record into the controls (run when the dialog is shown, and after Load and Default).
  bool TransferDataToWindow() override;
  // The controls into the record, and the two DC-offset switches to the instrument (run by OK,
  // by Save and by a change of the external arm input mode). False, with the record untouched,
  // when a number field holds no number of its range (the field is named in a message).
  bool TransferDataFromWindow() override;

  // The trigger-test timer (200 ms, repeating while the test runs), for the tests.
  const wxTimer& GetTrigTestTimer() const { return m_trigTestTimer; }

  // Who pages the project window before "Show noise" opens the monitor: by default the parent
  // main window when it offers it; null for nobody.
  void SetNextShotTraces(NextShotTraces* pager) { m_nextShotTraces = pager; }

  // The trigger-test countdown is kept for the whole program (a test that is stopped and started
  // again goes on counting); tests start from 0.
  static void ResetTrigTestCountdownForTests() { s_trigTestCountdown = 0; }

 private:
  bool CreateSetupPage(wxWindow* page);
  bool CreateTrigPage(wxWindow* page);
  bool CreateNoisePage(wxWindow* page);
  bool CreateFiltersPage(wxWindow* page);

  // The number fields' texts: true when each enabled one holds a whole number of its range;
  // else the first that does not is named in a message and gets the focus.
  bool CheckNumberFields();
  // Page by page, the two halves of the transfers.
  void SetupPageToWindow();
  void TrigPageToWindow();
  void NoiseAndFiltersToWindow();
  void SetupPageFromWindow();
  void TrigPageFromWindow();
  void NoiseAndFiltersFromWindow();

  // The re-arm rule: "Manual" and disabled in a common-offset survey, else enabled.
  void UpdateRearmModeChoice();
  // The slider for trigger mode `mode`: the mode's level and enabled, or disabled.
  void UpdateTrigLevelSlider(int mode);
  // The delay range of the chosen interval and sample count: the delay clamped into it, the
  // range set, the two texts rewritten.
  void UpdateDelayRange();
  // The record-time and delay-range texts; the dialog is fitted again for longer texts.
  void UpdateTimeLabels();
  // Puts the cut-off choice of `slope` on the Filters page in place of the other slope's,
  // keeping the selected index; nothing when that slope's choice is already there.
  void ReplaceLowcutChoice(int slope);

  // The interval and sample count the choices show; the record's value for a choice without
  // a selection.
  int ChosenSampleInterval();
  int ChosenNoOfSamples();
  // A choice's selected index, or `stored` when it has none (or is missing).
  int ChoiceIndex(int id, int stored);
  // Selects `index` in choice `id`; an index outside the list leaves it without a selection.
  void SelectIndex(int id, int index);
  // Stops a running trigger test and disarms the instrument.
  void StopTrigTest();

  template <typename T>
  T* Find(int id) const {
    return dynamic_cast<T*>(FindWindow(id));
  }

  // Window-only handlers.
  void OnSampleInterval(wxCommandEvent& event);
  void OnNoOfSamples(wxCommandEvent& event);
  void OnLowcutSlope(wxCommandEvent& event);
  void OnNoisyTrigWarning(wxCommandEvent& event);
  // The buttons.
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnLoad(wxCommandEvent& event);
  void OnDefault(wxCommandEvent& event);
  // Live settings and the trigger test: the handlers that reach the instrument while the
  // dialog is open.
  void OnInputChoice(wxCommandEvent& event);
  void OnTrigInputMode(wxCommandEvent& event);
  void OnTrigLevelSlider(wxCommandEvent& event);
  void OnArmInputMode(wxCommandEvent& event);
  void OnShowNoise(wxCommandEvent& event);
  void OnPageChanged(wxBookCtrlEvent& event);
  void OnTrigTestTimer(wxTimerEvent& event);

  AcquisitionSetup* m_setup;  // not owned
  AcquisitionSetup m_backup;
  TraceArray* m_traceArray;        // not owned, may be null
  wxGridBagSizer* m_lowcutSizer;   // the Filters page's low-cut grid
  QuarloFrame* m_frame;            // not owned, may be null
  CableLayout m_layout;
  bool m_readOnly;
  AcquisitionController* m_controller;
  wxTimer m_trigTestTimer;
  NextShotTraces* m_nextShotTraces;
  // The trigger level and mode last sent to the instrument by this dialog (none at first): a
  // slider movement sends only a pair that differs. A mode change sends its level too.
  int m_lastTrigLevel = -1;
  int m_lastTrigMode = -1;
  // The input choices were sent to the instrument while the dialog was open.
  bool m_inputSent = false;

  static std::int16_t s_trigTestCountdown;

  wxDECLARE_EVENT_TABLE();
};
