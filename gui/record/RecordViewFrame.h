// A tab of the main window that shows one record: the record view above a lower pane in which
// the trace view and the frequency view stand side by side, two splitters between them, and a
// two-field status bar of the window's own. Its context menu and handlers pick first breaks
// automatically, clear, load and save picks, cross-correlate, smooth and FIR-filter the traces;
// the views tell each other of a new current trace through the window. The window owns its
// record and its view options, and keeps its splitter layout in "/ViewSettings".
#pragma once

#include <wx/wx.h>

#include <wx/mdi.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>

#include <memory>

#include "display/ContextMenus.h"

class FirFilter;
class FrequencyView;
class RecordView;
class SeismicRecord;
class TraceArray;
class TraceView;
class ViewOptions;
class wxConfigBase;

class RecordViewFrame : public wxMDIChildFrame {
 public:
  // Takes ownership of `record` and `options`. `name` is the window name (the record's name, or
  // "AcquisitionViewFrame").
  RecordViewFrame(wxMDIParentFrame* parent, const wxString& title, SeismicRecord* record,
                  ViewOptions* options, const wxString& name);
  // Saves the layout, releases the record's traces (writing "/TraceMap"), deletes the record and
  // the options (writing "/RecordView").
  ~RecordViewFrame() override;

  // The acquisition window draws each trace's stack and polarity.
  virtual bool ShowSpreadMarkers() { return false; }
  virtual bool IsAcquisitionFrame() { return false; }
  // The traces the views draw: the record's.
  virtual TraceArray* ShownTraces();

  // What a command acts on: the record the views show, with its traces. The hold keeps it (and
  // its samples) for as long as the command runs, also when the acquisition goes on meanwhile.
  // The window outlives the hold.
  class ShownRecordHold {
   public:
    explicit ShownRecordHold(RecordViewFrame* frame);
    ~ShownRecordHold();
    ShownRecordHold(const ShownRecordHold&) = delete;
    ShownRecordHold& operator=(const ShownRecordHold&) = delete;
    SeismicRecord* Record() const { return record_.get(); }
    TraceArray* Traces() const;

   private:
    RecordViewFrame* frame_;
    std::shared_ptr<SeismicRecord> record_;
  };
  // The record shown, taken for a command until ReleaseShownRecord; the window's own record
  // here (not shared: the window owns it).
  virtual std::shared_ptr<SeismicRecord> HoldShownRecord();
  virtual void ReleaseShownRecord() {}
  // After `record` was written to `path`: what the window keeps on the card with it. False
  // when that could not be written (the record's file then removed again and the operator
  // told why); here nothing.
  virtual bool WriteWithRecord(SeismicRecord* /*record*/, const wxString& /*path*/) { return true; }
  // One key filter onto each view (record, trace, frequency), and off again.
  virtual void PushEventHandlers();
  virtual void PopEventHandlers();
  // The record window's context menu; one at a time over all record windows, in the middle of
  // the window when the event has no position.
  virtual void OnContextMenu(wxContextMenuEvent& event);
  // Pops up the menu of `model` as the context menu for `event` (see OnContextMenu).
  void ShowContextMenu(const MenuModel& model, const wxContextMenuEvent& event);

  // The window takes the focus and hands it to the record view.
  void SetFocus() override;
  // Into the window's own status bar (field 0 or 1); a field is written only when it changes.
  void SetStatusText(const wxString& text, int number = 0) override;
  wxString GetStatusText(int number) const;

  // Shows or hides the lower pane; the sash positions survive a hide and show.
  void ShowDetails(bool show);
  bool IsDetailsShown() const;
  // Rescales the three views from the record, without repainting.
  void UpdateViews();
  // UpdateViews, then the whole window repainted at once.
  void RefreshViews();
  // The whole window repainted at once, without rescaling.
  void RepaintViews();
  // Runs the filter over every trace of `target` (the record's when null) with a progress
  // dialog, then rescales and repaints. The record's modified flag is not touched; the caller
  // owns the filter.
  void ApplyFirFilter(FirFilter* filter, TraceArray* target = nullptr);

  // "/ViewSettings": HorizontalSashPosition and VerticalSashPosition. A missing key defaults to
  // 85 % of the window's client height or width, taken from the first real size of the tab; so
  // does a stored position that is no number from 0 to 32767, noted for the operator (Load is
  // then true). Saving writes the splitters' positions, or the remembered ones while the lower
  // pane is hidden. Both do nothing without a configuration.
  bool LoadFrameLayout(wxConfigBase* config);
  void SaveFrameLayout(wxConfigBase* config);
  // Moves the sash of splitter `id` by `delta` pixels; with the lower pane hidden, the
  // remembered position of the top splitter moves instead.
  void MoveSash(int id, int delta);

  void OnChar(wxKeyEvent& event);
  void OnAutoPick(wxCommandEvent& event);
  void OnClearPicks(wxCommandEvent& event);
  void OnLoadPicks(wxCommandEvent& event);
  void OnSavePicks(wxCommandEvent& event);
  void OnCrossCorrelate(wxCommandEvent& event);
  void OnMovingAverage(wxCommandEvent& event);
  void OnWindowItem(wxCommandEvent& event);
  void OnSize(wxSizeEvent& event);

  SeismicRecord* record;
  TraceArray* traces;
  ViewOptions* viewOptions;
  wxSplitterWindow* horizontalSplitter = nullptr;
  wxSplitterWindow* verticalSplitter = nullptr;
  RecordView* recordView = nullptr;
  TraceView* traceView = nullptr;
  FrequencyView* frequencyView = nullptr;
  wxFont viewFont;
  int horizontalSashPosition = -1;
  int verticalSashPosition = -1;
  wxStatusBar* statusBar = nullptr;
  // The upper and the lower pane (the record view, and the splitter of the trace and frequency
  // views), under the names the main window's first tabs had.
  wxWindow* upperPane = nullptr;
  wxWindow* lowerPane = nullptr;

  // Set while a context menu of any record window is open.
  static bool popupShown;

 private:
  // Sets both splitters to the remembered positions (a position not known yet is left).
  void ApplySashPositions();
  // A splitter's first real size: its sash is placed once the splitter has laid itself out
  // (its gravity would otherwise move a position given while it was small).
  void OnSplitterSize(wxSizeEvent& event);

  // The tab got its first real size; until then its sash positions are not its own.
  bool sized_ = false;
  bool sashDefaultsPending_ = false;
  bool horizontalPlaced_ = false;
  bool verticalPlaced_ = false;

  wxDECLARE_EVENT_TABLE();
};
