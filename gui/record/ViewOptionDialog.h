// The modal "View Options" dialog: scaling mode and its parameters, time compression, trace
// style, clipping, DC removal, tic lines, the A/D display unit, the spectrum settings and the
// two common-offset settings of one ViewOptions record. The controls that the chosen mode (or a
// survey that is not common offset) does not use are disabled while it is open; the control that
// had the focus at the last OK has it again in the next dialog.
#pragma once

#include <wx/wx.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/spinctrl.h>

#include <span>

class CableLayout;
class ViewOptions;

class ViewOptionDialog : public wxDialog {
 public:
  // Edits `options` in place (on OK, and ShowLayoutGeometry at once outside common offset);
  // keeps a copy of `layout`.
  ViewOptionDialog(wxWindow* parent, ViewOptions* options, const CableLayout& layout);
  ~ViewOptionDialog() override;

  bool TransferDataToWindow() override;
  // Writes the controls into the record, remembers the focused control and saves "/RecordView".
  bool TransferDataFromWindow() override;
  void OnUpdateUI(wxUpdateUIEvent& event);

  // The traces value shown: NrOfTracesToDisplay in a common-offset survey, else NoOfTraces of
  // "/NewAcquisitionSession" (0 when missing).
  int GetNoOfTraces() const;

  ViewOptions* options;
  CableLayout* layout;

 private:
  wxChoice* AddChoice(wxWindow* box, wxSizer* grid, int id, const char* label,
                      std::span<const char* const> items, bool translate);
  wxSpinCtrl* AddSpin(wxWindow* box, wxSizer* grid, int id, const char* label, int min, int max,
                      int initial);
  wxCheckBox* AddCheck(wxWindow* box, wxSizer* grid, int id, const char* label);

  wxChoice* mode_ = nullptr;
  wxChoice* traceStyle_ = nullptr;
  wxChoice* timeCompression_ = nullptr;
  wxSpinCtrl* scaleFactor_ = nullptr;
  wxSpinCtrl* clipping_ = nullptr;
  wxCheckBox* removeDC_ = nullptr;
  wxCheckBox* ticLines_ = nullptr;
  wxChoice* adcUnit_ = nullptr;
  wxCheckBox* globalScaling_ = nullptr;
  wxSpinCtrl* agcWindow_ = nullptr;
  wxCheckBox* average_ = nullptr;
  wxSpinCtrl* attenuation_ = nullptr;
  wxCheckBox* logarithmic_ = nullptr;
  wxSpinCtrl* linearRange_ = nullptr;
  wxCheckBox* layoutGeometry_ = nullptr;
  wxSpinCtrl* tracesToDisplay_ = nullptr;
  wxChoice* windowFunction_ = nullptr;
  wxChoice* maxFrequency_ = nullptr;
  wxChoice* dynamicRange_ = nullptr;

  // The control that had the focus at the last OK in this run of the program.
  static int lastFocusId_;

  wxDECLARE_EVENT_TABLE();
};
