// Message bytes built by hand in the tests: big-endian words and the concatenation of parts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace quarlo_test {

using Bytes = std::vector<std::uint8_t>;

// Most significant byte first (the measurement boards' protocol).
inline Bytes Be32(std::uint32_t v) {
  return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace quarlo_test
