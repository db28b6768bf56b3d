// The acquisition setup dialog's tables and rules.
#include "display/AcquisitionSetupTables.h"

#include <wx/intl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "display/QuarloIds.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SettingRanges.h"

namespace AcquisitionSetupTables {

namespace {

// Holds the choice lists and number ranges behind the acquisition setup dialog, and the rules that
// turn its inputs into setting values and texts. Lookups go by control id: ItemsOf searches
// kChoices, and IndexOf and TextOf use it to go between a text and its position, while ClampToSpin
// gets its limits through SpinRangeOf. For the lists checked by Offers the position is the
// setting's value, so reordering entries changes what stored values mean. No state is kept between
// calls, but ReadBackDCRemoval writes into the setup it is given and TrigLevelOf returns a pointer
// into one.
constexpr const char* kSampleIntervals[] = {"20",   "40",   "100",  "200",  "400",
                                            "1000", "2000", "4000", "10000"};
// The last step goes to 480000, the value of MAX_SAMPLES_PER_CHANNEL, instead of the next power of
// two, 524288.
constexpr const char* kSampleCounts[] = {"256",   "512",   "1024",   "2048",   "4096",   "8192",
                                         "16384", "32768", "65536", "131072", "262144", "480000"};
// wxTRANSLATE marks a text for the message catalogue but leaves it untranslated, which is what
// lets these tables be constexpr.
constexpr const char* kStackModes[] = {wxTRANSLATE("Fast"), wxTRANSLATE("Auto"),
                                       wxTRANSLATE("Preview"), wxTRANSLATE("Single")};
constexpr const char* kRearmModes[] = {wxTRANSLATE("Manual"), wxTRANSLATE("Auto")};
constexpr const char* kVoltageRanges[] = {wxTRANSLATE("500mV"), wxTRANSLATE("5.0V"),
                                          wxTRANSLATE("12.5V")};
constexpr const char* kInputGains[] = {"0", "12", "24", "36", "48"};
// "High" must stay last, because ItemsOf hides it by keeping the first two entries.
constexpr const char* kImpedances[] = {wxTRANSLATE("3000 Ohms"), wxTRANSLATE("20 kOhms"),
                                       wxTRANSLATE("High")};
// These positions are not the driver's trigger modes: Make/Break is 1 here but
// TRIG_INPUT_MAKE_BREAK is 2, and the falling edge is 3 here but TRIG_INPUT_TTL_FALLING is 1. A
// position has to be mapped before it is used as a driver mode.
constexpr const char* kTrigInputModes[] = {
    wxTRANSLATE("Analog"),           wxTRANSLATE("Make/Break"), wxTRANSLATE("TTL Rising edge"),
    wxTRANSLATE("TTL Falling edge"), wxTRANSLATE("Channel"),    wxTRANSLATE("Manual only")};
// The trigger and arm outputs list the falling edge first, against the trigger input.
constexpr const char* kOutputModes[] = {wxTRANSLATE("TTL Falling edge"),
                                        wxTRANSLATE("TTL Rising edge")};
// The edges stand in the opposite order to the driver's codes, where ARM_INPUT_TTL_RISING is 1 and
// ARM_INPUT_TTL_FALLING is 2.
constexpr const char* kArmInputModes[] = {wxTRANSLATE("Off"), wxTRANSLATE("TTL Falling edge"),
                                          wxTRANSLATE("TTL Rising edge")};
constexpr const char* kOffOn[] = {wxTRANSLATE("Off"), wxTRANSLATE("On")};
constexpr const char* kNotchModes[] = {wxTRANSLATE("Off"), wxTRANSLATE("50Hz"),
                                       wxTRANSLATE("60Hz")};
constexpr const char* kLowcutSlopes[] = {wxTRANSLATE("12 dB/octave"), wxTRANSLATE("24 dB/octave")};

constexpr ChoiceItems kChoices[] = {
    {ID_ACQSETUP_SAMPLE_INTERVAL, kSampleIntervals},
    {ID_ACQSETUP_NO_OF_SAMPLES, kSampleCounts},
    {ID_ACQSETUP_STACK_MODE, kStackModes},
    {ID_ACQSETUP_REARM_MODE, kRearmModes},
    {ID_ACQSETUP_VOLTAGE_RANGE, kVoltageRanges},
    {ID_ACQSETUP_INPUT_GAIN, kInputGains},
    {ID_ACQSETUP_INPUT_IMPEDANCE, kImpedances},
    {ID_ACQSETUP_TRIG_INPUT_MODE, kTrigInputModes},
    {ID_ACQSETUP_TRIG_OUTPUT_MODE, kOutputModes},
    {ID_ACQSETUP_ARM_OUTPUT_MODE, kOutputModes},
    {ID_ACQSETUP_ARM_INPUT_MODE, kArmInputModes},
    {ID_ACQSETUP_NOISE_MONITOR_STATUS, kOffOn},
    {ID_ACQSETUP_NOTCH, kNotchModes},
    {ID_ACQSETUP_LOWCUT, kOffOn},
    {ID_ACQSETUP_LOWCUT_SLOPE, kLowcutSlopes},
};

// The ranges are the settings' own, so that a loaded number is one the dialog can show.
constexpr SpinRange Spin(int id, const SettingRanges::IntRange& range, const char* initialText) {
  return {id, range.min, range.max, initialText};
}

constexpr SpinRange kSpins[] = {
    Spin(ID_ACQSETUP_DELAY, SettingRanges::kDelay, "0"),
    Spin(ID_ACQSETUP_NO_OF_STACKS, SettingRanges::kNoOfStacks, "0"),
    Spin(ID_ACQSETUP_VERIFY_TIMEOUT, SettingRanges::kVerifyTimeout, "2500"),
    Spin(ID_ACQSETUP_NOISY_TRIG_TIME1, SettingRanges::kNoisyTrigWarningTime1, "100"),
    Spin(ID_ACQSETUP_NOISY_TRIG_TIME2, SettingRanges::kNoisyTrigWarningTime2, "20"),
    Spin(ID_ACQSETUP_NOISY_TRIG_LEVEL, SettingRanges::kNoisyTrigWarningLevel, "5"),
    Spin(ID_ACQSETUP_NOISE_GRAPH_MIN, SettingRanges::kNoiseMonitorGraphMin, "-140"),
    Spin(ID_ACQSETUP_NOISE_GRAPH_MAX, SettingRanges::kNoiseMonitorGraphMax, "0"),
    Spin(ID_ACQSETUP_NOISE_PEAK_HOLD, SettingRanges::kNoiseMonitorPeakHoldTime, "2"),
    Spin(ID_ACQSETUP_NOISE_THRESHOLD, SettingRanges::kNoiseMonitorThreshold, "0"),
};

// Every choice offers exactly the values its setting may hold.
template <size_t N>
constexpr bool Offers(const char* const (&)[N], const SettingRanges::IntRange& range) {
  // N is the list's length, taken from the array type. A list of 4 texts passes only for the range
  // 0 to 3, so adding an entry without widening its setting's range, or the reverse, stops the
  // build.
  return range.min == 0 && range.max + 1 == static_cast<int>(N);
}
static_assert(Offers(kStackModes, SettingRanges::kStackingMode));
static_assert(Offers(kRearmModes, SettingRanges::kRearmMode));
static_assert(Offers(kVoltageRanges, SettingRanges::kVoltageRange));
static_assert(Offers(kInputGains, SettingRanges::kInputGain));
static_assert(Offers(kImpedances, SettingRanges::kInputMode));
static_assert(Offers(kTrigInputModes, SettingRanges::kTrigInputMode));
static_assert(Offers(kOutputModes, SettingRanges::kTrigOutputMode));
static_assert(Offers(kOutputModes, SettingRanges::kArmOutputMode));
static_assert(Offers(kArmInputModes, SettingRanges::kArmInputMode));
static_assert(Offers(kOffOn, SettingRanges::kNoiseMonitorEnabled));
static_assert(Offers(kOffOn, SettingRanges::kLowcutFilterEnabled));
static_assert(Offers(kNotchModes, SettingRanges::kNotchFilter));
static_assert(Offers(kLowcutSlopes, SettingRanges::kLowcutFilterSlope));

// A number with one decimal and a decimal point, whatever the user's locale.
wxString OneDecimal(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  // to_chars writes no terminating zero, so the length has to be passed along.
  return wxString(text, result.ptr - text);
}

}  // namespace

std::span<const ChoiceItems> Choices() { return kChoices; }

// The span points into the constant tables, so it stays valid after the call. An id without a list
// gives an empty span.
std::span<const char* const> ItemsOf(int id, bool highImpedance) {
  for (const ChoiceItems& choice : kChoices) {
    if (choice.id != id) continue;
    // Dropping the last entry leaves the positions of the other two unchanged, so they still match
    // the setting's values.
    if (id == ID_ACQSETUP_INPUT_IMPEDANCE && !highImpedance) return choice.items.first(2);
    return choice.items;
  }
  return {};
}

// Compares with the untranslated table text, character for character; -1 means an unknown text or
// an id without a list.
int IndexOf(int id, const wxString& text) {
  const auto items = ItemsOf(id);
  for (size_t i = 0; i < items.size(); ++i) {
    if (text == items[i]) return static_cast<int>(i);
  }
  return -1;
}

wxString TextOf(int id, int index) {
  const auto items = ItemsOf(id);
  // The sign is tested before the cast, which would turn -1 into a huge index. For an id without a
  // list, any index gives an empty text.
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return wxString();
  return items[index];
}

const SpinRange* SpinRangeOf(int id) {
  for (const SpinRange& spin : kSpins) {
    if (spin.id == id) return &spin;
  }
  return nullptr;
}

int ClampToSpin(int id, int value) {
  const SpinRange* spin = SpinRangeOf(id);
  // An id with no entry in kSpins has no limits here, so its value comes back unchanged.
  return spin ? std::clamp(value, spin->min, spin->max) : value;
}

int LowcutChoiceId(int slope) {
  return slope == LOWCUT_24DB ? ID_ACQSETUP_LOWCUT_FREQ_24DB : ID_ACQSETUP_LOWCUT_FREQ_12DB;
}

std::vector<wxString> LowcutFrequencyTexts(int slope) {
  // The frequencies the instrument is given, so that the list shows what is sent.
  AcquisitionSetup setup;
  std::vector<wxString> texts;
  // Both ends are included, and list position 0 stands for the range's min. The scratch setup just
  // carries the index into GetLowcutFrequency.
  for (int i = SettingRanges::kLowcutFilterFreq.min; i <= SettingRanges::kLowcutFilterFreq.max; ++i) {
    setup.LowcutFilterFreq = i;
    char text[16];
    // The number is padded to three places, so 10 would read " 10 Hz" with a leading space; a text
    // compared with this list needs the same padding.
    std::snprintf(text, sizeof text, "%3d Hz",
                  setup.GetLowcutFrequency(slope == LOWCUT_24DB ? 1 : 0));
    texts.emplace_back(text);
  }
  return texts;
}

// Converts the stored slope, where any non-zero value means 24 dB, into the LOWCUT_ constant that
// LowcutChoiceId and LowcutFrequencyTexts compare with.
int LowcutListOf(int storedSlope) { return storedSlope != 0 ? LOWCUT_24DB : LOWCUT_12DB; }

// A negative selection means nothing is chosen, and the stored value then survives instead of
// being overwritten with -1.
int ReadBackIndex(int selection, int stored) { return selection >= 0 ? selection : stored; }

RearmRule RearmModeRule(int measureMode) {
  if (measureMode == MEASURE_COMMON_OFFSET) return {true, false};
  return {false, true};
}

bool SamplingRowsEnabled(int measureMode, bool haveTraceList, std::int32_t highestTraceFile) {
  if (measureMode != MEASURE_COMMON_OFFSET || !haveTraceList) return true;
  // In common offset mode with a trace list, the rows stay enabled only while the highest file
  // number is 0; a negative number counts as non-zero and disables them.
  return static_cast<std::uint32_t>(highestTraceFile) == 0;
}

// Analog and channel triggering each keep their own level, so switching modes does not overwrite
// the other's. The pointer is valid as long as the setup is; other modes have no level and give
// nullptr, which the caller must test for.
int* TrigLevelOf(AcquisitionSetup& setup, int mode) {
  if (mode == SETUP_TRIG_ANALOG) return &setup.TrigInputLevel;
  if (mode == SETUP_TRIG_CHANNEL) return &setup.ChannelTrigInputLevel;
  return nullptr;
}

DCRemovalStates ReadBackDCRemoval(AcquisitionSetup& setup, std::optional<bool> calibratedBox,
                                  bool measuredBox) {
  // Without a calibrated box the value sent is true, while the setup's ChannelCalibratedDCRemoval
  // keeps what it held. With a box, both take its state.
  DCRemovalStates sent{true, measuredBox};
  if (calibratedBox) {
    setup.ChannelCalibratedDCRemoval = *calibratedBox;
    sent.calibrated = *calibratedBox;
  }
  setup.MeasuredDCRemoval = measuredBox;
  return sent;
}

DelayRange AllowedDelayRange(int intervalUs, int samples, int maxSamples) {
  const SettingRanges::DelayLimits limits =
      SettingRanges::DelayLimitsOf(intervalUs, samples, maxSamples);
  return {limits.lower, limits.upper};
}

std::int64_t ClampDelay(std::int64_t delay, const DelayRange& range) {
  if (delay < range.lower) return range.lower;
  if (delay > range.upper) return range.upper;
  return delay;
}

wxString RecordTimeText(int intervalUs, int samples) {
  // Converting before multiplying avoids int overflow: 10000 us * 480000 samples is 4800000000,
  // beyond 32 bits, and gives 4800000 ms, shown as 80 m, 0.0 s.
  const double t = double(intervalUs) * double(samples) / 1000.0;  // milliseconds
  // Both limits are exclusive: exactly 120000 ms still reads "120.0 s" and exactly 10000 ms reads
  // "10000.0 ms". 1000 us * 131072 samples is 131072 ms, shown as 2 m, 11.1 s.
  if (t > 120000.0) {
    const long long minutes = static_cast<long long>(t / 60000.0);
    return wxString::Format("Rec. time = %lld m, %s s", minutes,
                            OneDecimal(std::fmod(t / 1000.0, 60.0)));
  }
  if (t > 10000.0) return "Rec. time = " + OneDecimal(t / 1000.0) + " s";
  return "Rec. time = " + OneDecimal(t) + " ms";
}

wxString DelayRangeText(std::int64_t lower, std::int64_t upper) {
  // The casts make the arguments match %lld, since std::int64_t is plain long on some platforms.
  return wxString::Format("[%lld ms, %lld ms]", static_cast<long long>(lower),
                          static_cast<long long>(upper));
}

}  // namespace AcquisitionSetupTables
