// ViewOptions: defaults, copies and the "/RecordView" group.
#include "display/ViewOptions.h"

#include <wx/config.h>
#include <wx/log.h>

#include <algorithm>

#include "records/SettingRanges.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"

namespace {

// Holds one set of display settings and ties its lifetime to the global configuration:
// construction sets defaults and may load stored values over them, destruction writes the current
// values back. Load and Save work on the same group and have to agree on every key name, or a
// setting would not survive from one object to the next. Range checks take place on loading only.
constexpr const char* kGroup = "/RecordView";

}  // namespace

// The channel count is read from the SystemConfig instance here, even with noLoad, so that
// instance must be usable before the first ViewOptions is made.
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
  // Loading comes after all defaults are set, because a missing or refused key leaves its field
  // alone. With noLoad the stored values are skipped here, but the destructor still saves.
  if (!noLoad) Load(wxConfigBase::Get(false));
}

ViewOptions::ViewOptions(const ViewOptions& other) = default;

ViewOptions& ViewOptions::operator=(const ViewOptions& other) = default;

// This runs for copies too: a working copy that goes out of scope writes its values over the
// stored ones, so the object destroyed last decides what is kept.
ViewOptions::~ViewOptions() { Save(wxConfigBase::Get(false)); }

void ViewOptions::Load(wxConfigBase* config) {
  if (config == nullptr) return;
  const ConfigPathScope scope(*config, kGroup);
  wxLogMessage("Loading ViewOptions");
  using SettingsValues::ReadBool;
  // Each number within what the view options dialog offers; one outside keeps its default.
  const auto read = [config](const char* key, int min, int max, int* value) {
    SettingsValues::ReadIntInRange(*config, key, min, max, value);
  };
  // The upper bounds of the index settings follow the length of the dialog's lists. A fifth mode
  // would need 4 here, or it would be refused at the next load.
  read("Mode", 0, 3, &Mode);
  // Any whole factor up to 1024 is taken, including ones that are no power of two, such as 3.
  read("DecimationFactor", 1, 1 << 10, &DecimationFactor);
  read("Clipping", 1, 24, &Clipping);
  read("TraceStyle", 0, 3, &TraceStyle);
  ReadBool(*config, "RemoveDCOffset", &RemoveDCOffset);
  ReadBool(*config, "ShowTicLines", &ShowTicLines);
  read("ScaleFactor", 1, 1000, &ScaleFactor);
  ReadBool(*config, "GlobalScaling", &GlobalScaling);
  read("AGC_Window", 1, 32000, &AGC_Window);
  read("LevelAttenuation", 0, 140, &LevelAttenuation);
  ReadBool(*config, "AverageMode", &AverageMode);
  read("LinearRangeMode", 0, 140, &LinearRangeMode);
  ReadBool(*config, "LogarithmicMode", &LogarithmicMode);
  read("FFTWindowFunc", 0, 7, &FFTWindowFunc);
  read("MaxFreq", 50, 25000, &MaxFreq);
  read("FFTDynamicRange", 6, 198, &FFTDynamicRange);
  read("ADCDisplayUnit", 0, 4, &ADCDisplayUnit);
  // A common-offset record holds at most the channels of the instrument (any an instrument may
  // have while its count is not known); a count outside shows all channels.
  const SettingRanges::IntRange traces =
      SettingRanges::kNrOfTracesToDisplay.For(SystemConfig::GetInstance()->SettingsChannelLimit());
  // Here a refused count is replaced by a given fallback instead of keeping the field. The
  // fallback is at least 1, so a channel count of 0 still leaves one trace position.
  SettingsValues::ReadIntOr(*config, traces.key, traces.min, traces.max,
                            std::max(1, SystemConfig::GetInstance()->NumberOfChannels),
                            &NrOfTracesToDisplay);
  ReadBool(*config, "ShowLayoutGeometry", &ShowLayoutGeometry);
}

void ViewOptions::Save(wxConfigBase* config) const {
  if (config == nullptr) return;
  {
    // The inner block ends this scope before the flush, so the caller's path is already restored
    // when the configuration is written out.
    const ConfigPathScope scope(*config, kGroup);
    wxLogMessage("Saving ViewOptions");
    using SettingsValues::WriteBool;
    using SettingsValues::WriteInt;
    // Values are written as they stand; one outside its range is stored here and refused by the
    // next Load.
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
