// The FIR filter the operator applies to the traces of a record, with "/FIRFilter".
#include "records/FirFilter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <wx/config.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "dsp/Fir.h"
#include "dsp/Window.h"
#include "records/ProcessingSettings.h"
#include "records/SettingsValues.h"

namespace {

// Designs a low-pass, high-pass, band-pass or band-reject filter from settings in Hz and runs it
// over a trace without shifting the trace in time. Apply calls Design for fresh taps at the given
// sample rate; Design first asks Refusal, which checks the edges and compares Length with the
// minimum from LeastLength. The taps are not kept between calls, so a changed setting takes effect
// at the next Apply.
constexpr const char* kGroup = "/FIRFilter";

dsp::WindowKind DesignWindow(int code) {
  // The code is cast straight to the enumeration, so this depends on the numeric order of
  // dsp::WindowKind. Codes outside 0 to 7 fall back to Hanning.
  return code >= 0 && code <= 7 ? static_cast<dsp::WindowKind>(code) : dsp::WindowKind::Hanning;
}

bool ValidType(int v) { return v >= 0 && v <= 3; }
bool ValidWindow(int v) { return v == FirFilter::WINDOW_HANNING || v == FirFilter::WINDOW_BLACKMAN; }
bool ValidFrequency(int v) { return v >= 0; }
bool ValidLength(int v) { return v >= 1 && v <= FirFilter::MaxLength; }

}  // namespace

// Only selector 3 picks Blackman; other values give Hanning. An even length is raised by one, 30
// to 31, so that the taps have a middle one to be symmetric about.
FirFilter::FirFilter(int filterType, int windowSelector, int lpFreq, int hpFreq, int bpLowFreq,
                     int bpHighFreq, int length)
    : FilterType(filterType),
      WindowFunc(windowSelector == 3 ? WINDOW_BLACKMAN : WINDOW_HANNING),
      LP_Freq(lpFreq),
      HP_Freq(hpFreq),
      BP_LowFreq(bpLowFreq),
      BP_HighFreq(bpHighFreq),
      Length(length % 2 == 0 ? length + 1 : length) {}

void FirFilter::Load(wxConfigBase* config) {
  if (config == nullptr) return;
  ConfigPathScope scope(*config, kGroup);
  using ProcessingSettings::ReadInt;
  ReadInt(*config, kGroup, "FilterType", &FilterType, 0, ValidType);
  ReadInt(*config, kGroup, "WindowFunc", &WindowFunc, 0, ValidWindow);
  ReadInt(*config, kGroup, "LP_Freq", &LP_Freq, 100, ValidFrequency);
  ReadInt(*config, kGroup, "HP_Freq", &HP_Freq, 100, ValidFrequency);
  ReadInt(*config, kGroup, "BP_LowFreq", &BP_LowFreq, 10, ValidFrequency);
  ReadInt(*config, kGroup, "BP_HighFreq", &BP_HighFreq, 100, ValidFrequency);
  ReadInt(*config, kGroup, "Length", &Length, 31, ValidLength);
}

void FirFilter::Save(wxConfigBase* config) {
  if (config == nullptr) return;
  {
    // The inner block ends the path scope, so the caller's path is back before the flush.
    ConfigPathScope scope(*config, kGroup);
    SettingsValues::WriteInt(*config, "FilterType", FilterType);
    SettingsValues::WriteInt(*config, "WindowFunc", WindowFunc);
    SettingsValues::WriteInt(*config, "LP_Freq", LP_Freq);
    SettingsValues::WriteInt(*config, "HP_Freq", HP_Freq);
    SettingsValues::WriteInt(*config, "BP_LowFreq", BP_LowFreq);
    SettingsValues::WriteInt(*config, "BP_HighFreq", BP_HighFreq);
    SettingsValues::WriteInt(*config, "Length", Length);
  }
  config->Flush();
}

namespace {

// The filter's edges in Hz, in order: the cut-off, or both band edges.
std::vector<double> Edges(const FirFilter& f) {
  switch (f.FilterType) {
    case FirFilter::LOW_PASS:
      return {static_cast<double>(f.LP_Freq)};
    case FirFilter::HIGH_PASS:
      return {static_cast<double>(f.HP_Freq)};
    // Band edges may be stored either way round. An unknown filter type also lands here, so
    // callers have to check the type themselves.
    default:
      return {static_cast<double>(std::min(f.BP_LowFreq, f.BP_HighFreq)),
              static_cast<double>(std::max(f.BP_LowFreq, f.BP_HighFreq))};
  }
}

// Divides the taps by the gain of their response at the normalised frequency f (the taps are
// symmetric about `middle`, so the response there is real).
void Normalise(double* h, std::size_t length, std::size_t middle, double f) {
  // With f = 0 the cosine is 1 and the gain is the plain sum of the taps: 0.2, 0.4, 0.2 sum to 0.8
  // and become 0.25, 0.5, 0.25.
  double gain = 0.0;
  for (std::size_t k = 0; k < length; ++k) {
    const double i = static_cast<double>(k) - static_cast<double>(middle);
    gain += h[k] * std::cos(2.0 * 3.141592653589793 * f * i);
  }
  // A zero or non-finite gain leaves the taps as they are instead of filling them with infinities
  // or NaN.
  if (gain != 0.0 && std::isfinite(gain)) {
    for (std::size_t k = 0; k < length; ++k) h[k] /= gain;
  }
}

}  // namespace

// Finds the smallest odd length whose transitions fit beside the edges, or 0 when no such length
// can be given. At 1000 Hz with a 100 Hz low-pass the gap is 100 Hz, so Hanning needs 3 * 1000 /
// 100 = 30, made 31, and Blackman needs 40, made 41.
int FirFilter::LeastLength(double sampleRate) const {
  if (!std::isfinite(sampleRate) || sampleRate <= 0.0) return 0;
  const double nyquist = sampleRate / 2.0;
  const std::vector<double> edges = Edges(*this);
  // The narrowest gap an edge's transition has to fit into on each side.
  double gap = nyquist;
  // Zero marks that no edge has been seen yet, which works because edges at or below zero return
  // early.
  double previous = 0.0;
  for (double edge : edges) {
    if (!(edge > 0.0) || !(edge < nyquist)) return 0;
    // Between two band edges both transitions share the gap.
    gap = std::min(gap, previous == 0.0 ? edge : (edge - previous) / 2.0);
    previous = edge;
  }
  // The last edge also needs room up to half the sample rate.
  gap = std::min(gap, nyquist - previous);
  if (!(gap > 0.0)) return 0;
  const double halfLobe = WindowFunc == WINDOW_BLACKMAN ? 4.0 : 3.0;
  // The small subtraction keeps a quotient that rounding has left just above a whole number from
  // costing an extra tap.
  const double least = std::ceil(halfLobe * sampleRate / gap - 1e-9);
  // A result above MaxLength exceeds every length that Design accepts, so Refusal turns the filter
  // down. Testing before the cast also keeps a huge value out of the int conversion.
  if (!(least < static_cast<double>(MaxLength))) return MaxLength + 2;
  int length = std::max(1, static_cast<int>(least));
  if (length % 2 == 0) ++length;
  return length;
}

wxString FirFilter::Refusal(double sampleRate) const {
  if (!std::isfinite(sampleRate) || sampleRate <= 0.0) return wxString();
  if (FilterType < LOW_PASS || FilterType > BAND_REJECT) return wxString();
  // Rounded up for the message: at 1001 Hz the limit is 500.5, and since the settings are whole
  // numbers "below 501" still describes it correctly.
  const int nyquist = static_cast<int>(std::ceil(sampleRate / 2.0 - 1e-9));
  for (double edge : Edges(*this)) {
    if (!(edge < sampleRate / 2.0)) {
      return wxString::Format(
          _("The filter frequencies must lie below %d Hz, half the record's sample rate."),
          nyquist);
    }
    if (!(edge > 0.0)) return _("The filter frequencies must lie above 0 Hz.");
  }
  const int least = LeastLength(sampleRate);
  // Zero means that no minimum could be worked out, so the length is not judged.
  if (least == 0) return wxString();
  if (Length < least) {
    return wxString::Format(
        _("A filter of %d taps cannot reach its cut-off at this sample rate: the length must be "
          "at least %d."),
        Length, least);
  }
  return wxString();
}

StatusCode FirFilter::Design(std::vector<double>& coefficients, std::vector<double>& state,
                             int& stateIndex, double sampleRate) {
  // Refusal answers a bad sample rate with an empty string, meaning no objection, so the rate has
  // to be caught here first.
  if (!ValidLength(Length) || !std::isfinite(sampleRate) || sampleRate <= 0.0) {
    wxLogMessage("FIR filter: no design for length %d at %g Hz", Length, sampleRate);
    return ERR_OBJECT_MISSING;
  }
  // An unknown type has no refusal here: the switch below answers it.
  const wxString refusal = Refusal(sampleRate);
  if (!refusal.empty()) {
    wxLogMessage("FIR filter: %s", refusal);
    return ERR_FIR_FILTER_DESIGN;
  }
  const std::size_t length = static_cast<std::size_t>(Length);
  try {
    // Both vectors are resized to the tap count, and their old contents are lost even if the type
    // is rejected further down.
    coefficients.assign(length, 0.0);
    state.assign(length, 0.0);
  } catch (const std::bad_alloc&) {
    return ERR_OBJECT_MISSING;
  }
  std::size_t index = 0;
  dsp::ClearFirState(state.data(), length, index);
  stateIndex = static_cast<int>(index);

  const dsp::WindowKind window = DesignWindow(WindowFunc);
  const std::size_t middle = length / 2;
  // The band edges in order, whichever way round they are stored.
  const double low = std::min(BP_LowFreq, BP_HighFreq);
  const double high = std::max(BP_LowFreq, BP_HighFreq);
  double* h = coefficients.data();
  switch (FilterType) {
    case LOW_PASS:
      dsp::DesignLowPass(h, length, LP_Freq / sampleRate, window);
      // Unit gain at 0 Hz, so a constant level passes unchanged.
      Normalise(h, length, middle, 0.0);
      break;
    case HIGH_PASS:
      dsp::DesignLowPass(h, length, HP_Freq / sampleRate, window);
      Normalise(h, length, middle, 0.0);
      // The high-pass is a unit impulse at the middle tap minus the low-pass. The low-pass must
      // already have gain 1 at 0 Hz, so that the difference there is 1 - 1 = 0.
      for (double& tap : coefficients) tap = -tap;
      h[middle] += 1.0;
      break;
    case BAND_PASS:
      // Centre and width are fractions of the sample rate: 10 to 100 Hz at 1000 Hz gives 0.055 and
      // 0.09. The gain is then set to 1 at the centre, since a band-pass has next to none at 0 Hz.
      dsp::DesignBandPass(h, length, (low + high) / 2.0 / sampleRate, (high - low) / sampleRate,
                          window);
      Normalise(h, length, middle, (low + high) / 2.0 / sampleRate);
      break;
    case BAND_REJECT: {
      std::vector<double> upper;
      try {
        upper.assign(length, 0.0);
      } catch (const std::bad_alloc&) {
        return ERR_OBJECT_MISSING;
      }
      dsp::DesignLowPass(h, length, low / sampleRate, window);
      Normalise(h, length, middle, 0.0);
      dsp::DesignLowPass(upper.data(), length, high / sampleRate, window);
      Normalise(upper.data(), length, middle, 0.0);
      // This adds the low-pass at the lower edge to the high-pass at the upper edge. The gains are
      // 1 - 1 + 1 = 1 at 0 Hz and about 0 - 1 + 1 = 0 inside a wide enough band.
      for (std::size_t i = 0; i < length; ++i) h[i] -= upper[i];
      h[middle] += 1.0;
      break;
    }
    default:
      wxLogMessage("FIR filter: unknown filter type %d", FilterType);
      return ERR_FIR_FILTER_TYPE;
  }
  return STATUS_OK;
}

void FirFilter::Apply(std::span<double> samples, double sampleRate) {
  if (!std::isfinite(sampleRate) || sampleRate <= 0.0) return;
  std::vector<double> taps, state;
  int index = 0;
  // A failed design leaves the samples unfiltered.
  if (Design(taps, state, index, sampleRate) != STATUS_OK) return;
  const std::size_t n = samples.size();
  const std::size_t length = taps.size();
  try {
    // The samples followed by Length zeros, which supply the last Length/2 outputs.
    std::vector<double> work(n + length, 0.0);
    std::copy(samples.begin(), samples.end(), work.begin());
    std::size_t stateIndex = static_cast<std::size_t>(index);
    // The filter runs in the work buffer, so the caller's samples change only after the whole run
    // has succeeded.
    if (!dsp::RunFir(work.data(), work.size(), taps.data(), state.data(), stateIndex, length))
      return;
    // Taking the output Length/2 samples later removes the filter's delay.
    const std::size_t shift = length / 2;
    // With 31 taps the shift is 15, so sample 0 takes output 15. The range ends at n + 15, inside
    // the n + 31 values of the buffer.
    std::copy(work.begin() + static_cast<std::ptrdiff_t>(shift),
              work.begin() + static_cast<std::ptrdiff_t>(shift + n), samples.begin());
  } catch (const std::bad_alloc&) {
    wxLogMessage("FIR filter: no memory for %lu samples", static_cast<unsigned long>(n));
  }
}
