// A child window of the main window that shows one record. This is the minimal window the main
// window needs until the record window with its views is built: it owns the record and its view
// options, shows the record's name, and has the lower pane that View Details shows and hides.
#pragma once

#include <wx/wx.h>

#include <wx/mdi.h>
#include <wx/panel.h>
#include <wx/statusbr.h>

class SeismicRecord;
class TraceArray;
class ViewOptions;

class RecordViewFrame : public wxMDIChildFrame {
 public:
  // Takes ownership of `record` and `options`.
  RecordViewFrame(wxMDIParentFrame* parent, const wxString& title, SeismicRecord* record,
                  ViewOptions* options, const wxString& name);
  ~RecordViewFrame() override;

  virtual bool ShowSpreadMarkers() { return false; }
  virtual bool IsAcquisitionFrame() { return false; }
  // Pushes the key filters onto the views (none in this window yet).
  virtual void PushEventHandlers() {}
  virtual void PopEventHandlers() {}
  // The window's context menu (none in this window yet).
  virtual void OnContextMenu(wxContextMenuEvent& event) { event.Skip(); }

  // Into the window's own status bar (field 0 or 1); a field is written only when it changes.
  void SetStatusText(const wxString& text, int number = 0) override;
  wxString GetStatusText(int number) const;

  // Rescales the views from the record (no views in this window yet), then repaints at once.
  void UpdateViews() {}
  void RefreshViews();
  void RepaintViews();

  // Shows or hides the lower pane.
  void ShowDetails(bool show);
  bool IsDetailsShown() const;

  SeismicRecord* record;
  TraceArray* traces;
  ViewOptions* viewOptions;
  wxPanel* upperPane = nullptr;
  wxPanel* lowerPane = nullptr;
  wxStatusBar* statusBar = nullptr;

 private:
  wxDECLARE_EVENT_TABLE();
};
