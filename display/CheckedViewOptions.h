// The view options as scaling and the views use them: a value that would divide by zero or
// loop for ever (only an edited settings file holds one) is raised to the smallest usable one.
#pragma once

#include "display/ViewOptions.h"

struct CheckedViewOptions {
  // The options with DecimationFactor, Clipping, LinearRangeMode and AGC_Window below 1 raised
  // to 1 and FFTDynamicRange below 6 raised to 6; everything else as it stands.
  static CheckedViewOptions Of(const ViewOptions& options);

  int Mode = 1;
  int DecimationFactor = 1;
  int Clipping = 2;
  int TraceStyle = 0;
  bool RemoveDCOffset = true;
  bool ShowTicLines = true;
  int ScaleFactor = 2;
  bool GlobalScaling = false;
  int AGC_Window = 20;
  int LevelAttenuation = 72;
  bool AverageMode = true;
  int LinearRangeMode = 10;
  bool LogarithmicMode = true;
  int FFTWindowFunc = 0;
  int MaxFreq = 1000;
  int FFTDynamicRange = 120;
  int ADCDisplayUnit = 2;
};
