// Reading the leading number of an operator's text.
#include "display/LeadingNumbers.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

bool IsDigit(wxUniChar c) { return c >= '0' && c <= '9'; }

bool IsBlank(wxUniChar c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Index of the first character after the leading blanks.
size_t SkipBlanks(const wxString& text) {
  size_t i = 0;
  while (i < text.length() && IsBlank(text[i])) ++i;
  return i;
}

// The C locale for strtod_l, made once.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

int ReadLeadingInt(const wxString& text) {
  size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.length() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulated as a magnitude that stops growing once it passes the int range.
  constexpr std::int64_t kLimit = std::int64_t(INT_MAX) + 1;
  std::int64_t magnitude = 0;
  for (; i < text.length() && IsDigit(text[i]); ++i) {
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (negative) return magnitude >= kLimit ? INT_MIN : static_cast<int>(-magnitude);
  return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

double ReadLeadingDouble(const wxString& text) {
  // The number's characters are checked here, so that strtod never sees "inf", "nan", a
  // hexadecimal number or a locale's decimal comma; it only converts the checked prefix.
  size_t i = SkipBlanks(text);
  std::string number;
  if (i < text.length() && (text[i] == '+' || text[i] == '-')) number += char(text[i++]);
  size_t digits = 0;
  for (; i < text.length() && IsDigit(text[i]); ++i, ++digits) number += char(text[i]);
  if (i < text.length() && text[i] == '.') {
    number += '.';
    for (++i; i < text.length() && IsDigit(text[i]); ++i, ++digits) number += char(text[i]);
  }
  if (digits == 0) return 0.0;
  if (i < text.length() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.length() && (text[j] == '+' || text[j] == '-')) exponent += char(text[j++]);
    if (j < text.length() && IsDigit(text[j])) {
      for (; j < text.length() && IsDigit(text[j]); ++j) exponent += char(text[j]);
      number += exponent;
    }
  }
  errno = 0;
  double value = strtod_l(number.c_str(), nullptr, CLocale());
  if (std::isinf(value)) value = std::copysign(DBL_MAX, value);
  if (errno == ERANGE && std::fabs(value) < DBL_MIN) value = 0.0;
  return value;
}
