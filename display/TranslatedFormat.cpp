// Formats of the program filled in after their translation.
#include "display/TranslatedFormat.h"

#include <wx/intl.h>

#include <string>
#include <vector>

#include "records/TextCodec.h"

namespace {

constexpr const char* kFlags = "-+ #0";
// Conversions drops these letters because Written puts in the length that fits the value it
// passes.
constexpr const char* kLengths = "hlLqjzt";
constexpr const char* kIntegerConversions = "diouxXc";
constexpr const char* kRealConversions = "eEfFgGaA";

bool IsOneOf(wxUniChar c, const char* set) {
  for (const char* p = set; *p; ++p) {
    if (c == wxUniChar(*p)) return true;
  }
  return false;
}

bool IsDigit(wxUniChar c) { return c >= '0' && c <= '9'; }

// The length of the conversion that starts with the '%' at `at` (flags, width, precision, length
// modifiers, conversion letter), or 0 when no conversion starts there.
size_t ConversionLength(const wxString& text, size_t at) {
  // The parts are skipped in printf's order, and each may be missing. For "%-6.2f" the scan passes
  // the flag, the width and the precision, stops at 'f' and returns 6. A positional form such as
  // "%1$s" stops at '$' and returns 0.
  size_t i = at + 1;
  const size_t n = text.length();
  while (i < n && IsOneOf(text[i], kFlags)) ++i;
  while (i < n && IsDigit(text[i])) ++i;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i;
  }
  while (i < n && IsOneOf(text[i], kLengths)) ++i;
  if (i >= n) return 0;
  const wxUniChar c = text[i];
  if (c == 's' || IsOneOf(c, kIntegerConversions) || IsOneOf(c, kRealConversions)) return i + 1 - at;
  return 0;
}

// The conversions of the program's format, each without its length modifiers ("%.2f", "%04d").
std::vector<wxString> Conversions(const wxString& format) {
  std::vector<wxString> conversions;
  for (size_t i = 0; i < format.length(); ++i) {
    if (format[i] != '%') continue;
    // "%%" is skipped as a pair; otherwise the second '%' of "%%d" would be taken for the start of
    // a conversion.
    if (i + 1 < format.length() && format[i + 1] == '%') {
      ++i;
      continue;
    }
    const size_t length = ConversionLength(format, i);
    if (length == 0) continue;
    wxString conversion;
    for (size_t k = i; k < i + length; ++k) {
      if (k == i || !IsOneOf(format[k], kLengths)) conversion += format[k];
    }
    conversions.push_back(conversion);
    // The loop's own increment adds the last step, so the scan goes on right after the conversion.
    i += length - 1;
  }
  return conversions;
}

}  // namespace

wxString FormatArg::Written(const wxString& conversion) const {
  const wxUniChar letter = conversion.Last();
  // A text is returned whatever the letter, and a number under 's' gets a plain form of its own,
  // so no value reaches printf with a conversion of another type.
  if (letter == 's' || kind_ == Kind::Text) {
    switch (kind_) {
      case Kind::Text:
        return text_;
      case Kind::Integer:
        return TextCodec::CFormat("%lld", integer_);
      case Kind::Real:
        return TextCodec::CFormat("%g", real_);
    }
  }
  // The conversion comes from the program's own format, never from a file.
  const std::string head = conversion.Left(conversion.length() - 1).ToStdString();
  const char c = static_cast<char>(letter.GetValue());
  if (IsOneOf(letter, kRealConversions)) {
    const double value = kind_ == Kind::Real ? real_ : static_cast<double>(integer_);
    const std::string spec = head + c;
    return TextCodec::CFormat(spec.c_str(), value);
  }
  // A real loses its fraction here: 2.9 under "%d" gives 2.
  const long long value = kind_ == Kind::Integer ? integer_ : static_cast<long long>(real_);
  if (c == 'c') return wxString(wxUniChar(static_cast<unsigned>(value & 0xFF)));
  // The value is passed as a long long, so the conversion must carry "ll": "%04d" becomes "%04lld"
  // and writes 7 as 0007.
  const std::string spec = head + "ll" + c;
  if (c == 'd' || c == 'i') return TextCodec::CFormat(spec.c_str(), value);
  // Cutting to 32 bits first keeps -1 from an int at ffffffff under "%x"; a long long of -1 gives
  // sixteen f's.
  const unsigned long long bits = narrow_ && kind_ == Kind::Integer
                                      ? static_cast<unsigned long long>(static_cast<unsigned>(value))
                                      : static_cast<unsigned long long>(value);
  return TextCodec::CFormat(spec.c_str(), bits);
}

wxString TranslatedFormat(const char* format, std::initializer_list<FormatArg> args) {
  // The values are written from the untranslated format before the catalog is asked, so a
  // translation can place them but not change their types or precision.
  const std::vector<wxString> conversions = Conversions(wxString::FromUTF8(format));
  std::vector<wxString> values;
  auto arg = args.begin();
  // The shorter of the two lists ends the loop: surplus arguments are ignored, and conversions
  // without an argument get no value.
  for (size_t i = 0; i < conversions.size() && arg != args.end(); ++i, ++arg) {
    values.push_back(arg->Written(conversions[i]));
  }

  const wxString text = wxGetTranslation(format);
  wxString out;
  size_t next = 0;
  for (size_t i = 0; i < text.length(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.length() && text[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    const size_t length = ConversionLength(text, i);
    // Only the '%' is copied here; the following passes copy the rest as ordinary characters, so
    // the conversion stays readable in the text.
    if (length == 0 || next >= values.size()) {
      out += text[i];
      continue;
    }
    out += values[next++];
    i += length - 1;
  }
  return out;
}
