// The geophone test's analysis on damped sine responses: peak, resonance frequency against an
// independent DFT, damping, the channels that did not respond, statistics, the sample count
// and the report bytes.
#include <gtest/gtest.h>

#include <wx/filename.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "display/GeophoneAnalysis.h"
#include "support/GermanLocale.h"
#include "support/ScopedTempDir.h"

namespace {

using namespace GeophoneAnalysis;

constexpr double kPi = 3.14159265358979323846;

// A e^(-z w0 t) sin(w0 sqrt(1-z^2) t), the free response of a phone released at t = 0.
std::vector<double> Response(double hz, double z, double amplitude, double dt, int n) {
  const double w0 = 2 * kPi * hz;
  const double wd = w0 * std::sqrt(1 - z * z);
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = amplitude * std::exp(-z * w0 * i * dt) * std::sin(wd * i * dt);
  return x;
}

// The analytic first maximum, at tan(wd t) = wd / (z w0), taken to the better of its two
// neighbouring samples.
int FirstMaximumIndex(const std::vector<double>& x, double hz, double z, double dt) {
  const double w0 = 2 * kPi * hz;
  const double wd = w0 * std::sqrt(1 - z * z);
  const double t = std::atan2(wd, z * w0) / wd;
  const int below = static_cast<int>(std::floor(t / dt));
  return std::fabs(x[below + 1]) > std::fabs(x[below]) ? below + 1 : below;
}

// The frequency of the largest DFT line (the later one on a tie) of the signal after the
// one-pole DC removal, from bin 1 up to the lower of the 1000 Hz and the Nyquist bin.
double ReferenceFrequency(const std::vector<double>& x, double dt) {
  const size_t n = x.size();
  std::vector<double> y(n);
  double previousX = 0, previousY = 0;
  for (size_t k = 0; k < n; ++k) {
    y[k] = x[k] - previousX + 0.9 * previousY;
    previousX = x[k];
    previousY = y[k];
  }
  // Only the searched bins, each summed directly.
  const size_t last = std::min<size_t>(static_cast<size_t>(1000.0 * n * dt), n / 2 + 1);
  size_t best = 0;
  double bestMagnitude = -1;
  for (size_t k = 1; k < last; ++k) {
    std::complex<double> sum = 0;
    for (size_t i = 0; i < n; ++i) sum += y[i] * std::polar(1.0, -2 * kPi * double((k * i) % n) / n);
    const double magnitude = std::abs(sum);
    if (magnitude >= bestMagnitude * (1 - 1e-12)) {
      best = k;
      bestMagnitude = magnitude;
    }
  }
  return best / (n * dt);
}

struct PhoneCase {
  double hz, z, dt;
  int n;
  double expectedHz;  // 0: not pinned, only the reference
};

TEST(GeophoneAnalysis, DampedResponsesGivePeakFrequencyAndDamping) {
  const PhoneCase cases[] = {
      {28, 0.7, 100e-6, 8192, 28.076},  {28, 0.3, 100e-6, 8192, 0},
      {10, 0.05, 100e-6, 8192, 0},      {10, 0.3, 1e-3 * 1.00000001, 512, 9.766},
      {10, 0.6, 1e-3 * 1.00000001, 512, 9.766}, {100, 0.3, 250e-6, 2048, 0},
  };
  for (const PhoneCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz, z " << c.z << ", dt " << c.dt);
    const double reference = ReferenceFrequency(Response(c.hz, c.z, 1, c.dt, c.n), c.dt);
    if (c.expectedHz > 0) {
      EXPECT_NEAR(reference, c.expectedHz, 0.0005);
    }
    // A negative dominant peak stays negative and gives the same line and damping.
    for (double sign : {1.0, -1.0}) {
      const std::vector<double> x = Response(c.hz, c.z, sign * 250000, c.dt, c.n);
      TestResult r;
      FindPeak(x, r);
      EXPECT_EQ(r.peakIndex, FirstMaximumIndex(x, c.hz, c.z, c.dt));
      EXPECT_EQ(r.peak, x[r.peakIndex]);
      EXPECT_EQ(r.peak > 0, sign > 0);
      r.frequency = FindFrequency(x, c.dt);
      EXPECT_DOUBLE_EQ(r.frequency, reference);
      // Fine sampling pins the damping; 1 ms sampling of a phone is close enough for a field check.
      EXPECT_NEAR(FindDamping(x, c.dt, r), c.z, c.dt < 1e-3 ? 1e-3 : 0.02);
    }
  }
}

TEST(GeophoneAnalysis, ChannelsWithoutAResponse) {
  const double dt = 1e-3;
  // All zero: no peak, no line, no damping.
  const std::vector<double> silent(512, 0.0);
  TestResult r;
  FindPeak(silent, r);
  EXPECT_EQ(r.peak, 0.0);
  EXPECT_EQ(r.peakIndex, 0);
  r.frequency = FindFrequency(silent, dt);
  EXPECT_EQ(r.frequency, 0.0);
  EXPECT_EQ(FindDamping(silent, dt, r), 0.0);

  // A large spike in the second half is not seen; the first half's largest sample is the peak.
  std::vector<double> late(512, 0.0);
  late[100] = -3.0;
  late[101] = 2.0;
  late[300] = 90000.0;
  FindPeak(late, r);
  EXPECT_EQ(r.peak, -3.0);
  EXPECT_EQ(r.peakIndex, 100);

  // Ties in magnitude: the first one wins.
  std::vector<double> tie(512, 0.0);
  tie[10] = 5.0;
  tie[20] = -5.0;
  FindPeak(tie, r);
  EXPECT_EQ(r.peakIndex, 10);

  // A swing that grows instead of decaying has no damping.
  std::vector<double> growing = Response(10, 0.3, 1000, dt, 512);
  for (int i = 0; i < 512; ++i) growing[i] *= std::exp(2 * 2 * kPi * 10 * 0.3 * i * dt);
  TestResult g;
  g.peakIndex = 10;
  g.peak = growing[10];
  g.frequency = 10;
  EXPECT_EQ(FindDamping(growing, dt, g), 0.0);
}

TEST(GeophoneAnalysis, StatisticsLeaveOutChannelsWithoutResponse) {
  auto result = [](double peak, double hz) {
    TestResult r;
    r.peak = peak;
    r.frequency = hz;
    return r;
  };
  GeophoneStatistics s = ComputeStatistics(
      {result(100, 10), result(-50, 12), result(0.5, 0), result(1.0, 1.0), result(-1.0, 0.9)});
  EXPECT_DOUBLE_EQ(s.minAmplitude, -50);
  EXPECT_DOUBLE_EQ(s.maxAmplitude, 100);
  EXPECT_DOUBLE_EQ(s.meanAmplitude, 25);
  EXPECT_DOUBLE_EQ(s.sdevAmplitude, std::sqrt(2 * 75.0 * 75.0));
  EXPECT_DOUBLE_EQ(s.minFrequency, 10);
  EXPECT_DOUBLE_EQ(s.maxFrequency, 12);
  EXPECT_DOUBLE_EQ(s.meanFrequency, 11);
  EXPECT_DOUBLE_EQ(s.sdevFrequency, std::sqrt(2.0));

  s = ComputeStatistics({result(-7, 9.5), result(0, 0)});
  EXPECT_DOUBLE_EQ(s.minAmplitude, -7);
  EXPECT_DOUBLE_EQ(s.maxAmplitude, -7);
  EXPECT_DOUBLE_EQ(s.meanAmplitude, -7);
  EXPECT_EQ(s.sdevAmplitude, 0);
  EXPECT_EQ(s.sdevFrequency, 0);

  s = ComputeStatistics({result(0, 0), result(0.3, 0.2)});
  for (double v : {s.minAmplitude, s.maxAmplitude, s.meanAmplitude, s.sdevAmplitude,
                   s.minFrequency, s.maxFrequency, s.meanFrequency, s.sdevFrequency}) {
    EXPECT_EQ(v, 0);
  }
}

TEST(GeophoneAnalysis, TestSampleCountIsAboutHalfASecond) {
  const struct {
    int interval, maximum, expected;
  } cases[] = {
      {0, 65536, 512},     {1000, 65536, 512},  {250, 65536, 2048}, {20, 65536, 32768},
      {10000, 65536, 128}, {1000, 300, 300},    {125, 65536, 4096}, {10, 16384, 16384},
      {3, 65536, 65536},   {999, 65536, 512},   {1953, 65536, 256},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TestSampleCount(c.interval, c.maximum), c.expected)
        << "interval " << c.interval << ", maximum " << c.maximum;
  }
}

TEST(GeophoneAnalysis, ReportBytes) {
  GeophoneStatistics s;
  s.minAmplitude = -2000.5;
  s.maxAmplitude = 12345.6;
  s.meanAmplitude = 5172.55;
  s.sdevAmplitude = 10144.25;
  s.minFrequency = 9.765625;
  s.maxFrequency = 13.671875;
  s.meanFrequency = 11.71875;
  s.sdevFrequency = 2.762135;
  std::vector<TestResult> results(3);
  results[0] = {12, -2000.5, 9.765625, 0.3};
  results[1] = {0, 0, 0, 0};
  results[2] = {77, 12345.6, 9.87, 0.31};
  const std::string expected =
      "TEST_0042-1.LOG\r\n"
      "\r\n"
      "Amplitude statistics\r\n"
      "==========================================================\r\n"
      "Min/Max:  -2000.500000/12345.600000\r\n"
      "Mean:     5172.550000\r\n"
      "SDev:     10144.250000\r\n"
      "==========================================================\r\n"
      "\r\n"
      "Frequency statistics\r\n"
      "==========================================================\r\n"
      "Min/Max:  9.765625/13.671875 Hz\r\n"
      "Mean:     11.718750 Hz\r\n"
      "SDev:     2.762135 Hz\r\n"
      "==========================================================\r\n"
      "\r\n"
      "------------------------------------------------------------\r\n"
      "Chan.         Max               Freq. [Hz]  Damping constant\r\n"
      "------------------------------------------------------------\r\n"
      "    1       -2000 @12              9.8      0.300000\r\n"
      "    2           0 @0               0.0      0.000000\r\n"
      "    3       12346 @77              9.9      0.310000\r\n"
      "----------------------------------------------------\r\n";
  EXPECT_EQ(ReportText("TEST_0042-1.LOG", s, results), expected);
  {
    quarlo_test::GermanLocale german;
    ASSERT_TRUE(german.Active());
    EXPECT_EQ(ReportText("TEST_0042-1.LOG", s, results), expected);
  }

  // Written as it stands, over an older report; nothing where the folder does not exist.
  quarlo_test::ScopedTempDir dir("geophone-report");
  const wxString path = wxString((dir.path / "TEST_0042-1.LOG").string());
  std::ofstream(dir.path / "TEST_0042-1.LOG") << "an older and longer report of another test";
  ASSERT_TRUE(WriteReportFile(path, expected));
  std::ifstream in(dir.path / "TEST_0042-1.LOG", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), expected);
  EXPECT_FALSE(WriteReportFile(wxString((dir.path / "missing" / "TEST_0042-1.LOG").string()), expected));
  EXPECT_FALSE(WriteReportFile("", expected));
}

}  // namespace
