// The geophone test's analysis without a window: the test's sample count, each channel's peak,
// resonance frequency and damping constant from its free response, the statistics over the
// channels, and the report text with its file.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

// One channel's result.
struct TestResult {
  int peakIndex = 0;
  double peak = 0;       // A/D counts, with its sign
  double frequency = 0;  // Hz, 0 when none was found
  double damping = 0;    // 0 when none was computed
};

// Statistics over the channels that responded: the peaks of magnitude above 1 count, the
// frequencies above 1 Hz. Every value 0 for an empty set, the deviations 0 for fewer than two.
struct GeophoneStatistics {
  double meanAmplitude = 0, sdevAmplitude = 0, minAmplitude = 0, maxAmplitude = 0;
  double meanFrequency = 0, sdevFrequency = 0, minFrequency = 0, maxFrequency = 0;
};

namespace GeophoneAnalysis {

// About half a second of samples: 512 at interval 0, else the power of two from 128 up that
// first reaches 500000 / interval (us, rounded half up), capped at the instrument's maximum.
int TestSampleCount(int sampleIntervalUs, int maxSamplesPerTrace);

// The first sample of the largest magnitude in the first half of the trace (n/2 samples).
void FindPeak(const std::vector<double>& samples, TestResult& result);

// The strongest line of the amplitude spectrum of the DC-removed samples (one-pole, 0.9; no
// window), searched from bin 1 up to the bin below 1000 Hz and at most the Nyquist bin, the later
// bin winning ties; bin k is k / (n dt). 0 when the searched spectrum is all zero (no response).
// `dt` in seconds.
double FindFrequency(const std::vector<double>& samples, double dt);

// The damping constant from the swing peak -> trough and trough -> next peak after the result's
// peak, with the samples taken in the peak's sign. 0 when no frequency was found, no trough or
// next peak follows, or the swing does not decay.
double FindDamping(const std::vector<double>& samples, double dt, const TestResult& result);

GeophoneStatistics ComputeStatistics(const std::vector<TestResult>& results);

// The report: the file name, the amplitude and frequency statistics and one row per channel,
// numbers in the C locale, every line ending in CR LF.
std::string ReportText(const wxString& fileName, const GeophoneStatistics& statistics,
                       const std::vector<TestResult>& results);

// Writes the bytes through a temporary file renamed over `path`; false (nothing replaced) when
// the file cannot be created or written.
bool WriteReportFile(const wxString& path, const std::string& text);

}  // namespace GeophoneAnalysis
