// The dialog "Layout geometry": the source location, one location per receiver (in the location
// grid, with its helper and extrapolation keys), the source, receiver and reference-channel
// move-ups, the reference channel, the length unit, the source and receiver types and the
// roll-along step and direction of the cable layout in use. It edits the layout in place, only
// when OK is accepted; Cancel leaves it untouched.
#pragma once

#include <wx/dialog.h>

#include <memory>

#include "display/LayoutGeometryForm.h"

class CableLayout;
class SeismicRecord;
class wxSizer;
class wxUpdateUIEvent;

class LayoutGeometryDialog : public wxDialog {
 public:
  // `layout` is edited (not owned); `record` (may be null) and `highestStoredTrace` give the
  // trace numbers of the grid's rows, `channelCount` their number.
  LayoutGeometryDialog(CableLayout* layout, wxWindow* parent, SeismicRecord* record,
                       int channelCount, int highestStoredTrace);
  ~LayoutGeometryDialog() override;

  // The layout into the controls.
  bool TransferDataToWindow() override;
  // The controls into the layout (the cell being edited first); remembers the focused control.
  // A refused cell or field keeps the dialog open with the layout as it was.
  bool TransferDataFromWindow() override;

  // The control that gets the focus when the dialog opens: the one that had it when OK was last
  // accepted in this run of the program (-1 before the first OK: the source X field).
  static int RememberedFocus();
  static void ForgetFocus();

  // What the dialog was opened on.
  CableLayout* GetLayout() const { return m_layout; }
  SeismicRecord* GetRecord() const { return m_record; }
  int GetChannelCount() const { return m_channelCount; }
  int GetHighestStoredTrace() const { return m_highestStoredTrace; }

 private:
  void CreateControls();
  wxSizer* CreateSourceLocationBox();
  wxSizer* CreateReceiverGrid();
  wxSizer* CreateMoveUpsBox();
  wxSizer* CreateTypeChoices();
  wxSizer* CreateRollAlongBox();
  // A 70-pixel, right-aligned number field.
  wxWindow* CreateNumberField(int id);

  void OnRefChannelUpdateUI(wxUpdateUIEvent& event);

  CableLayout* m_layout;
  int m_channelCount;
  int m_highestStoredTrace;
  SeismicRecord* m_record;
  std::unique_ptr<LayoutGeometryForm> m_form;  // the working copy the controls edit

  wxDECLARE_EVENT_TABLE();
};
