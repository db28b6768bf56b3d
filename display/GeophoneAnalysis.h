// The geophone test's analysis without a window: the test's sample count, each channel's peak,
// resonance frequency and damping constant from its free response, the statistics over the
// channels, and the report text with its file.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

// One channel's result.
struct TestResult {
  int peakIndex = 0;
  double peak = 0;       // A/D counts, with its sign
  double frequency = 0;  // Hz, 0 when none was found
  double damping = 0;    // 0 when none was computed
  int channel = 0;       // the channel tested; 0: the row's position counted from 1
  double below = 0;      // Hz: the lower end of the range searched when the phone swings slower
};

// Whether a channel responded: its fit found a frequency. One that did not is reported as
// "no response", or as "below <lower end> Hz" when its phone swings slower than the range searched
// (the end rounded up to a hundredth of a hertz), and kept out of the statistics.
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

// The free response of one channel fitted by least squares (display/GeophoneFit.cpp): the swing of
// a phone released from rest, A e^(-h w0 t) sin(w0 sqrt(1 - h^2) t) with t from the swing's start
// (zero before it), fitted together with the boards' baseline (a straight line and one steady drift
// oscillation of 0.5 to 3 Hz, whose frequency is fitted too) and the mains hum (50 and 60 Hz with
// their second and third harmonics, each where the samples hold it: one above half the rate
// aliased to where it falls, one that falls on another's or on the Nyquist's sine left out). Being
// steady, the drift cannot take up
// a swing that dies away. The natural frequency f0 = w0 / 2 pi is sought from 3.5 Hz (or two bins)
// up to 1000 Hz and 0.45 / dt, the damping h from 0.01 to 0.99, the start from the first sample on.
// The swing found is refined at last on the differences of neighbouring block means, where a slow
// background that the baseline does not describe weighs little and a step of the offset, left out,
// not at all, each difference weighed as the noise that the fit leaves there asks (white noise of
// the blocks, a random wander of the offset, in the parts it shows), so that a short swing keeps
// what the noise allows of its frequency and damping. A step of the offset that the fit leaves (a
// change of the level of what it leaves, at once, of at least 12 times its noise, that stays) is
// taken off the samples and the fit made again, with what its first size leaves of it fitted as a
// column of the baseline, twice a step and two steps at most; where no phone in the range was found,
// the step is sought in the samples less the baseline alone too (a swing tried may have taken it
// up), and in what a swing slower than the range that is no phone leaves. Where the baseline leaves a slow background it does not describe (what the fit leaves
// beyond the noise over the whole trace is more than a tenth of the noise's own energy there, and
// more than white noise leaves by chance: three standard deviations of that on a short trace) and
// no phone slower than
// the range was found, the whole fit is made again with the baseline's line widened to a cubic and
// the hum to the one mains (50 or 60 Hz) whose tones the trace holds more of (in the half of it
// that holds less of them: a swing shows in one half, the hum in both): a settling offset, a
// second drift or the rest of a step then no longer passes for the largest swing, nor bends the
// phone's as much. That fit is also made with an offset that settles, e^(-t / tau) from the first
// sample on (tau the one that explains the most beside the swing the line's fit found), as a column
// beside the cubic, and taken where it leaves at most 0.6 of what the cubic alone leaves
// undescribed and does not turn the phone the cubic found into no response, or where the cubic
// found nothing and it finds the phone the line's fit found, at its frequency; never where it finds
// a phone at another frequency than the cubic's whose swing leaves ten times more where it lives
// than the cubic's (the settling took a part of the phone and bent the rest). A swing is a phone
// only when its largest excursion is at least 5 times the samples' noise (that of the blocks
// fitted, times their length), and at least 10 times when found
// over the wider baseline: a smaller one is not told from what is left of a slow background that
// the line, or even the cubic, describes only in part. Samples held at the trace's extreme value
// (three or more) are clipped and left out of the fit.
struct FreeResponse {
  double baseline = 0;   // counts
  double frequency = 0;  // Hz, 0 when the trace holds no damped oscillation: no response
  double damping = 0;    // 0 when no frequency was found
  double start = 0;      // seconds from the first sample to the swing's start
  double below = 0;      // Hz: the range's lower end when the swing lies below it, else 0
};
// `dt` in seconds; a trace sampled faster than 100 us is fitted on the means of blocks of samples
// 100 us long (or just below). No response (frequency 0) when the trace is too short, all one
// value, or holds no swing that stands out: the swing's energy must be at least 100 times the
// variance of what the whole fit leaves and 4 times what it leaves beyond the noise (the noise had
// from the differences of neighbouring samples) where the swing lives (from a quarter period before
// its start until its envelope has fallen to a tenth); a swing that does so there but not over the
// whole trace must also explain 50 times the noise's variance of the differences it is refined on,
// where a random wander of the offset is noise like any other. So a slow background the fit does
// not describe (a step or a settling of the offset, a wander, a second drift) is no phone. The
// swing must have died away to 0.3 of its start by the trace's end, and must not lie on a limit of
// its search (1 % of the frequency range's ends, damping at most 0.011 or at least 0.985) as found
// or as refined; refined, it must lie within 20 % of the frequency it was found at when found on a
// limit, and within 5 % when refined onto the damping's upper limit; one refined onto the
// frequency's upper limit is no phone (faster than the range, or its frequency not told by the
// samples), wherever it was found. A trace without a phone in the
// range is searched again from half a period in the trace up to the range's lower end: a swing
// found there by the same rules (on no limit but the range's own; one that has not died away counts
// when it leaves at most half of what the steady oscillation slower than the range that describes
// the trace best leaves) that also turns back through its baseline within the trace and alone
// explains half of what the baseline's line and the hum leave, leaves with its drift at most three
// quarters of what the two steady oscillations up to the range's lower end that describe the trace
// best leave (a second drift tone is no phone), and explains more than the swing found in the
// range, gives `below`, the range's lower end, with frequency 0, when it lies below
// that end (off the 1 % limit, or on it where the range's own search found no phone); a swing found
// at the lower end both by this search and by the range's own, on that limit, is a phone at the
// lower end: the range's fit gives its frequency and damping. A swing in the range that leaves
// something where it lives (its energy less than 1000 times what the fit leaves there beyond the
// noise) or was refined onto a limit is no phone either when a slower swing found below the range,
// fitted together with the faster, leaves the faster less than half of what it explains alone and
// less than the slower adds: it is a part of the slower swing, whether or not that one is a phone
// by those rules.
FreeResponse FitFreeResponse(const std::vector<double>& samples, double dt);

// One channel's result: the fit's frequency and damping, and the peak sought in the samples
// less the fitted baseline (so a board's DC offset does not enter the peak).
TestResult AnalyzeChannel(const std::vector<double>& samples, double dt);

// One channel's samples (not owned) and their interval in seconds.
struct ChannelSamples {
  std::span<const double> samples;
  double dt = 0;
};

// The processors this process may run on (at least 1).
unsigned Processors();

// Every channel's result, in channel order, each exactly as AnalyzeChannel gives it: the
// channels are shared out among `threads` worker threads (0: one for each processor this process
// may run on, Processors()), each taking the next channel not yet taken. The calling thread analyses none; it
// waits and calls `progress` (when given) with the number of channels finished, at once, then
// whenever more have finished and at least every 50 ms, and last with all of them. The samples
// must not change until the call returns.
std::vector<TestResult> AnalyzeChannels(const std::vector<ChannelSamples>& channels, unsigned threads,
                                        const std::function<void(std::size_t finished)>& progress = {});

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
