// CheckedViewOptions: the options raised to usable values.
#include "display/CheckedViewOptions.h"

#include <algorithm>

// Copies the options one by one into a new object, passing five of them through std::max so that
// zero or negative settings cannot reach a division or a loop step; a field not copied here would
// silently keep its default from the struct.
CheckedViewOptions CheckedViewOptions::Of(const ViewOptions& o) {
  CheckedViewOptions c;
  c.Mode = o.Mode;
  c.DecimationFactor = std::max(o.DecimationFactor, 1);
  c.Clipping = std::max(o.Clipping, 1);
  c.TraceStyle = o.TraceStyle;
  c.RemoveDCOffset = o.RemoveDCOffset;
  c.ShowTicLines = o.ShowTicLines;
  c.ScaleFactor = o.ScaleFactor;
  c.GlobalScaling = o.GlobalScaling;
  c.AGC_Window = std::max(o.AGC_Window, 1);
  c.LevelAttenuation = o.LevelAttenuation;
  c.AverageMode = o.AverageMode;
  c.LinearRangeMode = std::max(o.LinearRangeMode, 1);
  c.LogarithmicMode = o.LogarithmicMode;
  c.FFTWindowFunc = o.FFTWindowFunc;
  c.MaxFreq = o.MaxFreq;
  c.FFTDynamicRange = std::max(o.FFTDynamicRange, 6);
  c.ADCDisplayUnit = o.ADCDisplayUnit;
  return c;
}
