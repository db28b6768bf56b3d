// Amplitude spectrum of a trace (against numpy's golden spectra and its own rules) and the
// automatic first-break picker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "dsp/Window.h"
#include "records/FFT.h"
#include "records/TimePicker.h"
#include "support/GoldenSpectra.h"

namespace {

using quarlo_test::GoldenRow;
using quarlo_test::ReadGoldenSpectrum;

constexpr double kPi = std::numbers::pi;

// numpy's spectra: n = 1024 without padding, n = 1000 padded to 1024 and resampled.
TEST(FFT, MatchesNumpyGoldenSpectra) {
  for (const char* file : {"spectrum_1024.txt", "spectrum_1000.txt"}) {
    const std::vector<GoldenRow> rows = ReadGoldenSpectrum(file);
    ASSERT_FALSE(rows.empty()) << file;
    std::vector<double> plain, windowed;
    for (const GoldenRow& r : rows) plain.push_back(r.input);
    windowed = plain;
    FFT fft;
    ASSERT_EQ(fft.AmplitudeSpectrum(plain, FFT::WINDOW_NONE), STATUS_OK);
    ASSERT_EQ(fft.AmplitudeSpectrum(windowed, FFT::WINDOW_HANNING), STATUS_OK);
    ASSERT_EQ(plain.size(), rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
      ASSERT_NEAR(plain[k], rows[k].plain, 1e-12) << file << " " << k;
      ASSERT_NEAR(windowed[k], rows[k].hanning, 1e-12) << file << " " << k;
    }
  }
}

TEST(FFT, EntriesAboveHalfAreMirroredMagnitudes) {
  std::mt19937 gen(5);
  std::normal_distribution<double> dist(0.0, 1.0);
  std::vector<double> x(1024);
  for (double& v : x) v = dist(gen) - 0.5;
  FFT fft;
  ASSERT_EQ(fft.AmplitudeSpectrum(x, FFT::WINDOW_NONE), STATUS_OK);
  for (std::size_t k = 1; k < 1024; ++k) {
    EXPECT_GE(x[k], 0.0) << k;
    EXPECT_EQ(x[k], x[1024 - k]) << k;
  }
}

TEST(FFT, ConstantTrace) {
  // Entry 0 is the mean of the L transformed values: 1, or n/L when zero-padded.
  struct Case {
    std::size_t n;
    double entry0;
  };
  for (const Case c : {Case{1, 1.0}, Case{1024, 1.0}, Case{1000, 1000.0 / 1024}, Case{3, 0.75}}) {
    std::vector<double> x(c.n, 1.0);
    FFT fft;
    ASSERT_EQ(fft.AmplitudeSpectrum(x, FFT::WINDOW_NONE), STATUS_OK);
    ASSERT_EQ(x.size(), c.n);
    EXPECT_NEAR(x[0], c.entry0, 1e-15) << c.n;
  }
  std::vector<double> empty;
  EXPECT_EQ(FFT().AmplitudeSpectrum(empty, FFT::WINDOW_HANNING), STATUS_OK);
}

TEST(FFT, ResamplingTakesTheNearestBin) {
  // n = 1000, L = 1024: entry 500 takes bin floor(500 * 1.024 + 0.5) = 512, the last bin of the
  // one-sided spectrum. An alternating sequence puts all its energy there.
  std::vector<double> x(1000);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = i % 2 == 0 ? 1.0 : -1.0;
  FFT fft;
  ASSERT_EQ(fft.AmplitudeSpectrum(x, FFT::WINDOW_NONE), STATUS_OK);
  EXPECT_NEAR(x[500], 1000.0 / 1024, 1e-12);
  EXPECT_EQ(std::max_element(x.begin(), x.end()) - x.begin(), 500);
}

TEST(FFT, SineSpectrumPeaksAtItsBin) {
  for (std::size_t n : {1024u, 1000u, 4096u}) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
      x[i] = 3.0 * std::sin(2 * kPi * 50.0 * static_cast<double>(i) / static_cast<double>(n));
    FFT fft;
    ASSERT_EQ(fft.AmplitudeSpectrum(x, FFT::WINDOW_HANNING), STATUS_OK);
    const auto peak = std::max_element(x.begin() + 1, x.begin() + n / 2) - x.begin();
    EXPECT_EQ(peak, 50) << n;
  }
}

TEST(FFT, WindowTypesAndUnknownTypes) {
  const dsp::WindowKind kinds[] = {dsp::WindowKind::Rectangle, dsp::WindowKind::Hanning,
                                   dsp::WindowKind::Hamming,   dsp::WindowKind::Blackman,
                                   dsp::WindowKind::Triangle,  dsp::WindowKind::Kaiser,
                                   dsp::WindowKind::BlackmanHarris4, dsp::WindowKind::FlatTop};
  const char* labels[] = {"No window", "Hanning", "Hamming", "Blackman", "Bartlett", "Kaiser",
                          "4th order Blackman-Harris", "Flat top"};
  for (unsigned type = 0; type < FFT::WindowTypeCount; ++type) {
    std::vector<double> x(37, 2.0);
    FFT().ApplyWindow(x, type);
    const std::vector<double> w = dsp::MakeWindow(kinds[type], 37, 2.5);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_DOUBLE_EQ(x[i], 2.0 * w[i]) << type;
    EXPECT_STREQ(FFT::WindowLabel(type), labels[type]);
  }
  // Type 9 is no window: the same spectrum as type 0.
  std::vector<double> a(100), b;
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = std::cos(0.3 * static_cast<double>(i)) + 1.0;
  b = a;
  FFT fft;
  ASSERT_EQ(fft.AmplitudeSpectrum(a, 9), STATUS_OK);
  ASSERT_EQ(fft.AmplitudeSpectrum(b, FFT::WINDOW_NONE), STATUS_OK);
  EXPECT_EQ(a, b);
  EXPECT_EQ(FFT::WindowLabel(9), nullptr);
}

// The window is made once for a kind and length and kept: whatever came before, a windowed
// spectrum is bit for bit the spectrum of the samples that ApplyWindow windows.
TEST(FFT, WindowedSpectrumIsTheSpectrumOfTheWindowedSamples) {
  std::mt19937 gen(9);
  std::normal_distribution<double> dist(0.0, 100.0);
  struct Step {
    unsigned type;
    std::size_t n;
  };
  const Step steps[] = {{1, 1000}, {1, 1000}, {1, 37},   {5, 37},  {5, 4096}, {0, 4096},
                        {5, 4096}, {7, 1},    {3, 1000}, {4, 999}, {4, 1000}, {6, 1000},
                        {2, 1000}, {9, 1000}, {1, 1000}};
  for (const Step& step : steps) {
    std::vector<double> x(step.n);
    for (double& v : x) v = std::round(dist(gen));
    std::vector<double> windowed = x;
    FFT fft;
    fft.ApplyWindow(windowed, step.type);
    ASSERT_EQ(fft.AmplitudeSpectrum(windowed, FFT::WINDOW_NONE), STATUS_OK);
    ASSERT_EQ(fft.AmplitudeSpectrum(x, step.type), STATUS_OK);
    EXPECT_EQ(x, windowed) << "window " << step.type << ", " << step.n << " samples";
  }
}

// A quiet trace with a first arrival at `onset`: low noise, then a 40 Hz wavelet decaying at
// `decay` per second (1 kHz sampling).
std::vector<double> ShotTrace(std::size_t n, std::size_t onset, double decay, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = noise(gen);
    if (i >= onset) {
      const double t = static_cast<double>(i - onset) / 1000.0;
      x[i] += 5.0 * std::sin(2 * kPi * 40.0 * t + 0.5) * std::exp(-t * decay);
    }
  }
  return x;
}

TEST(TimePicker, PicksAnImpulsiveFirstBreakAndLeavesTheSamples) {
  for (std::size_t onset : {150u, 400u, 777u}) {
    for (std::size_t n : {2000u, 2048u}) {
      const std::vector<double> trace = ShotTrace(n, onset, 1000.0, static_cast<unsigned>(onset));
      const std::vector<double> before = trace;
      TimePicker picker;
      const int pick = picker.Pick(trace);
      EXPECT_NEAR(pick, static_cast<double>(onset), 5.0) << onset << " " << n;
      EXPECT_EQ(trace, before);
    }
  }
}

// First breaks on the background a channel of the instrument records, at every sample interval
// it offers, 4096 samples each: with the filters off a DC offset, drift of 1 to 2.6 Hz and 2000
// counts, 50 Hz hum of 1600 counts with its third harmonic of 160, and white noise of 100 to 300
// counts; with the filters on the noise alone (what they leave of the rest). The shot: a 40 Hz
// Ricker wavelet that starts at its onset (the nearest geophone's 400000 counts down to the
// farthest one's 8000), and a second arrival of twice its size 30 ms later. Each pick lies on the
// break: not before the onset, and at most 8 ms after the noise-free arrival first rises above
// three times the noise.
double Ricker(double t, double peakHz) {
  const double a = kPi * kPi * peakHz * peakHz * t * t;
  return (1 - 2 * a) * std::exp(-a);
}

TEST(TimePicker, PicksBreaksOverTheInstrumentsBackgroundAtEveryInterval) {
  struct Arrival {
    double onset, amplitude;  // s, counts
  };
  const Arrival arrivals[] = {{0.004, 400000}, {0.012, 66667}, {0.0244, 33333},
                              {0.0314, 15385}, {0.0374, 11111}, {0.0434, 8333}};
  const int intervals[] = {20, 40, 100, 200, 400, 1000};
  constexpr int kSamples = 4096;
  for (int us : intervals) {
    for (bool filtered : {false, true}) {
      for (std::size_t a = 0; a < std::size(arrivals); ++a) {
        for (int v = 0; v < 5; ++v) {
          const double dt = us * 1e-6, sigma = 100 + 50 * v, driftHz = 1.0 + 0.4 * v;
          const double phase = 0.7 + 1.3 * v + static_cast<double>(a);
          std::mt19937 gen(static_cast<unsigned>(1000 * us + 10 * a + v + (filtered ? 1 : 0)));
          std::normal_distribution<double> noise(0.0, sigma);
          std::vector<double> trace(kSamples), arrival(kSamples, 0.0);
          for (int k = 0; k < kSamples; ++k) {
            const double t = k * dt, u = t - arrivals[a].onset;
            if (u >= 0) {
              arrival[static_cast<std::size_t>(k)] =
                  arrivals[a].amplitude * (Ricker(u - 0.025, 40) + (u >= 0.03 ? 2 * Ricker(u - 0.055, 40) : 0.0));
            }
            double background = noise(gen);
            if (!filtered) {
              const double hum = 2 * kPi * 50 * t + 2 * phase;
              background += (v - 2) * 1300 + 2000 * std::sin(2 * kPi * driftHz * t + phase) +
                            1600 * std::sin(hum) + 160 * std::sin(3 * hum);
            }
            trace[static_cast<std::size_t>(k)] = background + arrival[static_cast<std::size_t>(k)];
          }
          long reference = -1;
          for (int k = 0; k < kSamples && reference < 0; ++k) {
            if (std::fabs(arrival[static_cast<std::size_t>(k)]) > 3 * sigma) reference = k;
          }
          const long onset = static_cast<long>(std::ceil(arrivals[a].onset / dt - 1e-6));
          const std::vector<double> before = trace;
          const int pick = TimePicker().Pick(trace);
          const std::string what = std::to_string(us) + " us, filters " + (filtered ? "on" : "off") +
                                   ", onset " + std::to_string(arrivals[a].onset * 1e3) + " ms, noise " +
                                   std::to_string(sigma) + ", reference at sample " + std::to_string(reference);
          ASSERT_GT(reference, 0) << what;
          EXPECT_GE(pick, onset) << what;
          EXPECT_LE((pick - reference) * dt, 0.008) << what << ", pick " << pick;
          // The same with the sample interval known (the mains then known in samples).
          const int known = TimePicker().Pick(trace, dt);
          EXPECT_GE(known, onset) << what << ", interval known";
          EXPECT_LE((known - reference) * dt, 0.008) << what << ", interval known, pick " << known;
          EXPECT_EQ(trace, before) << what;
        }
      }
    }
  }
}

TEST(TimePicker, NothingToPick) {
  TimePicker picker;
  EXPECT_EQ(picker.Pick(std::vector<double>(10, 1.0)), -1);  // fewer than 128 samples
  EXPECT_EQ(picker.Pick(std::vector<double>(500, 0.0)), -1);
  EXPECT_EQ(picker.Pick(std::vector<double>(500, 1234.0)), -1);  // an offset alone
  EXPECT_EQ(picker.Pick(std::vector<double>()), -1);
  // Slow swings over the trace with the noise every record has: drift, no break.
  for (const double cycles : {0.5, 1.0, 2.5}) {
    for (const std::size_t n : {256u, 4096u}) {
      std::mt19937 gen(static_cast<unsigned>(n));
      std::normal_distribution<double> noise(0.0, 0.02);
      std::vector<double> slow(n);
      for (std::size_t i = 0; i < n; ++i)
        slow[i] = std::sin(2 * kPi * cycles * static_cast<double>(i) / static_cast<double>(n)) + noise(gen);
      EXPECT_EQ(picker.Pick(slow), -1) << cycles << " cycles over " << n;
      // 1 ms apart, the drift of a record (no faster than 3 Hz).
      if (cycles / (static_cast<double>(n) * 1e-3) <= 3.0) {
        EXPECT_EQ(picker.Pick(slow, 1e-3), -1) << cycles << " cycles over " << n << ", 1 ms apart";
      }
    }
  }
  // Noise with hum and drift, a dead phone's channel.
  std::mt19937 gen(7);
  std::normal_distribution<double> noise(0.0, 150.0);
  std::vector<double> dead(4096);
  for (std::size_t i = 0; i < dead.size(); ++i) {
    const double t = static_cast<double>(i) * 1e-4;
    dead[i] = -1800 + 2000 * std::sin(2 * kPi * 1.8 * t) + 1600 * std::sin(2 * kPi * 50 * t) + noise(gen);
  }
  EXPECT_EQ(picker.Pick(dead), -1);
  EXPECT_EQ(picker.Pick(dead, 1e-4), -1);  // the mains known in samples: nothing stands out of it
  // A step on the last sample is never picked.
  std::vector<double> last(1000, 0.0);
  last.back() = 100.0;
  EXPECT_EQ(picker.Pick(last), -1);
}

TEST(TimePicker, DominantPeriodFiltersDcInPlace) {
  TimePicker picker;
  std::vector<double> constant(64, 5.0);
  const int w = picker.DominantPeriod(constant);
  EXPECT_EQ(w, 128);  // all entries 1 .. n/2-1 are 0: index 1
  for (std::size_t i = 0; i < constant.size(); ++i)
    EXPECT_NEAR(constant[i], 5.0 * std::pow(0.999, static_cast<double>(i)), 1e-12);

  // A sine of 16 periods over 1024 samples: twice its period of 64 samples.
  std::vector<double> sine(1024);
  for (std::size_t i = 0; i < sine.size(); ++i)
    sine[i] = std::sin(2 * kPi * 16.0 * static_cast<double>(i) / 1024);
  EXPECT_EQ(picker.DominantPeriod(sine), 128);
}

}  // namespace
