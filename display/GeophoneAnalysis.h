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
  int channel = 0;       // the channel tested; 0: the row's position counted from 1
};

// Whether a channel responded: its fit found a frequency. One that did not is reported as
// "no response" and kept out of the statistics.
inline bool Responded(const TestResult& r) { return r.frequency > 0; }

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

// The free response of one channel fitted by least squares (display/GeophoneFit.cpp): the swing
// of a phone released from rest, A e^(-h w0 t) sin(w0 sqrt(1 - h^2) t) with t from the swing's
// start (zero before it), fitted together with the boards' baseline (a straight line and one
// steady drift oscillation of 0.5 to 3 Hz, whose frequency is fitted too) and the mains hum (50
// and 60 Hz with their second and third harmonics, those below 0.45 / dt). Being steady, the
// drift cannot take up a swing that dies away. The natural frequency f0 = w0 / 2 pi is sought
// from 3.5 Hz (or two bins) up to 1000 Hz and 0.45 / dt, the damping h from 0.01 to 0.99, the
// start from the first sample on. Samples held at the trace's extreme value (three or more) are
// clipped and left out of the fit.
struct FreeResponse {
  double baseline = 0;   // counts
  double frequency = 0;  // Hz, 0 when the trace holds no damped oscillation: no response
  double damping = 0;    // 0 when no frequency was found
  double start = 0;      // seconds from the first sample to the swing's start
};
// `dt` in seconds; a trace sampled faster than 100 us is fitted on the means of blocks of
// samples 100 us long (or just below). No response (frequency 0) when the trace is too short,
// all one value, the swing's energy is less than 100 times the variance of what the whole fit
// leaves, or the fit ends on a limit of its search (1 % of the frequency range's ends, damping
// at most 0.011 or at least 0.985).
FreeResponse FitFreeResponse(const std::vector<double>& samples, double dt);

// One channel's result: the fit's frequency and damping, and the peak sought in the samples
// less the fitted baseline (so a board's DC offset does not enter the peak).
TestResult AnalyzeChannel(const std::vector<double>& samples, double dt);

GeophoneStatistics ComputeStatistics(const std::vector<TestResult>& results);

// The report: the file name, the amplitude and frequency statistics and one row per channel
// (peak, frequency and damping; peak and "no response" for a channel that did not respond),
// numbers in the C locale, every line ending in CR LF.
std::string ReportText(const wxString& fileName, const GeophoneStatistics& statistics,
                       const std::vector<TestResult>& results);

// Writes the bytes through a temporary file renamed over `path`; false (nothing replaced) when
// the file cannot be created or written, with the system's error number in `error` when given.
bool WriteReportFile(const wxString& path, const std::string& text, int* error = nullptr);

}  // namespace GeophoneAnalysis
