// Lengthening a trace's sample storage without writing the new samples.
#include "records/SampleVector.h"

namespace {

// `count` Unfilled in a row, as a range a vector inserts from.
class UnfilledRun {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Unfilled;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = Unfilled;

  explicit UnfilledRun(std::size_t at = 0) : at_(at) {}
  Unfilled operator*() const { return {}; }
  UnfilledRun& operator++() {
    ++at_;
    return *this;
  }
  UnfilledRun operator++(int) {
    UnfilledRun before = *this;
    ++at_;
    return before;
  }
  bool operator==(const UnfilledRun& other) const { return at_ == other.at_; }

 private:
  std::size_t at_;
};

}  // namespace

double* AppendUnfilled(SampleVector& samples, std::size_t count) {
  const std::size_t before = samples.size();
  samples.insert(samples.end(), UnfilledRun(0), UnfilledRun(count));
  return samples.data() + before;
}
