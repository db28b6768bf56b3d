// Leading-number reading of field and cell texts in the C locale.
#include "display/NumberText.h"

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <string>

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

size_t SkipDigits(std::string_view text, size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

// Where the number that starts at `begin` (blanks already skipped) ends; `begin` when there is
// none. A decimal point and an exponent count only for a real number, an exponent only when a
// digit follows its 'e' and optional sign.
size_t NumberEnd(std::string_view text, size_t begin, bool real) {
  size_t at = begin;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const size_t intStart = at;
  at = SkipDigits(text, at);
  bool digits = at > intStart;
  if (real && at < text.size() && text[at] == '.') {
    const size_t fracEnd = SkipDigits(text, at + 1);
    if (digits || fracEnd > at + 1) {
      digits = true;
      at = fracEnd;
    }
  }
  if (!digits) return begin;
  if (real && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    size_t exp = at + 1;
    if (exp < text.size() && (text[exp] == '+' || text[exp] == '-')) ++exp;
    const size_t expEnd = SkipDigits(text, exp);
    if (expEnd > exp) at = expEnd;
  }
  return at;
}

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// The integer of a scanned number text (sign and digits only), clamped to long long.
long long ToLongLong(const std::string& number, bool* overflow) {
  errno = 0;
  const long long v = strtoll_l(number.c_str(), nullptr, 10, CLocale());
  *overflow = errno == ERANGE;
  return v;
}

// The double of a scanned number text; false when it lies beyond the double range.
bool ToDouble(const std::string& number, double* value) {
  errno = 0;
  const double v = strtod_l(number.c_str(), nullptr, CLocale());
  if (!std::isfinite(v) || (errno == ERANGE && std::fabs(v) > 1.0)) return false;
  *value = v;
  return true;
}

// Field texts as bytes: every character outside ASCII becomes one byte that ends a number.
std::string Ascii(const wxString& text) {
  std::string bytes;
  bytes.reserve(text.length());
  for (wxUniChar c : text) bytes.push_back(c.IsAscii() ? static_cast<char>(c.GetValue()) : '\x7f');
  return bytes;
}

}  // namespace

int ReadLeadingInt(std::string_view text) {
  const size_t begin = SkipBlanks(text, 0);
  const size_t end = NumberEnd(text, begin, false);
  if (end == begin) return 0;
  bool overflow = false;
  const long long v = ToLongLong(std::string(text.substr(begin, end - begin)), &overflow);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int ReadLeadingInt(const wxString& text) { return ReadLeadingInt(std::string_view(Ascii(text))); }

double ReadLeadingDouble(std::string_view text) {
  const size_t begin = SkipBlanks(text, 0);
  const size_t end = NumberEnd(text, begin, true);
  double value = 0.0;
  if (end == begin || !ToDouble(std::string(text.substr(begin, end - begin)), &value)) return 0.0;
  return value;
}

double ReadLeadingDouble(const wxString& text) {
  return ReadLeadingDouble(std::string_view(Ascii(text)));
}

bool ReadWholeInt(std::string_view text, long long* value) {
  const size_t begin = SkipBlanks(text, 0);
  const size_t end = NumberEnd(text, begin, false);
  if (end == begin || SkipBlanks(text, end) != text.size()) return false;
  bool overflow = false;
  const long long v = ToLongLong(std::string(text.substr(begin, end - begin)), &overflow);
  if (overflow) return false;
  *value = v;
  return true;
}

bool ReadWholeDouble(std::string_view text, double* value) {
  const size_t begin = SkipBlanks(text, 0);
  const size_t end = NumberEnd(text, begin, true);
  if (end == begin || SkipBlanks(text, end) != text.size()) return false;
  return ToDouble(std::string(text.substr(begin, end - begin)), value);
}

namespace {

// The text with ',' as '.', or nothing when it holds more than one decimal separator.
bool DecimalPointText(const wxString& text, std::string* bytes) {
  *bytes = Ascii(text);
  int separators = 0;
  for (char& c : *bytes) {
    if (c == ',') c = '.';
    if (c == '.') ++separators;
  }
  return separators <= 1;
}

}  // namespace

bool ReadTypedInt(const wxString& text, long long* value) {
  return ReadWholeInt(Ascii(text), value);
}

bool ReadTypedDouble(const wxString& text, double* value) {
  std::string bytes;
  return DecimalPointText(text, &bytes) && ReadWholeDouble(bytes, value);
}
