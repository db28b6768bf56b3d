// The display settings of a record: scaling mode and its parameters, time compression, trace
// style, DC removal, tic lines, the A/D display unit, the spectrum settings and the two settings
// of project work. Kept as the group "/RecordView" of the global configuration.
#pragma once

class wxConfigBase;

class ViewOptions {
 public:
  // Every field at its default (NrOfTracesToDisplay = the instrument's channel count); then,
  // unless noLoad, the group loaded from the global configuration when one is set.
  explicit ViewOptions(bool noLoad);
  // Copies of all nineteen fields; the configuration is not touched.
  ViewOptions(const ViewOptions& other);
  ViewOptions& operator=(const ViewOptions& other);
  // Saves the object into the global configuration when one is set (none is ever made here).
  virtual ~ViewOptions();

  // Reads "/RecordView": a key is taken only when its whole text is a number that fits an int
  // (any non-zero number is true); anything else leaves the field as it was. The caller's path
  // is restored. Null does nothing.
  void Load(wxConfigBase* config);
  // Writes the nineteen keys of "/RecordView" in the load order and flushes. Null does nothing.
  void Save(wxConfigBase* config) const;

  int Mode;                 // 0 Enhanced, 1 Normalize, 2 AGC, 3 Hyperbolic
  int DecimationFactor;     // only every n-th sample is drawn
  int Clipping;             // largest deflection in multiples of the full-scale deflection
  int TraceStyle;           // 0 VAR+, 1 VAR-, 2 Wiggle, 3 Dotted
  bool RemoveDCOffset;      // each trace's mean removed before scaling
  bool ShowTicLines;        // time tic lines across the whole record view
  int ScaleFactor;          // Normalize and AGC gain
  bool GlobalScaling;       // Normalize: one peak for the whole record
  int AGC_Window;           // AGC window in milliseconds
  int LevelAttenuation;     // Enhanced: attenuation in dB
  bool AverageMode;         // Enhanced: stacked samples divided by the stack count
  int LinearRangeMode;      // Hyperbolic: linear range in percent of the peak
  bool LogarithmicMode;     // Hyperbolic: inverse hyperbolic sine instead of tanh
  int FFTWindowFunc;        // spectrum window, the FFT window types
  int MaxFreq;              // highest frequency of the frequency view, Hz
  int FFTDynamicRange;      // dynamic range of the frequency view, dB
  int NrOfTracesToDisplay;  // trace positions of a common-offset project record
  bool ShowLayoutGeometry;  // project: layout geometry dialog after each stored shot
  int ADCDisplayUnit;       // 0 counts, 1 uV, 2 mV, 3 mm/s, 4 cm/s
};
