// Uuid: generation, parsing and text form.
#include "records/Uuid.h"

#include <random>

namespace {

// Makes, reads and prints 16-byte identifiers. Parse places the dashes by text position and
// ToString by byte index, so a change of layout must be made in both.
constexpr int kTextLength = 36;

bool IsDashPosition(int i) { return i == 8 || i == 13 || i == 18 || i == 23; }

int HexValue(wxUniChar c) {
  const auto v = c.GetValue();
  if (v >= '0' && v <= '9') return static_cast<int>(v - '0');
  if (v >= 'a' && v <= 'f') return static_cast<int>(v - 'a' + 10);
  if (v >= 'A' && v <= 'F') return static_cast<int>(v - 'A' + 10);
  return -1;
}

}  // namespace

Uuid Uuid::Generate() {
  std::random_device device;
  Bytes bytes;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const std::uint32_t r = device();
    for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
  }
  // The high half of byte 6 becomes 4, so 0xA7 turns into 0x47; byte 8 gets the top bits 10, so
  // 0xFF turns into 0xBF.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return Uuid(bytes);
}

bool Uuid::Parse(const wxString& text, Uuid* out) {
  if (text.length() != kTextLength) return false;
  Bytes bytes{};
  std::size_t n = 0;
  int high = -1;
  for (int i = 0; i < kTextLength; ++i) {
    const wxUniChar c = text[static_cast<std::size_t>(i)];
    if (IsDashPosition(i)) {
      if (c != '-') return false;
      continue;
    }
    const int v = HexValue(c);
    if (v < 0) return false;
    if (high < 0) {
      high = v;
    } else {
      // '4' waits in high until 'f' completes 0x4f; the 32 positions that are not dashes fill
      // exactly 16 bytes.
      bytes[n++] = static_cast<std::uint8_t>(high << 4 | v);
      high = -1;
    }
  }
  if (out) *out = Uuid(bytes);
  return true;
}

wxString Uuid::ToString() const {
  if (!set_) return wxString();
  static constexpr char kDigits[] = "0123456789abcdef";
  wxString text;
  text.reserve(kTextLength);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.append(1, '-');
    text.append(1, kDigits[bytes_[i] >> 4]);
    text.append(1, kDigits[bytes_[i] & 0x0F]);
  }
  return text;
}

void Uuid::Clear() {
  // The bytes are zeroed too because operator== compares them, so a cleared Uuid equals a new one.
  bytes_ = Bytes{};
  set_ = false;
}
