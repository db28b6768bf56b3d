// A 128-bit universally unique identifier, the identity of a project. Text form: 36 characters,
// lower-case hexadecimal groups 8-4-4-4-12.
#pragma once

#include <array>
#include <cstdint>

#include <wx/string.h>

class Uuid {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  Uuid() = default;  // unset
  explicit Uuid(const Bytes& bytes) : bytes_(bytes), set_(true) {}

  // A new random identifier (version 4, variant 1).
  static Uuid Generate();
  // Parses exactly 36 characters of 8-4-4-4-12 text, hexadecimal digits in either case; anything
  // else gives false and leaves *out unchanged.
  static bool Parse(const wxString& text, Uuid* out);

  bool IsSet() const { return set_; }
  const Bytes& GetBytes() const { return bytes_; }
  // The 36-character text; empty when unset.
  wxString ToString() const;
  // Back to unset.
  void Clear();

  bool operator==(const Uuid& other) const = default;

 private:
  Bytes bytes_{};
  bool set_ = false;
};
