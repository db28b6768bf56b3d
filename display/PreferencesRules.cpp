// The preferences dialog's number texts.
#include "display/PreferencesRules.h"

#include <climits>
#include <cmath>
#include <string>

#include "display/NumberText.h"
#include "records/TextCodec.h"

namespace PreferencesRules {

wxString NumberText(int number) { return TextCodec::CFormat("%04u", static_cast<unsigned>(number)); }

int StoredNumber(const wxString& text, int old) {
  const std::string bytes = text.utf8_string();
  size_t at = bytes.find_first_not_of(" \t");
  if (at == std::string::npos) return 0;
  bool negative = false;
  if (bytes[at] == '+' || bytes[at] == '-') negative = bytes[at++] == '-';
  long long value = 0;
  bool digits = false;
  for (; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
    digits = true;
    if (value <= INT_MAX) value = value * 10 + (bytes[at] - '0');
  }
  if (!digits) return 0;
  if (value > INT_MAX || (negative && value != 0)) return old;
  return static_cast<int>(value);
}

wxString WholeNumberText(double value) { return TextCodec::CFormat("%.0f", value); }

double StoredSensitivity(const wxString& text, double old) {
  const double value = ReadLeadingDouble(text);
  return std::isfinite(value) && value > 0 ? value : old;
}

}  // namespace PreferencesRules
