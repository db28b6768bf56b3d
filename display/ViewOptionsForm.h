// What the View Options dialog shows and takes back, without a window: the item lists of its
// choices, the values of its controls for a ViewOptions record and the way OK writes them back,
// which controls each scaling mode enables, and the traces value of a common-offset survey.
#pragma once

#include <wx/string.h>

#include <optional>
#include <span>

class ViewOptions;
class wxConfigBase;

namespace ViewOptionsChoices {

// Items of the choices. Modes, styles, units and windows are translated when shown; the
// compression, frequency and range items are shown as they stand.
std::span<const char* const> Modes();
std::span<const char* const> TraceStyles();
std::span<const char* const> TimeCompressions();  // "1x", "2x", "4x", "8x"
std::span<const char* const> AdcUnits();
std::span<const char* const> WindowFunctions();
std::span<const char* const> MaxFrequencies();  // "50" ... "25000"
std::span<const char* const> DynamicRanges();   // "6", "12" ... "198"

// The index of the item that is `value` written as a decimal number; -1 when none is.
int IndexOfNumber(std::span<const char* const> items, int value);
// The item at `index` read as a decimal number.
int NumberAt(std::span<const char* const> items, int index);
// The Time compression item of a decimation factor: the largest n with 2^n <= factor (0 for 1 or
// less); -1 when that item is not offered (16 or more).
int CompressionIndex(int decimationFactor);

}  // namespace ViewOptionsChoices

// The controls' values. A choice's selection is -1 when the stored value is not one of its items:
// the choice then shows nothing, and OK leaves that field as it was.
struct ViewOptionsForm {
  int mode = -1;
  int traceStyle = -1;
  int timeCompression = -1;
  int adcUnit = -1;
  int windowFunction = -1;
  int maxFrequency = -1;
  int dynamicRange = -1;
  int scaleFactor = 0;
  int clipping = 0;
  int agcWindow = 0;
  int attenuation = 0;
  int linearRange = 0;
  int tracesToDisplay = 0;
  bool removeDCOffset = false;
  bool ticLines = false;
  bool globalScaling = false;
  bool average = false;
  bool logarithmic = false;
  bool layoutGeometry = false;
};

// The form of a record, with the traces value the dialog shows.
ViewOptionsForm FormOf(const ViewOptions& options, int tracesToDisplay);
// OK: every field from the form, the choices without a selection excepted.
void ApplyForm(const ViewOptionsForm& form, ViewOptions* options);

// Which of the mode-dependent controls a View mode selection enables; nothing without a
// selection (or for an index outside the four modes).
struct ModeControls {
  bool average = false;
  bool attenuation = false;
  bool scaleFactor = false;
  bool globalScaling = false;
  bool agcWindow = false;
  bool logarithmic = false;
  bool linearRange = false;
  bool operator==(const ModeControls&) const = default;
};
std::optional<ModeControls> ModeControlsOf(int modeSelection);

// The traces value of the dialog: NrOfTracesToDisplay in a common-offset survey, otherwise
// NoOfTraces of "/NewAcquisitionSession" (0 when it is missing, unreadable, outside 1 to the
// instrument's channels or there is no configuration); the caller's path is kept.
int TracesToDisplayShown(int measureMode, const ViewOptions& options, wxConfigBase* config);
