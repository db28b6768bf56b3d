// First-break picking for a trace whose sample interval is not known (the mains then cannot be
// placed in samples).
#pragma once

#include <vector>

// The first-break sample index of a trace, -1 when no break stands out (never the last sample;
// none on a trace of fewer than 32 samples). Found at the scale where something stands out most
// (windows of 16 samples and up, each one's energy its variance about the straight line through
// it, against the loudest window before it); the background before it is then modelled as a line,
// plus the mains as a tone when the stretch holds a whole period of one, fitted robustly so that
// an arrival that has begun counts for little. The break is the start of the run of samples that
// leaves that model: read back from the first sample 8 spreads out of it for as long as the
// excursions, squared in units of the spread, add up beyond 9 each.
int PickAtScales(const std::vector<double>& samples);
