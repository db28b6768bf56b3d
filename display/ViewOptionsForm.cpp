// ViewOptionsForm: the View Options dialog's item lists, transfers and enabling.
#include "display/ViewOptionsForm.h"

#include <wx/config.h>
#include <wx/intl.h>

#include <array>
#include <cstdlib>

#include "display/ViewOptions.h"
#include "records/CableLayout.h"
#include "records/SettingRanges.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"

namespace ViewOptionsChoices {

namespace {

// Translates between the stored display settings and the positions and numbers that a dialog's
// controls hold. FormOf fills a form from the settings and ApplyForm writes it back; -1 means no
// selection, and on the way back it leaves that setting untouched. For mode, trace style, unit and
// window function the list position is itself the stored code, so reordering those lists would
// change the meaning of saved settings. Frequencies and dynamic ranges are stored as the number in
// the item's text, time compression as a power of two.
constexpr std::array<const char*, 4> kModes = {wxTRANSLATE("Enhanced"), wxTRANSLATE("Normalize"),
                                               wxTRANSLATE("AGC"), wxTRANSLATE("Hyperbolic")};
// wxTRANSLATE only marks a text for the translation catalog; the lists hand out the untranslated
// text, so it has to be translated where it is shown.
constexpr std::array<const char*, 4> kTraceStyles = {wxTRANSLATE("VAR+"), wxTRANSLATE("VAR-"),
                                                     wxTRANSLATE("Wiggle"), wxTRANSLATE("Dotted")};
// Position n stands for the factor 1 << n, so an added entry has to continue the doubling with
// 16x.
constexpr std::array<const char*, 4> kTimeCompressions = {"1x", "2x", "4x", "8x"};
constexpr std::array<const char*, 5> kAdcUnits = {wxTRANSLATE("None"), wxTRANSLATE("uV"),
                                                  wxTRANSLATE("mV"), wxTRANSLATE("mm/s"),
                                                  wxTRANSLATE("cm/s")};
constexpr std::array<const char*, 8> kWindowFunctions = {
    wxTRANSLATE("No window"), wxTRANSLATE("Hanning"),  wxTRANSLATE("Hamming"),
    wxTRANSLATE("Blackman"),  wxTRANSLATE("Bartlett"), wxTRANSLATE("Kaiser"),
    wxTRANSLATE("4th order Blackman-Harris"), wxTRANSLATE("Flat top")};
// IndexOfNumber compares these as text, so each entry must be plain digits without a unit or
// leading zero. The smallest and largest are also the limits that ViewOptions::Load accepts.
constexpr std::array<const char*, 9> kMaxFrequencies = {"50",   "100",  "200",   "500",  "1000",
                                                        "2000", "5000", "10000", "25000"};
constexpr std::array<const char*, 33> kDynamicRanges = {
    "6",   "12",  "18",  "24",  "30",  "36",  "42",  "48",  "54",  "60",  "66",
    "72",  "78",  "84",  "90",  "96",  "102", "108", "114", "120", "126", "132",
    "138", "144", "150", "156", "162", "168", "174", "180", "186", "192", "198"};

}  // namespace

// The spans refer to constant arrays that live as long as the program, so callers may keep them.
std::span<const char* const> Modes() { return kModes; }
std::span<const char* const> TraceStyles() { return kTraceStyles; }
std::span<const char* const> TimeCompressions() { return kTimeCompressions; }
std::span<const char* const> AdcUnits() { return kAdcUnits; }
std::span<const char* const> WindowFunctions() { return kWindowFunctions; }
std::span<const char* const> MaxFrequencies() { return kMaxFrequencies; }
std::span<const char* const> DynamicRanges() { return kDynamicRanges; }

// Only an exact match counts, with no search for the nearest item: among the maximum frequencies
// 1000 gives 4, but 1500 gives -1.
int IndexOfNumber(std::span<const char* const> items, int value) {
  const wxString text = TextCodec::CFormat("%d", value);
  for (size_t i = 0; i < items.size(); ++i) {
    if (text == items[i]) return static_cast<int>(i);
  }
  return -1;
}

// Neither number list contains 0, so that result clearly marks an index outside the list.
int NumberAt(std::span<const char* const> items, int index) {
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return 0;
  return std::atoi(items[static_cast<size_t>(index)]);
}

// Finds the largest n with 2^n not above the factor: 5 gives 2 (4x), while 16 gives 4, which is
// past the list and becomes -1. Factors below 1 give 0. The bound of 31 keeps the shift at 30 or
// less, where the result still fits an int.
int CompressionIndex(int decimationFactor) {
  int n = 0;
  while (n + 1 < 31 && (1 << (n + 1)) <= decimationFactor) ++n;
  return n < static_cast<int>(kTimeCompressions.size()) ? n : -1;
}

}  // namespace ViewOptionsChoices

namespace {

// A stored index that its choice offers, else -1.
int Selection(int index, std::span<const char* const> items) {
  // The sign is tested before the cast, which would turn a negative index into a huge unsigned
  // one.
  return index >= 0 && static_cast<size_t>(index) < items.size() ? index : -1;
}

}  // namespace

ViewOptionsForm FormOf(const ViewOptions& o, int tracesToDisplay) {
  using namespace ViewOptionsChoices;
  ViewOptionsForm form;
  form.mode = Selection(o.Mode, Modes());
  form.traceStyle = Selection(o.TraceStyle, TraceStyles());
  // A factor between two list entries is shown as the lower one: 3 selects 2x, and ApplyForm then
  // stores 2.
  form.timeCompression = CompressionIndex(o.DecimationFactor);
  form.adcUnit = Selection(o.ADCDisplayUnit, AdcUnits());
  form.windowFunction = Selection(o.FFTWindowFunc, WindowFunctions());
  form.maxFrequency = IndexOfNumber(MaxFrequencies(), o.MaxFreq);
  form.dynamicRange = IndexOfNumber(DynamicRanges(), o.FFTDynamicRange);
  form.scaleFactor = o.ScaleFactor;
  form.clipping = o.Clipping;
  form.agcWindow = o.AGC_Window;
  form.attenuation = o.LevelAttenuation;
  form.linearRange = o.LinearRangeMode;
  // The count is passed in because the number to show depends on the measuring mode, which the
  // options do not hold; TracesToDisplayShown works it out.
  form.tracesToDisplay = tracesToDisplay;
  form.removeDCOffset = o.RemoveDCOffset;
  form.ticLines = o.ShowTicLines;
  form.globalScaling = o.GlobalScaling;
  form.average = o.AverageMode;
  form.logarithmic = o.LogarithmicMode;
  form.layoutGeometry = o.ShowLayoutGeometry;
  return form;
}

void ApplyForm(const ViewOptionsForm& form, ViewOptions* o) {
  using namespace ViewOptionsChoices;
  if (Selection(form.mode, Modes()) >= 0) o->Mode = form.mode;
  if (Selection(form.traceStyle, TraceStyles()) >= 0) o->TraceStyle = form.traceStyle;
  if (Selection(form.windowFunction, WindowFunctions()) >= 0) o->FFTWindowFunc = form.windowFunction;
  if (Selection(form.adcUnit, AdcUnits()) >= 0) o->ADCDisplayUnit = form.adcUnit;
  if (Selection(form.timeCompression, TimeCompressions()) >= 0)
    o->DecimationFactor = 1 << form.timeCompression;
  // The plain numbers are copied without a check, so they must be within range before this call.
  o->ScaleFactor = form.scaleFactor;
  o->Clipping = form.clipping;
  o->AGC_Window = form.agcWindow;
  o->LevelAttenuation = form.attenuation;
  o->LinearRangeMode = form.linearRange;
  o->NrOfTracesToDisplay = form.tracesToDisplay;
  o->RemoveDCOffset = form.removeDCOffset;
  o->ShowTicLines = form.ticLines;
  o->GlobalScaling = form.globalScaling;
  o->AverageMode = form.average;
  o->LogarithmicMode = form.logarithmic;
  o->ShowLayoutGeometry = form.layoutGeometry;
  // The selection is tested first because NumberAt answers 0 without one, and that would overwrite
  // the highest frequency.
  if (Selection(form.maxFrequency, MaxFrequencies()) >= 0)
    o->MaxFreq = NumberAt(MaxFrequencies(), form.maxFrequency);
  if (Selection(form.dynamicRange, DynamicRanges()) >= 0)
    o->FFTDynamicRange = NumberAt(DynamicRanges(), form.dynamicRange);
}

// The flags are given by position, so a change in the field order of ModeControls would silently
// enable other controls. Normalize and AGC share the third flag. No selection gives an empty
// result, which differs from a set with every flag off.
std::optional<ModeControls> ModeControlsOf(int modeSelection) {
  switch (modeSelection) {
    case 0:  // Enhanced
      return ModeControls{true, true, false, false, false, false, false};
    case 1:  // Normalize
      return ModeControls{false, false, true, true, false, false, false};
    case 2:  // AGC
      return ModeControls{false, false, true, false, true, false, false};
    case 3:  // Hyperbolic
      return ModeControls{false, false, false, false, false, true, true};
    default:
      return std::nullopt;
  }
}

int TracesToDisplayShown(int measureMode, const ViewOptions& options, wxConfigBase* config) {
  // Only the common-offset mode has its count in the view options; for other modes it comes from
  // the settings of the acquisition session, and without a configuration it is 0.
  if (measureMode == MEASURE_COMMON_OFFSET) return options.NrOfTracesToDisplay;
  int traces = 0;
  if (config != nullptr) {
    // Within the range the new-acquisition dialog takes (which names a count outside it): a
    // count the instrument cannot record shows none.
    const ConfigPathScope scope(*config, "/NewAcquisitionSession");
    const SettingRanges::IntRange range =
        SettingRanges::kNoOfTraces.For(SystemConfig::GetInstance()->ChannelLimit());
    // A count that was read but lies outside the range is already in the variable, so it has to be
    // set back to 0 just as after a failed read.
    if (!SettingsValues::ReadInt(*config, range.key, &traces) || !range.Holds(traces)) traces = 0;
  }
  return traces;
}
