// One trace's channel assignment: input channel, polarity and the stack and on flags. Held by
// every Trace and, by value, in the trace map of the CableLayout.
#pragma once

class TraceMapItem {
 public:
  TraceMapItem() = default;
  TraceMapItem(int channel, int polarity, bool stack, bool on)
      : channel(channel), polarity(polarity), stack(stack), on(on) {}
  TraceMapItem(const TraceMapItem& other) = default;
  virtual ~TraceMapItem() = default;
  virtual TraceMapItem& operator=(const TraceMapItem& other) = default;

  bool operator==(const TraceMapItem& other) const {
    return channel == other.channel && polarity == other.polarity && stack == other.stack &&
           on == other.on;
  }

  int channel = -1;   // input channel, counted from 1
  int polarity = 1;   // +1 or -1; stacking subtracts the samples of a negative channel
  bool stack = true;  // shots are stacked into this trace
  bool on = true;     // the trace is active
};
