// Integer lists of the composite settings values.
#include "records/NumberList.h"

#include <cctype>
#include <climits>
#include <string>

#include "records/TextCodec.h"

// Walks once through the encoded text, storing numbers until max is reached or one fails, so
// values beyond the returned count stay untouched. With ',' the text "1, 2,x" gives 2.
int ScanIntList(const wxString& text, char separator, int* values, int max) {
  const std::string bytes = TextCodec::Encode(text);
  const char* p = bytes.c_str();
  auto skipBlanks = [&p] {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  };
  int count = 0;
  while (count < max) {
    if (count > 0 && separator != ' ') {
      if (*p != separator) break;
      ++p;
    }
    skipBlanks();
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) break;
    long long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      // Digits stop accumulating once v is past INT_MAX + 1, so v cannot overflow yet stays out of
      // range; that limit itself lets INT_MIN through.
      if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (*p - '0');
      ++p;
    }
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) break;
    values[count++] = static_cast<int>(v);
  }
  return count;
}
