// A plot colour as plain 8-bit red, green and blue, so that the records need no GUI library.
#pragma once

#include <cstdint>

struct RgbColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  constexpr RgbColour() = default;
  constexpr RgbColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) : red(r), green(g), blue(b) {}
  bool operator==(const RgbColour&) const = default;
};
