// Cascade of second-order sections (biquads) in direct form II, with its state. Plain C++ for
// the acquisition server's sample filter and for the trace processing alike.
#pragma once
#include <cstddef>
#include <vector>

namespace dsp {

// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct BiquadSection {
  double b0, b1, b2, a1, a2;
};

inline constexpr BiquadSection kPassThroughSection{1.0, 0.0, 0.0, 0.0, 0.0};

// Sets the two state values of every section to zero (state holds 2 * sectionCount doubles).
void ClearBiquadState(double* state, std::size_t sectionCount);

// Runs `count` samples through the sections in order, carrying the state: per section
// w = x - a1*s1 - a2*s2, y = b0*w + b1*s1 + b2*s2, then s2 = s1, s1 = w. `out` may be `in`.
void RunBiquadCascade(const double* in, double* out, std::size_t count,
                      const BiquadSection* sections, std::size_t sectionCount, double* state);

// The same with the sections and their state kept together.
class BiquadCascade {
 public:
  BiquadCascade() = default;
  explicit BiquadCascade(std::vector<BiquadSection> sections);

  void SetSections(std::vector<BiquadSection> sections);
  const std::vector<BiquadSection>& Sections() const { return sections_; }

  // Filter state back to rest.
  void Clear();
  void Process(const double* in, double* out, std::size_t count);

 private:
  std::vector<BiquadSection> sections_;
  std::vector<double> state_;
};

}  // namespace dsp
