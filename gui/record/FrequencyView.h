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

#include "display/FrequencyViewGeometry.h"
#include "display/ScaledTraces.h"
#include "gui/record/RecordViewBase.h"

class Trace;

class FrequencyView : public RecordViewBase {
 public:
  FrequencyView(RecordViewFrame* frame, wxWindow* parent, const wxPoint& position,
                const wxSize& size, ViewOptions* options);

  // Layout and the current trace's spectrum anew (nothing before the first paint); the picture
  // is drawn again at the next paint. No repaint.
  void UpdateScaling() override;
  // "Freq. view: f=... Hz, Level=... dB" into status field 1 while the view has the keyboard
  // focus.
  void UpdateStatus() override;

  // Window x of the frequency cursor, -1 when hidden.
  int GetCursorX() const { return cursorX; }

  void OnChar(wxKeyEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);

  FrequencyViewGeometry geometry;  // holds the scaler's ViewContext
  std::vector<double> spectrum;    // dB below the peak, one value per bin
  PixelVector pixels;              // the plot row of every bin
  int cursorX = -1;

 private:
  // The view never scrolls: its picture is drawn and kept for a scroll offset of 0.
  void RenderPicture(const wxSize& client, int scroll) override;

  // The first paint has asked for the spectrum to be made after it (and the other views').
  bool layoutPending_ = false;

  wxDECLARE_EVENT_TABLE();
};
