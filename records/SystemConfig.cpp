// SystemConfig: registry values, the "/System" settings, calibration and file names.
#include "records/SystemConfig.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <new>

#include <wx/log.h>

#include "records/NumberList.h"
#include "records/RegistryConfig.h"
#include "records/SettingRanges.h"
#include "records/SettingsValues.h"
#include "records/TextCodec.h"

namespace {

constexpr const char* kSystemGroup = "/System";
constexpr const char* kRegistryGroup = "/Config/";

wxString RegistryKey(const char* name) { return wxString(kRegistryGroup) + name; }

// A colour key: applied only when its text gives three numbers 0..255; other text leaves the
// colour as it was, named for the operator.
void ReadColour(const wxConfigBase& config, const char* key, RgbColour* colour) {
  using SettingRanges::kColourComponent;
  wxString text;
  if (!SettingsValues::ReadText(config, key, &text)) return;
  int rgb[3] = {0, 0, 0};
  const bool whole = ScanIntList(text, ',', rgb, 3) == 3 && kColourComponent.Holds(rgb[0]) &&
                     kColourComponent.Holds(rgb[1]) && kColourComponent.Holds(rgb[2]);
  if (!whole) {
    SettingsValues::NoteReplaced(SettingsValues::SourceOf(config),
                                 wxString(kSystemGroup) + "/" + key, text,
                                 TextCodec::CFormat("%d,%d,%d", colour->red, colour->green,
                                                    colour->blue));
    return;
  }
  *colour = RgbColour(static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                      static_cast<std::uint8_t>(rgb[2]));
}

// A number of the group within its range; the caller has put the default in already.
void ReadRanged(const wxConfigBase& config, const SettingRanges::IntRange& range, int* value) {
  SettingsValues::ReadIntInRange(config, range.key, range.min, range.max, value);
}
void ReadRanged(const wxConfigBase& config, const SettingRanges::DoubleRange& range,
                double* value) {
  SettingsValues::ReadDoubleInRange(config, range.key, range.min, range.max, value);
}

void WriteColour(wxConfigBase& config, const char* key, const RgbColour& c) {
  config.Write(key, TextCodec::CFormat("%d,%d,%d", c.red, c.green, c.blue));
}

// Modification time of a file in nanoseconds; false when there is no such file.
bool ModificationTime(const wxString& name, long long* nanoseconds) {
  struct stat st;
  if (stat(name.fn_str(), &st) != 0) return false;
  *nanoseconds = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return true;
}

}  // namespace

SystemConfig* SystemConfig::GetInstance() {
  static SystemConfig* const instance = new SystemConfig;
  return instance;
}

SystemConfig::SystemConfig()
    : MaxSamplesPerTrace(480000),
      HighImpedanceEnable(1),
      FullScreenModeEnable(1),
      CalibratedDCRemoveEnable(0),
      InstrumentType("Kestrane Pro"),
      SerialNumber("<Not defined>"),
      NumberOfChannels(24),
      ChannelCalibrationFactors(nullptr),
      ChannelDCOffsets(nullptr),
      InputImpedance(1.0),
      ReceiverSensitivity(290.0),
      ReceiverImpedance(375.0),
      PlotForegroundColour(0, 0, 100),
      PlotBackgroundColour(192, 192, 192),
      ActivePlotBackgroundColour(190, 230, 230),
      PlotMarkerColour(65, 230, 230),
      LCDTimeout(0),
      RecordNumber(1),
      ProjectNumber(1),
      SaveDataAsFloat(false),
      TimelineAcceleration(true),
      AccelerationDelay(20),
      PrintoutStretching(3) {
  ReadRegistry();
}

SystemConfig::~SystemConfig() {
  delete[] ChannelCalibrationFactors;
  delete[] ChannelDCOffsets;
}

void SystemConfig::ReadRegistry() {
  const RegistryConfig registry;
  InstrumentType = "Kestrane Pro";
  registry.ReadText(RegistryKey("InstrumentType"), &InstrumentType);
  SerialNumber = "<Not defined>";
  registry.ReadText(RegistryKey("SerialNumber"), &SerialNumber);

  using namespace SettingRanges;
  int channels = kNumberOfChannels.fallback;
  // A count outside 1..kMaxChannels is not used: the boards' own count replaces it.
  registryChannelCountUsable_ = registry.ReadIntInRange(
      RegistryKey(kNumberOfChannels.key), kNumberOfChannels.min, kNumberOfChannels.max,
      "the boards' channel count (24 without boards)", &channels);
  static_assert(kNumberOfChannels.max == kMaxChannels);
  registryChannels_ = registryChannelCountUsable_ ? channels : 0;
  // The boards' count once they have answered, else the registry's, else the stand-in.
  if (boardsAnswered_) {
    channels = NumberOfChannels;
  } else if (!registryChannelCountUsable_) {
    channels = kNumberOfChannels.fallback;
  }
  NumberOfChannels = channels;

  ReadProjectNumber();
  // The switches: a value that is no number gives way to the default, named for the operator.
  const auto readSwitch = [&registry](const IntRange& range, int* value) {
    *value = range.fallback;
    registry.ReadIntInRange(RegistryKey(range.key), range.min, range.max,
                            TextCodec::CFormat("%d", range.fallback), value);
  };
  readSwitch(kHighImpedanceEnable, &HighImpedanceEnable);
  readSwitch(kFullScreenModeEnable, &FullScreenModeEnable);
  readSwitch(kCalibratedDCRemoveEnable, &CalibratedDCRemoveEnable);
}

void SystemConfig::SetKnownChannelCount(int channels) {
  if (channels == 0) {
    registryChannelCountUsable_ = false;
    registryChannels_ = 0;
    boardsAnswered_ = false;
    return;
  }
  if (channels < 1 || channels > kMaxChannels) return;
  registryChannelCountUsable_ = true;
  registryChannels_ = channels;
  boardsAnswered_ = true;
  NumberOfChannels = channels;
}

void SystemConfig::SetRegistryChannelCount(int channels) {
  if (channels < 1 || channels > kMaxChannels) return;
  registryChannelCountUsable_ = true;
  registryChannels_ = channels;
  boardsAnswered_ = false;
  NumberOfChannels = channels;
}

bool SystemConfig::TakeInstrumentChannelCount(int channels) {
  if (boardsAnswered_) return false;
  if (channels < 1 || channels > kMaxChannels) return false;
  boardsAnswered_ = true;
  if (!registryChannelCountUsable_) {
    wxLogMessage("SystemConfig: the boards' %d channels are used, the registry has no usable count",
                 channels);
  } else if (channels != registryChannels_) {
    wxLogMessage("SystemConfig: the boards' %d channels are used, the registry has %d", channels,
                 registryChannels_);
  }
  if (channels == NumberOfChannels) return true;
  // The calibration arrays were made for the count before: made again for the instrument's
  // channels at the next set-up, which sets every channel.
  delete[] ChannelCalibrationFactors;
  ChannelCalibrationFactors = nullptr;
  calibrationSize_ = 0;
  delete[] ChannelDCOffsets;
  ChannelDCOffsets = nullptr;
  offsetSize_ = 0;
  NumberOfChannels = channels;
  return true;
}

void SystemConfig::ReadProjectNumber() {
  using SettingRanges::kProjectNumber;
  static_assert(kProjectNumber.max == kMaxNumber);
  const RegistryConfig registry;
  int number = kProjectNumber.fallback;
  ProjectNumber = kProjectNumber.fallback;
  if (registry.ReadIntInRange(RegistryKey(kProjectNumber.key), kProjectNumber.min,
                              kProjectNumber.max, TextCodec::CFormat("%d", kProjectNumber.fallback),
                              &number)) {
    ProjectNumber = number;
  }
}

void SystemConfig::Load(wxConfigBase* config) {
  if (!config) return;
  {
    const ConfigPathScope scope(*config, kSystemGroup);
    using namespace SettingsValues;

    // A missing or unparsable key takes the default; so does a value no caller can use
    // (sensitivity and the acceleration divisor must be positive).
    ReceiverSensitivity = SettingRanges::kReceiverSensitivity.fallback;
    ReadRanged(*config, SettingRanges::kReceiverSensitivity, &ReceiverSensitivity);
    ReceiverImpedance = SettingRanges::kReceiverImpedance.fallback;
    ReadRanged(*config, SettingRanges::kReceiverImpedance, &ReceiverImpedance);

    RecordNumber = 1;
    SettingsValues::ReadIntInRange(*config, "RecordNumber", 0, kMaxNumber, &RecordNumber);

    SaveDataAsFloat = false;
    ReadBool(*config, "SaveDataAsFloat", &SaveDataAsFloat);
    TimelineAcceleration = true;
    ReadBool(*config, "TimelineAcceleration", &TimelineAcceleration);

    AccelerationDelay = SettingRanges::kAccelerationDelay.fallback;
    ReadRanged(*config, SettingRanges::kAccelerationDelay, &AccelerationDelay);
    PrintoutStretching = SettingRanges::kPrintoutStretching.fallback;
    ReadRanged(*config, SettingRanges::kPrintoutStretching, &PrintoutStretching);
    LCDTimeout = SettingRanges::kLCDTimeout.fallback;
    ReadRanged(*config, SettingRanges::kLCDTimeout, &LCDTimeout);

    ReadColour(*config, "ActivePlotBackgroundColour", &ActivePlotBackgroundColour);
    ReadColour(*config, "PlotBackgroundColour", &PlotBackgroundColour);
    ReadColour(*config, "PlotForegroundColour", &PlotForegroundColour);
    ReadColour(*config, "PlotMarkerColour", &PlotMarkerColour);
  }
  ReadProjectNumber();
}

void SystemConfig::Save(wxConfigBase* config) {
  if (!config) return;
  {
    const ConfigPathScope scope(*config, kSystemGroup);
    using namespace SettingsValues;
    WriteDouble(*config, "ReceiverSensitivity", ReceiverSensitivity);
    WriteDouble(*config, "ReceiverImpedance", ReceiverImpedance);
    WriteInt(*config, "RecordNumber", RecordNumber);
    WriteBool(*config, "SaveDataAsFloat", SaveDataAsFloat);
    WriteBool(*config, "TimelineAcceleration", TimelineAcceleration);
    WriteInt(*config, "AccelerationDelay", AccelerationDelay);
    WriteInt(*config, "PrintoutStretching", PrintoutStretching);
    WriteInt(*config, "LCDTimeout", LCDTimeout);
    WriteColour(*config, "ActivePlotBackgroundColour", ActivePlotBackgroundColour);
    WriteColour(*config, "PlotBackgroundColour", PlotBackgroundColour);
    WriteColour(*config, "PlotForegroundColour", PlotForegroundColour);
    WriteColour(*config, "PlotMarkerColour", PlotMarkerColour);
  }
  config->Flush();
  RegistryConfig registry;
  registry.WriteInt(RegistryKey("ProjectNumber"), ProjectNumber);
}

namespace {

// The global configuration; none is made when none is set (that would write a stray settings
// file of the toolkit's own choosing), and then nothing is saved.
wxConfigBase* GlobalConfig(const char* what, int number) {
  wxConfigBase* config = wxConfigBase::Get(false);
  if (!config) {
    wxLogMessage("SystemConfig: no global configuration set, %s %d is not saved", what, number);
  }
  return config;
}

}  // namespace

int SystemConfig::NextRecordNumber() {
  RecordNumber = RecordNumber >= 0 && RecordNumber < kMaxNumber ? RecordNumber + 1 : 1;
  Save(GlobalConfig("RecordNumber", RecordNumber));
  return RecordNumber;
}

int SystemConfig::NextProjectNumber() {
  ProjectNumber = ProjectNumber >= 0 && ProjectNumber < kMaxNumber ? ProjectNumber + 1 : 1;
  Save(GlobalConfig("ProjectNumber", ProjectNumber));
  return ProjectNumber;
}

int SystemConfig::GetGeophoneChannels() const {
  if (geophoneChannels_ >= 1 && geophoneChannels_ <= NumberOfChannels) return geophoneChannels_;
  return std::max(1, NumberOfChannels - 2);
}

void SystemConfig::SetGeophoneChannels(int channels) {
  if (channels == 0) {
    geophoneChannels_ = 0;
    return;
  }
  if (channels < 1 || channels > NumberOfChannels) return;
  if (channels != geophoneChannels_)
    wxLogMessage("SystemConfig: geophone channels 1 to %d, aux channels from %d", channels,
                 channels + 1);
  geophoneChannels_ = channels;
}

int SystemConfig::GetFirstAuxChannel() const {
  const int geophones = GetGeophoneChannels();
  return geophones < NumberOfChannels ? geophones + 1 : 0;
}

int SystemConfig::GetChannelsPerGroup() const { return NumberOfChannels <= 26 ? 12 : 24; }

namespace {

// One entry of a per-channel array that is made on the first accepted set, every entry `fill`
// then. An index outside 0 .. channels - 1 is ignored, as is a set whose array cannot be made.
template <typename T>
void SetChannelEntry(T*& array, std::size_t& size, int channels, int channel, T value, T fill) {
  if (channel < 0 || channel >= channels) return;
  if (!array) {
    const auto count = static_cast<std::size_t>(channels);
    array = new (std::nothrow) T[count];
    if (!array) return;
    std::fill(array, array + count, fill);
    size = count;
  }
  if (static_cast<std::size_t>(channel) < size) array[channel] = value;
}

// The stored entry, or `neutral` when the index is out of range or nothing was set.
template <typename T>
T GetChannelEntry(const T* array, std::size_t size, int channels, int channel, T neutral) {
  if (channel < 0 || channel >= channels || !array || static_cast<std::size_t>(channel) >= size) {
    return neutral;
  }
  return array[channel];
}

}  // namespace

void SystemConfig::SetChannelCalibration(int channel, double factor) {
  SetChannelEntry(ChannelCalibrationFactors, calibrationSize_, NumberOfChannels, channel, factor,
                  1.0);
}

double SystemConfig::GetChannelCalibration(int channel) const {
  return GetChannelEntry(ChannelCalibrationFactors, calibrationSize_, NumberOfChannels, channel,
                         1.0);
}

void SystemConfig::SetChannelDCOffset(int channel, int offset) {
  SetChannelEntry(ChannelDCOffsets, offsetSize_, NumberOfChannels, channel, offset, 0);
}

int SystemConfig::GetChannelDCOffset(int channel) const {
  return GetChannelEntry(ChannelDCOffsets, offsetSize_, NumberOfChannels, channel, 0);
}

wxString SystemConfig::GetRecordFileName() {
  return TextCodec::CFormat("DAT_%04d.SG2", GetInstance()->RecordNumber);
}

wxString SystemConfig::TestFileName(const char* extension) {
  // A test's record and its report share one suffix: a suffix is free when neither file of it
  // exists; with all nine taken, the pair whose newer file is the oldest is written over.
  const int record = GetInstance()->RecordNumber;
  int oldestSuffix = 1;
  long long oldestTime = 0;
  for (int suffix = 1; suffix <= 9; ++suffix) {
    const wxString base = TextCodec::CFormat("TEST_%04d-%d.", record, suffix);
    bool taken = false;
    long long newest = 0;
    for (const char* kind : {"sg2", "LOG"}) {
      long long time = 0;
      if (!ModificationTime(base + kind, &time)) continue;
      newest = taken ? std::max(newest, time) : time;
      taken = true;
    }
    if (!taken) return base + extension;
    if (suffix == 1 || newest < oldestTime) {
      oldestSuffix = suffix;
      oldestTime = newest;
    }
  }
  return TextCodec::CFormat("TEST_%04d-%d.", record, oldestSuffix) + extension;
}

// The name as the record is written (its base name and ".sg2"), so that the file found is the
// file a save would make.
wxString SystemConfig::GetTestRecordFileName() { return TestFileName("sg2"); }

wxString SystemConfig::GetTestLogFileName() { return TestFileName("LOG"); }
