// Windows-1252 conversion, C-locale numbers and English month names.
#include "records/TextCodec.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <strings.h>
#include <vector>

namespace TextCodec {
namespace {

// Characters of the bytes 0x80..0x9F. The five bytes without a character (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) keep the control character of the same value, as Windows itself converts them.
constexpr wchar_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

wchar_t ByteToChar(unsigned char b) {
  if (b >= 0x80 && b < 0xA0) return kHigh[b - 0x80];
  return static_cast<wchar_t>(b);
}

// The byte of a character of the set; false for a character outside it.
bool ByteOf(wchar_t c, char* byte) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    *byte = static_cast<char>(c);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == c) {
      *byte = static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

char CharToByte(wchar_t c) {
  char byte = '?';
  return ByteOf(c, &byte) ? byte : '?';
}

// Converts src one unit at a time, one output unit per input unit. A NUL-terminated input
// (srcLen wxNO_LEN) converts its terminator too (wxMBConv's convention). Without dst only the
// length is given; a dst shorter than the input fails the whole conversion.
template <typename Out, typename In, typename Map>
size_t ConvertEach(Out* dst, size_t dstLen, const In* src, size_t srcLen, Map map) {
  if (!src) return wxCONV_FAILED;
  const size_t n = srcLen == wxNO_LEN ? std::char_traits<In>::length(src) + 1 : srcLen;
  if (dst) {
    if (dstLen < n) return wxCONV_FAILED;
    for (size_t i = 0; i < n; ++i) dst[i] = map(src[i]);
  }
  return n;
}

class Windows1252Conv : public wxMBConv {
 public:
  size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src,
                 size_t srcLen = wxNO_LEN) const override {
    return ConvertEach(dst, dstLen, src, srcLen,
                       [](char c) { return ByteToChar(static_cast<unsigned char>(c)); });
  }

  size_t FromWChar(char* dst, size_t dstLen, const wchar_t* src,
                   size_t srcLen = wxNO_LEN) const override {
    return ConvertEach(dst, dstLen, src, srcLen, CharToByte);
  }

  wxMBConv* Clone() const override { return new Windows1252Conv; }
};

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Switches this thread to the C locale for the lifetime of the object.
class CLocaleScope {
 public:
  CLocaleScope() : previous_(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(previous_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_;
};

std::string VFormat(const char* format, va_list args) {
  CLocaleScope scope;
  va_list copy;
  va_copy(copy, args);
  char small[256];
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), format, args);
  return std::string(big.data(), static_cast<size_t>(n));
}

// The text as bytes with blanks trimmed at both ends; false when nothing is left.
bool TrimmedBytes(const wxString& text, std::string* out) {
  std::string bytes = Encode(text);
  const auto first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  const auto last = bytes.find_last_not_of(" \t\r\n");
  *out = bytes.substr(first, last - first + 1);
  return true;
}

constexpr const char* kMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",
                                         "May",     "June",     "July",      "August",
                                         "September", "October", "November", "December"};

}  // namespace

const wxMBConv& Windows1252() {
  static const Windows1252Conv conv;
  return conv;
}

wxString Decode(const char* bytes, std::size_t length) {
  wxString text;
  if (!bytes || length == 0) return text;
  text.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    text.append(1, ByteToChar(static_cast<unsigned char>(bytes[i])));
  }
  return text;
}

wxString Decode(std::string_view bytes) { return Decode(bytes.data(), bytes.size()); }

wxString Unencodable(const wxString& text) {
  wxString outside;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    char byte = 0;
    if (!ByteOf(static_cast<wchar_t>((*it).GetValue()), &byte) && outside.find(*it) == wxString::npos)
      outside.append(1, *it);
  }
  return outside;
}

std::string Encode(const wxString& text) {
  std::string bytes;
  bytes.reserve(text.length());
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    bytes.push_back(CharToByte(static_cast<wchar_t>((*it).GetValue())));
  }
  return bytes;
}

std::string CFormatBytes(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = VFormat(format, args);
  va_end(args);
  return s;
}

wxString CFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = VFormat(format, args);
  va_end(args);
  return Decode(s);
}

int CScan(const wxString& text, const char* format, ...) {
  const std::string bytes = Encode(text);
  CLocaleScope scope;
  va_list args;
  va_start(args, format);
  const int n = std::vsscanf(bytes.c_str(), format, args);
  va_end(args);
  return n;
}

bool ParseLong(const wxString& text, long long* value) {
  std::string bytes;
  if (!TrimmedBytes(text, &bytes)) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = strtoll_l(bytes.c_str(), &end, 10, CLocale());
  if (errno == ERANGE || end == bytes.c_str() || *end != '\0') return false;
  *value = v;
  return true;
}

bool ParseInt(const wxString& text, int* value) {
  long long v = 0;
  if (!ParseLong(text, &v) || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

bool ParseDouble(const wxString& text, double* value) {
  std::string bytes;
  if (!TrimmedBytes(text, &bytes)) return false;
  char* end = nullptr;
  errno = 0;
  const double v = strtod_l(bytes.c_str(), &end, CLocale());
  if (end == bytes.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  if (errno == ERANGE && std::fabs(v) > 1.0) return false;  // overflow; underflow gives ~0
  *value = v;
  return true;
}

wxString FormatDouble(double value) {
  if (!std::isfinite(value)) return CFormat("%g", value);
  char text[400];
  // A whole number is written with all its digits (999999999, not 1e+09) up to where doubles
  // stop holding every whole number; anything else in its shortest exact form.
  const bool whole = value == std::trunc(value) && std::fabs(value) < 1e17;
  const auto result = whole ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                            : std::to_chars(text, text + sizeof text, value);
  if (result.ec != std::errc()) return CFormat("%.17g", value);
  return wxString(text, static_cast<size_t>(result.ptr - text));
}

wxString FormatExactG(double value) {
  if (!std::isfinite(value)) return CFormat("%g", value);
  for (int digits = 1; digits < 17; ++digits) {
    const wxString text = CFormat("%.*g", digits, value);
    double back = 0;
    if (ParseDouble(text, &back) && back == value) return text;
  }
  return CFormat("%.17g", value);
}

const char* MonthAbbreviation(int month) {
  return month >= 0 && month < 12 ? kMonthAbbreviations[month] : "";
}

const char* MonthName(int month) { return month >= 0 && month < 12 ? kMonthNames[month] : ""; }

int ParseMonth(const wxString& text) {
  std::string bytes;
  if (!TrimmedBytes(text, &bytes)) return -1;
  for (int m = 0; m < 12; ++m) {
    if (strcasecmp_l(bytes.c_str(), kMonthAbbreviations[m], CLocale()) == 0 ||
        strcasecmp_l(bytes.c_str(), kMonthNames[m], CLocale()) == 0) {
      return m;
    }
  }
  return -1;
}

}  // namespace TextCodec
