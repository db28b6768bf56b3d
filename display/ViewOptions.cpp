// ViewOptions: defaults, copies and the "/RecordView" group.
#include "display/ViewOptions.h"

#include <wx/config.h>
#include <wx/log.h>

#include "records/SettingsValues.h"
#include "records/SystemConfig.h"

namespace {

constexpr const char* kGroup = "/RecordView";

}  // namespace

ViewOptions::ViewOptions(bool noLoad)
    : Mode(1),
      DecimationFactor(1),
      Clipping(2),
      TraceStyle(0),
      RemoveDCOffset(true),
      ShowTicLines(true),
      ScaleFactor(2),
      GlobalScaling(false),
      AGC_Window(20),
      LevelAttenuation(72),
      AverageMode(true),
      LinearRangeMode(10),
      LogarithmicMode(true),
      FFTWindowFunc(0),
      MaxFreq(1000),
      FFTDynamicRange(120),
      NrOfTracesToDisplay(SystemConfig::GetInstance()->NumberOfChannels),
      ShowLayoutGeometry(true),
      ADCDisplayUnit(2) {
  wxLogMessage("Created ViewOptions");
  if (!noLoad) Load(wxConfigBase::Get(false));
}

ViewOptions::ViewOptions(const ViewOptions& other) = default;

ViewOptions& ViewOptions::operator=(const ViewOptions& other) = default;

ViewOptions::~ViewOptions() { Save(wxConfigBase::Get(false)); }

void ViewOptions::Load(wxConfigBase* config) {
  if (config == nullptr) return;
  const ConfigPathScope scope(*config, kGroup);
  wxLogMessage("Loading ViewOptions");
  using SettingsValues::ReadBool;
  using SettingsValues::ReadInt;
  ReadInt(*config, "Mode", &Mode);
  ReadInt(*config, "DecimationFactor", &DecimationFactor);
  ReadInt(*config, "Clipping", &Clipping);
  ReadInt(*config, "TraceStyle", &TraceStyle);
  ReadBool(*config, "RemoveDCOffset", &RemoveDCOffset);
  ReadBool(*config, "ShowTicLines", &ShowTicLines);
  ReadInt(*config, "ScaleFactor", &ScaleFactor);
  ReadBool(*config, "GlobalScaling", &GlobalScaling);
  ReadInt(*config, "AGC_Window", &AGC_Window);
  ReadInt(*config, "LevelAttenuation", &LevelAttenuation);
  ReadBool(*config, "AverageMode", &AverageMode);
  ReadInt(*config, "LinearRangeMode", &LinearRangeMode);
  ReadBool(*config, "LogarithmicMode", &LogarithmicMode);
  ReadInt(*config, "FFTWindowFunc", &FFTWindowFunc);
  ReadInt(*config, "MaxFreq", &MaxFreq);
  ReadInt(*config, "FFTDynamicRange", &FFTDynamicRange);
  ReadInt(*config, "ADCDisplayUnit", &ADCDisplayUnit);
  ReadInt(*config, "NrOfTracesToDisplay", &NrOfTracesToDisplay);
  ReadBool(*config, "ShowLayoutGeometry", &ShowLayoutGeometry);
}

void ViewOptions::Save(wxConfigBase* config) const {
  if (config == nullptr) return;
  {
    const ConfigPathScope scope(*config, kGroup);
    wxLogMessage("Saving ViewOptions");
    using SettingsValues::WriteBool;
    using SettingsValues::WriteInt;
    WriteInt(*config, "Mode", Mode);
    WriteInt(*config, "DecimationFactor", DecimationFactor);
    WriteInt(*config, "Clipping", Clipping);
    WriteInt(*config, "TraceStyle", TraceStyle);
    WriteBool(*config, "RemoveDCOffset", RemoveDCOffset);
    WriteBool(*config, "ShowTicLines", ShowTicLines);
    WriteInt(*config, "ScaleFactor", ScaleFactor);
    WriteBool(*config, "GlobalScaling", GlobalScaling);
    WriteInt(*config, "AGC_Window", AGC_Window);
    WriteInt(*config, "LevelAttenuation", LevelAttenuation);
    WriteBool(*config, "AverageMode", AverageMode);
    WriteInt(*config, "LinearRangeMode", LinearRangeMode);
    WriteBool(*config, "LogarithmicMode", LogarithmicMode);
    WriteInt(*config, "FFTWindowFunc", FFTWindowFunc);
    WriteInt(*config, "MaxFreq", MaxFreq);
    WriteInt(*config, "FFTDynamicRange", FFTDynamicRange);
    WriteInt(*config, "ADCDisplayUnit", ADCDisplayUnit);
    WriteInt(*config, "NrOfTracesToDisplay", NrOfTracesToDisplay);
    WriteBool(*config, "ShowLayoutGeometry", ShowLayoutGeometry);
  }
  config->Flush();
}
