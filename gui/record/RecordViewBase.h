// What the record, trace and frequency views of a record window share: the links to the window
// and its view options, the current trace, the key-acceleration timer, the colours of the view
// with the keyboard focus, Space for the window's context menu, the window's status bar, and
// EVT_WINDOW_ITEM, by which a view tells its window that its current trace changed.
#pragma once

#include <wx/wx.h>

#include <wx/scrolwin.h>
#include <wx/timer.h>

#include "display/TextMetrics.h"
#include "records/RgbColour.h"

class RecordViewFrame;
class TraceArray;
class TraceEvtHandler;
class ViewOptions;

// Sent by a view, as a plain command event with the view's window id and the view as event
// object, and processed at once, when its current trace changed.
wxDECLARE_EVENT(EVT_WINDOW_ITEM, wxCommandEvent);

// The event class declared with EVT_WINDOW_ITEM: a command event without fields of its own. The
// views send plain command events; nothing makes an instance of it.
class WindowItemEvent : public wxCommandEvent {
 public:
  explicit WindowItemEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
  wxEvent* Clone() const override { return new WindowItemEvent(*this); }

 private:
  wxDECLARE_DYNAMIC_CLASS(WindowItemEvent);
};

class RecordViewBase : public wxScrolledWindow {
 public:
  // Pushes the view's own TraceEvtHandler (the splitter keys) onto it.
  RecordViewBase(RecordViewFrame* frame, wxWindow* parent, wxWindowID id, const wxPoint& position,
                 const wxSize& size, long style, const wxString& name, ViewOptions* options);
  // Pops and deletes what the program pushed onto the view, top first, its own TraceEvtHandler
  // last; the scrolled window's own handler stays to the toolkit.
  ~RecordViewBase() override;

  // Scroll offset, pen (width 1, plot foreground), white brush, text colour and the window's font.
  virtual void PrepareViewDC(wxDC& dc);
  // Into the record window's own status bar; nothing without a window.
  virtual void SetStatusText(const wxString& text, int field);
  virtual void SetColours(const wxColour& background, const wxColour& foreground);
  // The view's readout, written while it has the keyboard focus.
  virtual void UpdateStatus() = 0;
  // "#%d [T=%.0f us, D=%.0f ms, Len=%d S=%d]" of the current trace into status field 0.
  virtual void ShowTraceInfo();

  void OnChar(wxKeyEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnSetFocus(wxFocusEvent& event);

  int GetCurrentTrace() const { return currentTrace; }
  // Whether the view holds the keyboard focus, as its focus events said (a view that is being
  // given the focus counts as holding it while the one losing it asks for its readout).
  bool HasKeyboardFocus() const { return focused_; }
  // The record's traces (null without a window or record).
  TraceArray* Traces() const;
  // The background the view paints: its own colour once one was set, else PlotBackgroundColour.
  RgbColour BackgroundRgb() const;

  RecordViewFrame* frame;
  ViewOptions* options;
  int currentTrace = 0;
  bool initialised = false;
  wxTimer keyTimer;

 protected:
  // EVT_WINDOW_ITEM through the view's own handler stack, processed before this returns.
  void SendWindowItem();
  // The character metrics of a plain client device context of the view (no font selected into
  // it), from which the views take their margins.
  TextMetrics MeasureText();
  // The colour in which the view's markers (cursors, picks, the current-trace triangle) show
  // over its background.
  RgbColour MarkerRgb() const;
  // Tab in a view: the toolkit's focus navigation from it, backward with Shift, to another
  // window with Ctrl.
  void NavigateByTab(const wxKeyEvent& event);

 private:
  TraceEvtHandler* traceHandler_;
  bool focused_ = false;

  wxDECLARE_EVENT_TABLE();
};
