// The drawing geometry of one record display: time and sample range, margins, trace spacing and
// the full-scale deflection in pixels. The display fills it; the scaler reads sampleOffset,
// sampleCount and amplitude.
#pragma once

class TraceArray;
class Trace;

class ViewContext {
 public:
  ViewContext() = default;
  virtual ~ViewContext() = default;

  // The time fields of a record shown at a decimation factor D (below 1 taken as 1):
  //   firstSample = round(startTime / interval) / D   (the earliest delay in samples, rounded
  //                 half away from zero as the placement of a trace rounds, then divided in
  //                 integers toward zero),
  //   lastSample  = trunc(endTime / interval / D) - 1,
  //   sampleOffset = -firstSample,
  //   sampleCount = lastSample - firstSample + 2, but at most twice the longest decimated trace,
  // with the interval of the first trace. A null or empty array, or a first interval that is not
  // finite and above 0, gives the empty geometry (times 0, samples 0, sampleCount 0).
  void SetTimeRange(const TraceArray* traces, int decimation);

  // The pixel-vector index of a trace's decimated sample 0 (its delay in decimated samples plus
  // sampleOffset), as the scaler places it. Row r shows the trace's sample (r - offset) x D.
  int RowOffset(const Trace& trace, int decimation) const;
  // The trace's own sample index shown at pixel-vector index `row`, or -1 when that row lies
  // outside the trace's samples.
  int SampleAtRow(const Trace& trace, int decimation, int row) const;
  // The pixel-vector index at which the trace's sample `sample` is drawn (sample / D + offset).
  int RowOfSample(const Trace& trace, int decimation, int sample) const;

  double startTime = 0.0;  // s, earliest start of any trace
  double endTime = 0.0;    // s, latest end of any trace
  int firstSample = 0;     // decimated sample number of pixel-vector index 0
  int lastSample = 0;
  int sampleOffset = 0;   // -firstSample
  int axisMargin = -1;    // pixels across the time axis for labels
  int timeMargin = -1;    // pixels along the time axis before index 0
  int sampleCount = 1;    // length of every pixel vector
  int traceSpacing = -1;  // pixels across the time axis per trace
  int amplitude = -1;     // pixels of full-scale deflection
};

// The delay of a trace in decimated samples: round(delay / interval), half away from zero,
// divided by D in integers (toward zero). A non-finite quotient counts as 0.
int TraceDelayIndex(const Trace& trace, int decimation);
