// What the record, trace and frequency views of a record window share: the links to the window
// and its view options, the current trace, the scaler, the kept picture, the cursor keys and
// their acceleration timer, the colours of the view with the keyboard focus, Space for the
// window's context menu, Tab to the next window, the window's status bar, and EVT_WINDOW_ITEM,
// by which a view tells its window that its current trace changed.
#pragma once

#include <wx/wx.h>

#include <wx/bitmap.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>

#include <memory>

#include "display/CursorAcceleration.h"
#include "display/TextMetrics.h"
#include "records/RgbColour.h"

class RecordViewFrame;
class Trace;
class TraceArray;
class TraceScaler;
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
  // A raised, vertically scrolled pane that takes every key and paints all of itself; pushes the
  // view's own TraceEvtHandler (the splitter keys) onto it.
  RecordViewBase(RecordViewFrame* frame, wxWindow* parent, wxWindowID id, const wxPoint& position,
                 const wxSize& size, const wxString& name, ViewOptions* options);
  // Pops and deletes what the program pushed onto the view, top first, its own TraceEvtHandler
  // last; the scrolled window's own handler stays to the toolkit.
  ~RecordViewBase() override;

  // The view's layout and scaling anew from the record, the options and the client size (nothing
  // before the first paint); the picture is drawn again at the next paint.
  virtual void UpdateScaling() = 0;
  // Takes an index of an existing trace (any other keeps the current one), then rescales and
  // repaints at once. Sends no trace change.
  virtual void SetCurrentTrace(int index);

  // Scroll offset, pen (width 1, plot foreground), white brush, text colour and the window's font.
  virtual void PrepareViewDC(wxDC& dc);
  // Into the record window's own status bar; nothing without a window.
  virtual void SetStatusText(const wxString& text, int field);
  virtual void SetColours(const wxColour& background, const wxColour& foreground);
  // The view's readout, written while it has the keyboard focus.
  virtual void UpdateStatus() = 0;
  // "#%d [T=%.0f us, D=%.0f ms, Len=%d S=%d]" of the current trace into status field 0.
  virtual void ShowTraceInfo();

  // Space and Tab; every other key goes on. A view's own key handler runs first.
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
  // Scales the record for the view, bound to the view's geometry; set by the view, owned here.
  std::unique_ptr<TraceScaler> scaler;
  wxTimer keyTimer;
  // Runs of cursor keys speed up; the timer's end (a pause in the keys) starts them slow again.
  CursorAcceleration acceleration;

 protected:
  // What the view's picture was drawn from: the layout count, the client size, the scroll offset
  // and the background.
  struct PictureKey {
    unsigned generation = ~0u;
    int width = -1;
    int height = -1;
    int scroll = -1;
    RgbColour background;
    bool operator==(const PictureKey&) const = default;
  };

  // The current trace of the record (null without a window, record or such trace).
  Trace* CurrentTraceItem() const;
  // Draws picture_ anew for the client size and scroll offset, beginning with StartPicture.
  virtual void RenderPicture(const wxSize& client, int scroll) = 0;
  // Notes what a new picture is drawn from; an empty client area gets no picture (false).
  bool StartPicture(const wxSize& client, int scroll);
  // The first paint lays the view out: until it is shown the view has no size to lay out for.
  void LayOutOnFirstPaint();
  // The kept picture onto `dc` at the window's origin, drawn anew first when anything it was
  // drawn from changed; false, drawing nothing, for an empty client area.
  bool DrawPicture(wxDC& dc, const wxSize& client, int scroll);
  // Up or Down: the next trace, or the previous one, wrapping round; the view shows it, tells its
  // window and updates its readout. Nothing without traces.
  void StepTrace(bool up);
  // '+' or '-' for a cursor on window column `cursorX`, kept between `low` and `high`: moves it
  // by the accelerated step, repaints the columns it left and reached, updates the readout.
  void MoveColumnCursor(int& cursorX, bool plus, bool shift, int low, int high);
  // The cursor's step for one more cursor key, over a view `extent` pixels long in the cursor's
  // direction; restarts the pause timer.
  int AcceleratedStep(bool shift, int extent);
  // Repaints the one-pixel columns `before` and `after` (negative: none) at once.
  void RefreshColumns(int before, int after);
  // EVT_WINDOW_ITEM through the view's own handler stack, processed before this returns.
  void SendWindowItem();
  // The character metrics of a plain client device context of the view (no font selected into
  // it), from which the views take their margins.
  TextMetrics MeasureText();
  // The colour in which the view's markers (cursors, picks, the current-trace triangle) show
  // over its background.
  RgbColour MarkerRgb() const;

  // The text metrics of the last layout, and the kept picture with what it was drawn from.
  TextMetrics metrics_;
  wxBitmap picture_;
  unsigned generation_ = 0;  // counts the view's layouts
  PictureKey pictureKey_;

 private:
  // Whether the kept picture was drawn for this client size, scroll offset, layout and background.
  bool PictureCurrent(const wxSize& client, int scroll) const;
  // Tab in a view: the toolkit's focus navigation from it, backward with Shift, to another
  // window with Ctrl.
  void NavigateByTab(const wxKeyEvent& event);
  void OnKeyTimer(wxTimerEvent& event);

  TraceEvtHandler* traceHandler_;
  bool focused_ = false;

  wxDECLARE_EVENT_TABLE();
};
