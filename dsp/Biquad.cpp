// Cascade of second-order sections (biquads) in direct form II, with its state.
#include "dsp/Biquad.h"

#include <algorithm>
#include <utility>

namespace dsp {

void ClearBiquadState(double* state, std::size_t sectionCount) {
  std::fill(state, state + 2 * sectionCount, 0.0);
}

void RunBiquadCascade(const double* in, double* out, std::size_t count,
                      const BiquadSection* sections, std::size_t sectionCount, double* state) {
  if (sectionCount == 0) {
    // With no sections the cascade is the identity, and an in-place call needs no copy at all.
    if (out != in) std::copy(in, in + count, out);
    return;
  }
  // Section by section over the whole block: the state stays in registers.
  const double* source = in;
  for (std::size_t s = 0; s < sectionCount; ++s) {
    const BiquadSection& c = sections[s];
    double s1 = state[2 * s];
    double s2 = state[2 * s + 1];
    for (std::size_t i = 0; i < count; ++i) {
      // With b0 = 1, a1 = -0.5 and the rest 0, input 1, 0 from rest gives w = 1, then 0.5.
      const double w = source[i] - c.a1 * s1 - c.a2 * s2;
      out[i] = c.b0 * w + c.b1 * s1 + c.b2 * s2;
      // s2 must take the old s1 before w replaces it, or both delays would hold the same sample.
      s2 = s1;
      s1 = w;
    }
    state[2 * s] = s1;
    state[2 * s + 1] = s2;
    // Later sections filter out in place, which works because source[i] is read before out[i] is
    // written.
    source = out;
  }
}

BiquadCascade::BiquadCascade(std::vector<BiquadSection> sections) {
  SetSections(std::move(sections));
}

void BiquadCascade::SetSections(std::vector<BiquadSection> sections) {
  sections_ = std::move(sections);
  // Even an equal number of sections restarts from rest, dropping the old state.
  state_.assign(2 * sections_.size(), 0.0);
}

void BiquadCascade::Clear() { ClearBiquadState(state_.data(), sections_.size()); }

void BiquadCascade::Process(const double* in, double* out, std::size_t count) {
  RunBiquadCascade(in, out, count, sections_.data(), sections_.size(), state_.data());
}

}  // namespace dsp
