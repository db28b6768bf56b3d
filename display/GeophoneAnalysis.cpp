// The geophone test's analysis.
#include "display/GeophoneAnalysis.h"

#include <sched.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>

#include "records/ReplacementFile.h"
#include "records/TextCodec.h"

namespace GeophoneAnalysis {

int TestSampleCount(int sampleIntervalUs, int maxSamplesPerTrace) {
  // At 500 us the target is (500000 + 250) / 500 = 1000 samples, which the doubling below reaches
  // at 1024. Interval 0 has its own case because it cannot be divided by.
  const long long target =
      sampleIntervalUs == 0 ? 512 : (500000LL + sampleIntervalUs / 2) / sampleIntervalUs;
  long long count = 128;
  while (count < target && count < maxSamplesPerTrace) count *= 2;
  // The cap can give a count that is no power of two: with a maximum of 1000 the loop ends at 1024
  // and 1000 is returned. A negative maximum gives 0.
  return static_cast<int>(std::min<long long>(count, std::max(maxSamplesPerTrace, 0)));
}

void FindPeak(const std::vector<double>& samples, TestResult& result) {
  double peak = 0.0;
  int index = 0;
  const size_t half = samples.size() / 2;
  for (size_t i = 0; i < half; ++i) {
    // The strict comparison keeps the first of equal magnitudes and passes over NaN. Without any
    // sample above zero magnitude, peak and index stay 0.
    if (std::fabs(samples[i]) > std::fabs(peak)) {
      peak = samples[i];
      index = static_cast<int>(i);
    }
  }
  result.peak = peak;
  result.peakIndex = index;
}

TestResult AnalyzeChannel(const std::vector<double>& samples, double dt) {
  const FreeResponse fit = FitFreeResponse(samples, dt);
  std::vector<double> centred(samples.size());
  for (std::size_t k = 0; k < samples.size(); ++k) {
    // A sample that is not finite is set to the baseline and so becomes 0, which can never be the
    // peak.
    centred[k] = (std::isfinite(samples[k]) ? samples[k] : fit.baseline) - fit.baseline;
  }
  TestResult result;
  FindPeak(centred, result);
  result.frequency = fit.frequency;
  result.damping = fit.damping;
  result.below = fit.below;
  return result;
}

unsigned Processors() {
  // Those this process may run on: more threads than them would only take turns, each with its
  // own memory to bring back into the caches.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  // hardware_concurrency() may return 0 when the number is unknown, hence the lower limit of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<TestResult> AnalyzeChannels(const std::vector<ChannelSamples>& channels, unsigned threads,
                                        const std::function<void(std::size_t finished)>& progress) {
  std::vector<TestResult> results(channels.size());
  if (channels.empty()) {
    if (progress) progress(0);
    return results;
  }
  if (threads == 0) threads = Processors();
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, channels.size()));

  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t finished = 0;
  std::exception_ptr failure;
  auto work = [&] {
    // The atomic increment hands each index to exactly one worker. As results already has its full
    // size, each worker writes its own element without a lock.
    for (std::size_t i = next++; i < channels.size(); i = next++) {
      try {
        const std::vector<double> samples(channels[i].samples.begin(), channels[i].samples.end());
        results[i] = AnalyzeChannel(samples, channels[i].dt);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        // An exception that left the thread's function would end the program, so the first one is
        // kept for the caller. The failed channel is still counted as finished below; otherwise
        // the waiting loop would never reach the full count.
        if (!failure) failure = std::current_exception();
      }
      {
        // Changed under the mutex that the waiting thread holds while it tests its condition, so
        // no wake-up is lost between test and wait.
        std::lock_guard<std::mutex> lock(mutex);
        ++finished;
      }
      changed.notify_one();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);

  std::size_t reported = 0;
  if (progress) progress(0);
  for (;;) {
    std::size_t now;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // Returns when the count has changed or after 50 ms, so progress may get the same number
      // several times during a long fit.
      changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return finished != reported; });
      now = finished;
    }
    if (now == channels.size()) break;
    reported = now;
    // Called after the lock is released, so a slow callback does not hold up the workers.
    if (progress) progress(now);
  }
  // All workers must have ended before the locals they refer to go away and before failure is read
  // without the lock. After a failure the exception replaces the final progress call.
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
  if (progress) progress(channels.size());
  return results;
}

namespace {

// Mean, sample deviation, minimum and maximum of the values whose magnitude is above 1.
void Describe(const std::vector<double>& all, double& mean, double& sdev, double& min,
              double& max) {
  std::vector<double> values;
  for (double v : all) {
    // NaN fails this comparison too and is dropped.
    if (std::fabs(v) > 1) values.push_back(v);
  }
  mean = sdev = min = max = 0;
  if (values.empty()) return;
  min = *std::min_element(values.begin(), values.end());
  max = *std::max_element(values.begin(), values.end());
  double sum = 0;
  for (double v : values) sum += v;
  mean = sum / static_cast<double>(values.size());
  // The deviation divides by n - 1 and so needs two values: 10 and 14 have mean 12, squares 4 + 4
  // = 8 and deviation sqrt(8 / 1), about 2.83.
  if (values.size() < 2) return;
  double squares = 0;
  for (double v : values) squares += (v - mean) * (v - mean);
  sdev = std::sqrt(squares / static_cast<double>(values.size() - 1));
}

}  // namespace

GeophoneStatistics ComputeStatistics(const std::vector<TestResult>& results) {
  std::vector<double> peaks, frequencies;
  for (const TestResult& r : results) {
    if (!Responded(r)) continue;
    peaks.push_back(r.peak);
    frequencies.push_back(r.frequency);
  }
  GeophoneStatistics s;
  // The peaks keep their sign, so the minimum is the most negative peak and not the weakest
  // response.
  Describe(peaks, s.meanAmplitude, s.sdevAmplitude, s.minAmplitude, s.maxAmplitude);
  Describe(frequencies, s.meanFrequency, s.sdevFrequency, s.minFrequency, s.maxFrequency);
  return s;
}

std::string ReportText(const wxString& fileName, const GeophoneStatistics& s,
                       const std::vector<TestResult>& results) {
  using TextCodec::CFormatBytes;
  const std::string equals(58, '='), dashes(60, '-'), closing(52, '-');
  std::string text;
  auto line = [&text](const std::string& l) { text += l + "\r\n"; };
  line(TextCodec::Encode(fileName));
  line("");
  line("Amplitude statistics");
  line(equals);
  line(CFormatBytes("Min/Max:  %f/%f", s.minAmplitude, s.maxAmplitude));
  line(CFormatBytes("Mean:     %f", s.meanAmplitude));
  line(CFormatBytes("SDev:     %f", s.sdevAmplitude));
  line(equals);
  line("");
  line("Frequency statistics");
  line(equals);
  line(CFormatBytes("Min/Max:  %f/%f Hz", s.minFrequency, s.maxFrequency));
  line(CFormatBytes("Mean:     %f Hz", s.meanFrequency));
  line(CFormatBytes("SDev:     %f Hz", s.sdevFrequency));
  line(equals);
  line("");
  line(dashes);
  line("Chan.         Max               Freq. [Hz]  Damping constant");
  line(dashes);
  int position = 1;
  for (const TestResult& r : results) {
    // The position advances on every row, whether or not the row names its own channel, so a third
    // row without a channel is numbered 3.
    const int channel = r.channel > 0 ? r.channel : position;
    ++position;
    if (Responded(r)) {
      line(CFormatBytes("%5d   %9.0f @%-8d%11.1f      %f", channel, r.peak, r.peakIndex,
                        r.frequency, r.damping));
    } else if (r.below > 0) {
      // The lower end rounded up to a hundredth of a hertz: never an end below the one searched.
      const double end = std::ceil(r.below * 100.0 - 1e-6) / 100.0;
      line(CFormatBytes("%5d   %9.0f @%-8d    below %.2f Hz", channel, r.peak, r.peakIndex, end));
    } else {
      line(CFormatBytes("%5d   %9.0f @%-8d    no response", channel, r.peak, r.peakIndex));
    }
  }
  line(closing);
  return text;
}

bool WriteReportFile(const wxString& path, const std::string& text, int* error) {
  if (error) *error = 0;
  if (path.empty()) return false;
  // Silences wxWidgets' log messages until the function returns; the caller learns of a failure
  // from the result and the error number.
  wxLogNull quiet;
  ReplacementFile out(path);
  // Success needs Close() to succeed as well; the first step that fails skips the rest and leads
  // to Discard().
  if (out.IsOk() && out.WriteAll(text.data(), text.size()) && out.Close()) return true;
  // Read before Discard(), so that nothing done there comes between the failure and its number.
  if (error) *error = out.ErrorNumber();
  out.Discard();
  return false;
}

}  // namespace GeophoneAnalysis
