// Display settings of the record views (scaling mode and its parameters, time compression, trace
// style, spectrum settings and the project display settings), kept as the group "/RecordView" of
// the global configuration. The main window holds the defaults; every record window owns a copy.
#pragma once

class wxConfigBase;

class ViewOptions {
 public:
  // The defaults (NrOfTracesToDisplay = the instrument's channel count), then, unless `noLoad`,
  // the group of the global configuration (none is created when there is none).
  explicit ViewOptions(bool noLoad);
  ViewOptions(const ViewOptions& other) = default;
  ViewOptions& operator=(const ViewOptions& other) = default;
  // Saves the options into the global configuration, when there is one.
  virtual ~ViewOptions();

  // A null configuration does nothing. Load takes a key only when its whole text is a number;
  // Save writes every key and flushes.
  void Load(wxConfigBase* config);
  void Save(wxConfigBase* config) const;

  int Mode;
  int DecimationFactor;
  int Clipping;
  int TraceStyle;
  bool RemoveDCOffset;
  bool ShowTicLines;
  int ScaleFactor;
  bool GlobalScaling;
  int AGC_Window;
  int LevelAttenuation;
  bool AverageMode;
  int LinearRangeMode;
  bool LogarithmicMode;
  int FFTWindowFunc;
  int MaxFreq;
  int FFTDynamicRange;
  int NrOfTracesToDisplay;
  bool ShowLayoutGeometry;
  int ADCDisplayUnit;
};
