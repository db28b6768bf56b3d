// ViewBaseRules: splitter keys, focus colours, the trace info line and sample values.
#include "display/ViewBaseRules.h"

#include <cmath>

#include <wx/defs.h>
#include <wx/intl.h>

#include "display/MenuIds.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"
#include "records/Trace.h"

namespace {

// Decisions for the views of a record window, taken without touching a window: key presses become
// sash moves, focus changes become colour pairs, and traces and sample values become text. Nothing
// is kept from one call to the next, so results depend on the arguments and, for FillTranslated,
// on the current translation. A splitterId of 0 and an empty optional both tell the caller that
// there is nothing to act on.
constexpr int kSashStep = 20;

}  // namespace

SplitterMove SplitterKey(int keyCode, bool controlDown, bool lowerPaneShown) {
  SplitterMove move;
  if (!controlDown) return move;
  switch (keyCode) {
    case WXK_LEFT:
    case WXK_RIGHT:
      // Set even while the lower pane is hidden: splitterId then stays 0 and no sash moves, but
      // the key still counts as used.
      move.consumed = true;
      if (lowerPaneShown) {
        move.splitterId = ID_VERTICAL_SPLITTER;
        move.delta = keyCode == WXK_LEFT ? -kSashStep : kSashStep;
      }
      break;
    case WXK_UP:
    case WXK_DOWN:
      move.consumed = true;
      move.splitterId = ID_HORIZONTAL_SPLITTER;
      move.delta = keyCode == WXK_UP ? -kSashStep : kSashStep;
      break;
    default:
      break;
  }
  return move;
}

bool IsViewWindowId(int id) {
  return id == ID_RECORD_VIEW || id == ID_TRACE_VIEW || id == ID_FREQUENCY_VIEW;
}

ViewColours ActiveViewColours(const SystemConfig& config) {
  return {config.ActivePlotBackgroundColour, config.PlotForegroundColour};
}

ViewColours InactiveViewColours(const SystemConfig& config) {
  return {config.PlotBackgroundColour, config.PlotForegroundColour};
}

std::optional<ViewColours> FocusColours(int otherWindowId, bool otherGetsFocus,
                                        const SystemConfig& config) {
  if (!IsViewWindowId(otherWindowId)) return std::nullopt;
  return otherGetsFocus ? ActiveViewColours(config) : InactiveViewColours(config);
}

// Exclusive-or of two bytes yields an int, so without the casts the braces would reject the
// narrowing. Over black the marker keeps its own colour; over a background of its own colour it
// turns black.
RgbColour MarkerColourOver(const RgbColour& marker, const RgbColour& background) {
  return {static_cast<std::uint8_t>(marker.red ^ background.red),
          static_cast<std::uint8_t>(marker.green ^ background.green),
          static_cast<std::uint8_t>(marker.blue ^ background.blue)};
}

wxString TraceInfoLine(const Trace& trace) {
  // The delay as the record file gives it, to the microsecond (every sample interval is whole
  // microseconds): 2.5 ms is not shown as 2 or 3.
  const double delayMs = std::isfinite(trace.Delay) ? std::round(trace.Delay * 1e6) / 1e3 : 0.0;
  // Adding 0.0 turns a negative zero into a plain one: a delay of -0.0000002 s rounds to -0 and
  // would otherwise print with a minus sign. The buffer of utf8_str lasts until the whole
  // expression ends, so its pointer is valid during the call.
  return TextCodec::CFormat("#%d [T=%.0f us, D=%s ms, Len=%d S=%d]",
                            static_cast<int>(trace.Number), trace.SampleInterval * 1e6,
                            static_cast<const char*>(TextCodec::FormatDouble(delayMs + 0.0).utf8_str()),
                            static_cast<int>(trace.GetSampleCount()),
                            static_cast<int>(trace.StackCount));
}

// The unit picks only the label and the number of decimals; the value is printed unscaled and must
// already be in that unit.
wxString FormatSampleValue(double value, int unit) {
  switch (unit) {
    case 1:
      return TextCodec::CFormat("A/D=%.1f uV", value);
    case 2:
      return TextCodec::CFormat("A/D=%.3f mV", value);
    case 3:
      return TextCodec::CFormat("A/D=%.3f mm/s", value);
    case 4:
      return TextCodec::CFormat("A/D=%.3f cm/s", value);
    default:
      return TextCodec::CFormat("A/D=%.0f", value);
  }
}

int WrapTrace(int currentTrace, int count, bool up) {
  if (count <= 0) return 0;
  // A current trace outside the record enters at the end where the direction starts: with 5
  // traces, -1 gives 0 going up and 4 going down.
  if (currentTrace < 0 || currentTrace >= count) return up ? 0 : count - 1;
  if (up) return currentTrace + 1 < count ? currentTrace + 1 : 0;
  return currentTrace > 0 ? currentTrace - 1 : count - 1;
}

wxString FillTranslated(const char* format, std::initializer_list<wxString> values) {
  const wxString text = wxGetTranslation(format);
  wxString out;
  auto value = values.begin();
  for (size_t i = 0; i < text.length(); ++i) {
    // Once the values are used up, further fields are copied as they stand; values beyond the last
    // field are dropped.
    if (text[i] == '%' && i + 1 < text.length() && (text[i + 1] == 's' || text[i + 1] == 'd') &&
        value != values.end()) {
      // The value goes straight to the output and is not scanned again, so a "%s" inside it stays
      // text.
      out += *value++;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}
