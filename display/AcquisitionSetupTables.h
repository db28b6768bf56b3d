// What the acquisition setup dialog decides without a window: the fixed item lists of its
// choices and the ranges of its spin controls, the low-cut frequency lists, the enabling rules
// (re-arm choice, common-offset rows, trigger-level slider), the read-back of a choice without a
// selection and of the DC-offset switches, the allowed delay range and the record-time texts.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class AcquisitionSetup;

namespace AcquisitionSetupTables {

// A choice's item texts, untranslated: the dialog passes each through the translation lookup
// when it builds the control. For every choice but the sample interval and the sample count an
// item's index is the value stored in the record.
struct ChoiceItems {
  int id;
  std::span<const char* const> items;
};

// Every fixed choice of the four pages (the two low-cut frequency lists are made by
// LowcutFrequencyTexts). The impedance choice is listed with its three items.
std::span<const ChoiceItems> Choices();

// The items of choice `id`; empty for an id that is not a fixed choice. The impedance choice
// offers "High" only when the instrument enables the high input impedance.
std::span<const char* const> ItemsOf(int id, bool highImpedance = true);
// The index of `text` among the items of choice `id`, -1 when it is none of them.
int IndexOf(int id, const wxString& text);
// The item at `index` of choice `id`; empty outside the list.
wxString TextOf(int id, int index);

// A spin control of the dialog: its id, its range at creation and its text at creation.
struct SpinRange {
  int id;
  int min;
  int max;
  const char* initialText;
};
// The spin control `id`; null for an id that is not one.
const SpinRange* SpinRangeOf(int id);
// `value` brought into the range of spin control `id` (unchanged for an unknown id).
int ClampToSpin(int id, int value);

// The cut-off choice of a low-cut slope (0: 12 dB/octave, 1: 24 dB/octave) and its 16 texts:
// the frequency 12 x (i + 1) or 15 x (i + 1) Hz right-aligned in three characters and " Hz".
// These are the texts the operator sees; the instrument gets AcquisitionSetup's frequencies.
int LowcutChoiceId(int slope);
std::vector<wxString> LowcutFrequencyTexts(int slope);
// The slope whose cut-off list a record shows: 1 for a non-zero slope, else 0.
int LowcutListOf(int storedSlope);

// The value a choice hands back at read-back: the selected index, or the record's value when
// the choice has no selection (the record held a value outside the list).
int ReadBackIndex(int selection, int stored);

// The re-arm choice: in a common-offset survey "Manual" is forced and the choice disabled;
// otherwise it is enabled and keeps its selection.
struct RearmRule {
  bool forceManual;
  bool enabled;
};
RearmRule RearmModeRule(int measureMode);

// The sample-interval, sample-count and delay rows: disabled only in a common-offset survey
// whose acquisition trace list has stored trace files (a highest trace-file number other than
// 0; the number is compared as unsigned).
bool SamplingRowsEnabled(int measureMode, bool haveTraceList, std::int32_t highestTraceFile);

// The record's trigger level that goes with trigger mode `mode`: TrigInputLevel for Analog,
// ChannelTrigInputLevel for Channel, none for every other mode (the slider is then disabled
// and shows 0, and the read-back changes neither level).
int* TrigLevelOf(AcquisitionSetup& setup, int mode);

// The read-back of the two DC-offset switches. With the calibrated check box on the page its
// state goes into ChannelCalibratedDCRemoval and to the instrument; without it the record keeps
// its field and the instrument's calibrated correction is switched on. The measured switch goes
// into MeasuredDCRemoval and to the instrument. Returns what the instrument is sent.
struct DCRemovalStates {
  bool calibrated;
  bool measured;
};
DCRemovalStates ReadBackDCRemoval(AcquisitionSetup& setup, std::optional<bool> calibratedBox,
                                  bool measuredBox);

// The delays in milliseconds a record allows: from -(samples x interval / 1000), a pre-trigger
// as long as the trace, to maxSamples x interval / 1000; exact in 64 bits, truncated, and never
// wider than the delay control's range. Negative intervals and counts count as 0.
struct DelayRange {
  std::int64_t lower;
  std::int64_t upper;
};
DelayRange AllowedDelayRange(int intervalUs, int samples, int maxSamples);
std::int64_t ClampDelay(std::int64_t delay, const DelayRange& range);

// "Rec. time = 409.6 ms", "Rec. time = 16.4 s" (above 10 s), "Rec. time = 4 m, 22.1 s" (above
// two minutes); numbers in the C locale.
wxString RecordTimeText(int intervalUs, int samples);
// "[-409 ms, 48000 ms]".
wxString DelayRangeText(std::int64_t lower, std::int64_t upper);

}  // namespace AcquisitionSetupTables
