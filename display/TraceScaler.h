// Turns the samples of a record into pixel deflections: decimation, DC removal, one of the four
// scaling modes (Enhanced, Normalize, AGC, Hyperbolic) with clipping, and the decibel spectrum
// of one trace. Reads the display's options and three fields of its context on every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "display/ScaledTraces.h"

class Trace;
class TraceArray;
class ViewContext;
class ViewOptions;
struct CheckedViewOptions;

class TraceScaler {
 public:
  // The mean and extremes of traces' samples made ahead of their first rescale, as a record is
  // read, on threads of its own: the rescale then finds them instead of reading every sample
  // once more. A trace handed over must not change until Finish has returned.
  class StatisticsAhead {
   public:
    StatisticsAhead();
    ~StatisticsAhead();
    StatisticsAhead(const StatisticsAhead&) = delete;
    StatisticsAhead& operator=(const StatisticsAhead&) = delete;
    // Queues the trace's samples (from any one thread).
    void Add(const Trace& trace);
    // Waits until every trace queued has its statistics.
    void Finish();

   private:
    friend class TraceScaler;
    struct Work;
    std::unique_ptr<Work> work_;
  };

  // The level every AGC window is brought to before the final gain.
  static constexpr double kAgcTargetLevel = 1048576.0;

  // Both pointers stay the display's; they must outlive the scaler.
  TraceScaler(ViewOptions* options, ViewContext* context);
  virtual ~TraceScaler();
  TraceScaler(const TraceScaler&) = delete;
  TraceScaler& operator=(const TraceScaler&) = delete;

  // The deflections of every trace of the array, in order (the memory of `scaled` is reused;
  // a trace without data keeps sampleCount rows and no values); the global peak of Normalize
  // with GlobalScaling is GlobalPeak of the array (of the values drawn: less each trace's mean
  // when the DC offset is removed). A large record is scaled on several threads, a share of the
  // traces each.
  void ScaleAll(TraceArray* traces, ScaledTraces* scaled);
  // The same, but in Enhanced and Normalize (short deflections) only rows 0 .. firstRows-1 of
  // each trace are written now: a record's first screen is drawn without waiting for the rest.
  // FinishAll writes the rows left. True when rows were left.
  bool ScaleFirstRows(TraceArray* traces, ScaledTraces* scaled, std::size_t firstRows);
  // Writes every row ScaleFirstRows left with the gains it found; a trace whose samples are no
  // longer those it scaled (other storage, another count) is scaled anew.
  void FinishAll(TraceArray* traces, ScaledTraces* scaled);
  // Whether rows are left for FinishAll.
  bool RowsLeft() const { return rowsLeft_; }
  // Takes the statistics made ahead (after waiting for them) for the next rescale, where each
  // serves the trace whose samples it was made from (the same storage and count); the rescale
  // drops them. Drop: they go unused (the samples may have changed).
  void UseStatisticsAhead(StatisticsAhead& ahead);
  void DropStatisticsAhead() { known_.clear(); }
  // Fills one pixel vector: sampleCount zeros for a trace without data (stack count 0), nothing
  // for a Mode outside 0..3, else the trace's deflections placed by its delay; values outside
  // 0 .. sampleCount - 1 are dropped. NaN and infinite samples count as 0; a zero peak, a
  // silent AGC window or a zero global peak give zeros.
  void ScaleTrace(Trace* trace, PixelVector& pixels, double globalPeak);
  // The amplitude spectrum of the trace (less its mean when the DC offset is removed), as the
  // level of every entry in dB below the peak (0 at the peak; -inf for an empty
  // entry) and its pixel row (0 at the peak, amplitude at FFTDynamicRange dB below it or lower).
  // The peak is sought over entries 0 .. n/2 (the entries above mirror them), the last of equal
  // values winning; its index is returned. A trace of zeros, or one without data, gives rows
  // all at amplitude, levels 0 and index 0.
  unsigned ScaleSpectrum(Trace* trace, std::vector<double>& spectrum, PixelVector& pixels);
  // DC removal (the mean of all n samples, summed in extended precision) and decimation (the
  // samples at 0, D, 2D, ...; floor(n / D) values). Returns the number of values written.
  std::size_t Decimate(std::span<const double> samples, std::vector<double>& out);

  // Whether the passes over the samples may run on 256-bit vectors, as they do by default where
  // the processor has them (for tests of the two-value passes; the results are the same).
  static void AllowWideVectors(bool allowed);

  // The largest absolute finite sample of the array (0 for none); with `lessMean`, the largest
  // distance of a sample from its own trace's mean, as drawn with the DC offset removed.
  static double GlobalPeak(const TraceArray* traces, bool lessMean = false);

 private:
  // Work space of one trace, kept between traces so that a rescale allocates nothing new.
  struct Work {
    std::vector<double> values;
    std::vector<double> levels;  // AGC
    PixelVector pixels;
  };
  // What the AGC found in a trace at one rescale, for the next: the samples, their statistics
  // and the window it read, and the largest level. A rescale of the same samples writes the
  // deflections in one walk with that level's gain and keeps them when the walk finds the same
  // largest level again (any other samples cost one more walk and nothing else).
  struct AgcKey {
    const double* samples = nullptr;
    std::size_t count = 0;
    double mean = 0.0;
    bool finite = false;
    int decimation = 0;
    bool removeDC = false;
    std::int64_t halfWindow = 0;
    bool operator==(const AgcKey&) const = default;
  };
  struct AgcMemo {
    bool valid = false;
    AgcKey key;
    double largest = 0.0;
  };
  // The rows of a linear mode's trace left by ScaleFirstRows: decimated samples kBegin ..
  // kEnd-1, at k + offset, with the trace's mean, gain and clip limit.
  struct RowsToWrite {
    bool valid = false;
    const double* samples = nullptr;
    std::size_t count = 0;
    int decimation = 1;
    std::int64_t offset = 0;
    std::size_t kBegin = 0;
    std::size_t kEnd = 0;
    std::size_t rows = 0;
    double mean = 0.0;
    double gain = 0.0;
    double limit = 0.0;
  };
  // The statistics of a trace's samples: their mean (summed as Statistics does), extremes and
  // whether every one is finite.
  struct KnownStats {
    const double* samples = nullptr;
    std::size_t count = 0;
    double mean = 0.0;
    double min = 0.0;
    double max = 0.0;
    bool finite = true;
  };
  // Pixels: PixelVector, or 16-bit deflections when the clip limit lies within their range.
  // `memo` (null for none) is the AGC's note of the trace's last rescale.
  // `firstRows` and `left`: only rows below firstRows are written in the linear modes, the
  // others noted in `left` (null: all written). `known`: the samples' statistics, made before.
  template <class Pixels>
  void ScaleWith(const CheckedViewOptions& o, const Trace& trace, Pixels& pixels,
                 double globalPeak, Work& work, AgcMemo* memo, std::size_t firstRows = SIZE_MAX,
                 RowsToWrite* left = nullptr, const KnownStats* known = nullptr) const;
  // Calls scaleOne(i, work) for every trace index below count, on as many threads as `samples`
  // samples pay for.
  template <class ScaleOne>
  void ForEachTrace(unsigned count, std::size_t samples, ScaleOne&& scaleOne);

  ViewOptions* options_;
  ViewContext* context_;
  Work work_;
  // The work space of ScaleAll's helper threads, one each.
  std::vector<Work> helperWorks_;
  // ScaleAll's notes, by trace index.
  std::vector<AgcMemo> memos_;
  // The rows ScaleFirstRows left, by trace index.
  std::vector<RowsToWrite> left_;
  bool rowsLeft_ = false;
  // Statistics made ahead for the next rescale.
  std::vector<KnownStats> known_;
};
