// The lower right pane of a record window: the amplitude spectrum of the current trace in dB
// below its strongest frequency, from 0 Hz at the left to MaxFreq at the right and from 0 dB at
// the top down to FFTDynamicRange dB below it, with a frequency cursor ('+', '-') whose
// frequency and level are read out in the window's status bar. Up and Down step through the
// traces of all three views.
//
// The spectrum is computed only when the trace, the scaling or the size change; the frame, the
// axes and the curve are a picture kept until then, and the cursor is painted over it, a move
// repainting only the columns it left and reached.
#pragma once

#include <wx/bitmap.h>

#include <vector>

#include "display/CursorAcceleration.h"
#include "display/FrequencyViewGeometry.h"
#include "display/ScaledTraces.h"
#include "gui/record/RecordViewBase.h"

class Trace;
class TraceScaler;

class FrequencyView : public RecordViewBase {
 public:
  FrequencyView(RecordViewFrame* frame, wxWindow* parent, const wxPoint& position,
                const wxSize& size, ViewOptions* options);
  ~FrequencyView() override;

  // Layout and the current trace's spectrum anew (nothing before the first paint); the picture
  // is drawn again at the next paint. No repaint.
  void UpdateScaling();
  // Takes an index of an existing trace (any other keeps the current one), then rescales and
  // repaints at once. Sends no trace change.
  void SetCurrentTrace(int index);
  // "Freq. view: f=... Hz, Level=... dB" into status field 1 while the view has the keyboard
  // focus.
  void UpdateStatus() override;

  // Window x of the frequency cursor, -1 when hidden.
  int GetCursorX() const { return cursorX; }

  void OnChar(wxKeyEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnTimer(wxTimerEvent& event);

  FrequencyViewGeometry geometry;  // holds the scaler's ViewContext
  std::vector<double> spectrum;    // dB below the peak, one value per bin
  PixelVector pixels;              // the plot row of every bin
  TraceScaler* scaler;
  int cursorX = -1;
  CursorAcceleration acceleration;

 private:
  Trace* CurrentTraceItem() const;
  bool PictureCurrent(const wxSize& client) const;
  void RenderPicture(const wxSize& client);
  void RefreshColumns(int before, int after);
  void MoveCursorKey(bool plus, bool shift);
  void StepTrace(bool up);

  TextMetrics metrics_;
  wxBitmap picture_;
  unsigned generation_ = 0;  // counts rescales
  struct PictureKey {
    unsigned generation = ~0u;
    int width = -1;
    int height = -1;
    RgbColour background;
    bool operator==(const PictureKey&) const = default;
  } pictureKey_;

  wxDECLARE_EVENT_TABLE();
};
