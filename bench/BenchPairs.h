// Paired timing of the benchmarks: a measurement and its reference run one right after the other,
// in alternating order (A B, then B A, ...), so that a slow moment of the machine hits both; the
// result is the median of the per-pair ratios A/B with their spread, never one lucky run.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

struct RatioStats {
    double median = 0, low = 0, high = 0;  // of the per-pair ratios
    double a_median = 0, b_median = 0;     // of the times, seconds
    int pairs = 0;
};

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Statistics of a/b over pairs of times in seconds.
inline RatioStats Ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    RatioStats s;
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (b[i] > 0)
            r.push_back(a[i] / b[i]);
    if (r.empty())
        return s;
    s.pairs = int(r.size());
    s.median = Median(r);
    s.low = *std::min_element(r.begin(), r.end());
    s.high = *std::max_element(r.begin(), r.end());
    s.a_median = Median(a);
    s.b_median = Median(b);
    return s;
}

// Runs `pairs` pairs of a() and b(), each returning its time in seconds (negative: it failed,
// and the pair is dropped); even pairs run a first, odd pairs b first.
template <typename A, typename B>
RatioStats Paired(int pairs, A&& a, B&& b)
{
    std::vector<double> ta, tb;
    for (int p = 0; p < pairs; ++p) {
        double x, y;
        if (p % 2 == 0) {
            x = a();
            y = b();
        } else {
            y = b();
            x = a();
        }
        if (x >= 0 && y >= 0) {
            ta.push_back(x);
            tb.push_back(y);
        }
    }
    return Ratios(ta, tb);
}

// One line: what was measured against what, the median ratio, its spread and the median times.
inline void PrintRatio(const char* what, const RatioStats& s)
{
    std::printf("%-46s %6.2f  (pairs %d: %.2f .. %.2f; %.4f s / %.4f s)\n", what, s.median, s.pairs, s.low, s.high,
                s.a_median, s.b_median);
}

}  // namespace bench
