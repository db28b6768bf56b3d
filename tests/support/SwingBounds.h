// The least deviations of a phone's frequency and damping that any fit of its recorded swing can
// reach: the referee of how well the geophone test's fit may find a phone, used by the fit's own
// tests and by the built program's.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

namespace swing_bounds {

constexpr double kPi = 3.14159265358979323846;

// The least standard deviations of the frequency and the damping that any unbiased fit can reach
// (the Cramer-Rao bound) for a phone's swing from `start` seconds on, recorded every `dt` seconds
// (`n` samples) with white noise of `noise` counts and a random wander of `wander` counts a root
// second, when the swing's amplitude, frequency, damping and start, the offset's level and slope,
// the hum at 50 and 150 Hz and the parts of a slow background (`background`, functions of the
// time in seconds: what a fit must tell from the swing without knowing them) are all unknown.
// Worked on the differences of 1 ms block means (the wander's differences are independent there),
// their covariance that of the noise and the wander averaged over the blocks.
struct Bounds {
  double hz, z;
};
inline Bounds SwingBounds(double hz, double z, double amplitude, double start, double dt, int n, double noise,
                          double wander, const std::vector<std::function<double(double)>>& background = {}) {
  const int block = std::max(1, static_cast<int>(std::lround(1e-3 / dt)));
  const int m = n / block;
  const double step = block * dt;
  auto means = [&](auto&& f) {
    std::vector<double> v(m, 0.0);
    for (int k = 0; k < m; ++k) {
      for (int j = 0; j < block; ++j) v[k] += f((k * block + j) * dt);
      v[k] /= block;
    }
    std::vector<double> d(m - 1);
    for (int k = 1; k < m; ++k) d[k - 1] = v[k] - v[k - 1];
    return d;
  };
  auto swing = [&](double a, double f, double h, double t0) {
    return [=](double t) {
      const double s = t - t0, w0 = 2 * kPi * f;
      return s < 0 ? 0.0 : a * std::exp(-h * w0 * s) * std::sin(w0 * std::sqrt(1 - h * h) * s);
    };
  };
  const double p[4] = {amplitude, hz, z, start};
  const double h[4] = {amplitude * 1e-6, hz * 1e-6, 1e-6, step * 1e-4};
  // A swing that starts on a sample leaves that sample zero for every start up to it, and makes it
  // grow at once for an earlier one: the samples bend there. Its change with the start is taken on
  // the later side, where each start up to the sample gives the samples alike; taken across the
  // bend it would credit the fit with a part of that sample's growth, which no fit seeking the
  // swing from the first sample on can use.
  const double onSample = std::fabs(start / dt - std::round(start / dt)) * dt;
  std::vector<std::vector<double>> columns;
  for (int i = 0; i < 4; ++i) {
    double up[4], down[4];
    std::copy(p, p + 4, up);
    std::copy(p, p + 4, down);
    up[i] += h[i];
    const bool later = i == 3 && onSample < h[i];
    if (!later) down[i] -= h[i];
    const std::vector<double> a = means(swing(up[0], up[1], up[2], up[3]));
    const std::vector<double> b = means(swing(down[0], down[1], down[2], down[3]));
    std::vector<double> c(m - 1);
    for (int k = 0; k < m - 1; ++k) c[k] = (a[k] - b[k]) / ((later ? 1 : 2) * h[i]);
    columns.push_back(c);
  }
  // The nuisances: the slope and the hum, less any that the samples cannot tell from those before
  // it (a tone aliased onto another, or onto the Nyquist's sine, which the samples all miss).
  std::vector<std::vector<double>> made;
  auto nuisance = [&](const std::vector<double>& c) {
    std::vector<double> v(c);
    const double norm = std::sqrt(std::inner_product(c.begin(), c.end(), c.begin(), 0.0));
    for (const std::vector<double>& q : made) {
      const double along = std::inner_product(q.begin(), q.end(), v.begin(), 0.0);
      for (std::size_t k = 0; k < v.size(); ++k) v[k] -= along * q[k];
    }
    const double left = std::sqrt(std::inner_product(v.begin(), v.end(), v.begin(), 0.0));
    if (!(left > 1e-6 * norm)) return;
    for (double& value : v) value /= left;
    made.push_back(v);
    columns.push_back(c);
  };
  nuisance(means([](double t) { return t; }));
  for (double f : {50.0, 150.0}) {
    nuisance(means([f](double t) { return std::sin(2 * kPi * f * t); }));
    nuisance(means([f](double t) { return std::cos(2 * kPi * f * t); }));
  }
  for (const std::function<double(double)>& part : background) nuisance(means(part));
  // The differences' covariance: tridiagonal.
  const double q = wander * wander * step;
  const double diagonal = 2 * noise * noise / block + 2.0 / 3.0 * q, off = -noise * noise / block + q / 6.0;
  // Sigma^-1 c by the tridiagonal solve.
  auto solve = [&](const std::vector<double>& c) {
    const int size = m - 1;
    std::vector<double> upper(size), x(c);
    double pivot = diagonal;
    x[0] /= pivot;
    for (int k = 1; k < size; ++k) {
      upper[k - 1] = off / pivot;
      pivot = diagonal - off * upper[k - 1];
      x[k] = (x[k] - off * x[k - 1]) / pivot;
    }
    for (int k = size - 2; k >= 0; --k) x[k] -= upper[k] * x[k + 1];
    return x;
  };
  const int size = static_cast<int>(columns.size());
  std::vector<std::vector<double>> fisher(size, std::vector<double>(2 * size, 0.0));
  for (int a = 0; a < size; ++a) {
    const std::vector<double> s = solve(columns[a]);
    for (int b = 0; b < size; ++b) {
      for (int k = 0; k < m - 1; ++k) fisher[a][b] += s[k] * columns[b][k];
    }
    fisher[a][size + a] = 1;
  }
  // Its inverse by Gauss-Jordan with partial pivoting.
  for (int c = 0; c < size; ++c) {
    int best = c;
    for (int r = c + 1; r < size; ++r) {
      if (std::fabs(fisher[r][c]) > std::fabs(fisher[best][c])) best = r;
    }
    std::swap(fisher[c], fisher[best]);
    const double d = fisher[c][c];
    for (double& v : fisher[c]) v /= d;
    for (int r = 0; r < size; ++r) {
      if (r == c) continue;
      const double f = fisher[r][c];
      for (int j = 0; j < 2 * size; ++j) fisher[r][j] -= f * fisher[c][j];
    }
  }
  return {std::sqrt(fisher[1][size + 1]), std::sqrt(fisher[2][size + 2])};
}

}  // namespace swing_bounds
