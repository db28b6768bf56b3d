// What the three views of a record window share without a window: the splitter keys, the rule
// that colours the view with the keyboard focus, the colours themselves and the info line of the
// current trace.
#pragma once

#include <wx/string.h>

#include <initializer_list>
#include <optional>

#include "records/RgbColour.h"

class SystemConfig;
class Trace;

// Ctrl+arrow on a view moves a splitter sash of its record window by 20 pixels.
struct SplitterMove {
  bool consumed = false;  // a splitter key: the window saves its layout, the key goes no further
  int splitterId = 0;     // ID_VERTICAL_SPLITTER or ID_HORIZONTAL_SPLITTER; 0 moves nothing
  int delta = 0;          // pixels added to that splitter's sash position
};

// Ctrl+Left and Ctrl+Right move the vertical sash only while the lower pane is shown;
// Ctrl+Up and Ctrl+Down always move the horizontal sash. Any other key, or no Ctrl: nothing.
SplitterMove SplitterKey(int keyCode, bool controlDown, bool lowerPaneShown);

// True for the window ids of the record, trace and frequency views.
bool IsViewWindowId(int id);

struct ViewColours {
  RgbColour background;
  RgbColour foreground;
  bool operator==(const ViewColours&) const = default;
};

// A view never colours itself: the view losing the focus gives the window that gets it the
// active colours, the view getting it gives the window that lost it the inactive colours - but
// only when that other window is a view. Nothing when no window is to be coloured.
std::optional<ViewColours> FocusColours(int otherWindowId, bool otherGetsFocus,
                                        const SystemConfig& config);

// The colours of the view with the focus, and of the others.
ViewColours ActiveViewColours(const SystemConfig& config);
ViewColours InactiveViewColours(const SystemConfig& config);

// The colour in which a marker (cursor, current-trace triangle, pick) shows over a background:
// the marker colour exclusive-or the background, what exclusive-or drawing gave on it
// ((65,230,230) over (190,230,230) is (255,0,0), over (192,192,192) it is (129,38,38)).
RgbColour MarkerColourOver(const RgbColour& marker, const RgbColour& background);

// "#%d [T=%.0f us, D=%.0f ms, Len=%d S=%d]": number, interval in us, delay in ms, samples and
// stacks of a trace.
wxString TraceInfoLine(const Trace& trace);

// A sample value in the A/D display unit: 1 "A/D=%.1f uV", 2 "A/D=%.3f mV", 3 "A/D=%.3f mm/s",
// 4 "A/D=%.3f cm/s", any other "A/D=%.0f".
wxString FormatSampleValue(double value, int unit);

// Up and Down in the trace and frequency views: the next trace, wrapping to the first after the
// last (up), or the previous, wrapping from the first to the last. 0 without traces.
int WrapTrace(int currentTrace, int count, bool up);

// A translated text with its "%s" and "%d" fields filled in order with the given texts, by plain
// substitution: a translation catalog is a file, and no text from a file is ever used as a
// format.
wxString FillTranslated(const char* format, std::initializer_list<wxString> values);
