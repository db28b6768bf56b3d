// Numbers typed into dialog fields and grid cells, read in the C locale by their leading number:
// leading blanks skipped, one sign, digits (for a real number also a decimal point and an
// exponent), reading stops at the first character that cannot continue the number; a text
// without a leading number reads 0. "0x10", "inf" and "nan" read 0, and ',' ends a number.
#pragma once

#include <wx/string.h>

#include <string_view>

// The leading integer; values beyond the int range are clamped to it.
int ReadLeadingInt(std::string_view text);
int ReadLeadingInt(const wxString& text);
inline int ReadLeadingInt(const char* text) { return ReadLeadingInt(std::string_view(text)); }

// The leading real number; one beyond the double range reads 0, like "inf".
double ReadLeadingDouble(std::string_view text);
double ReadLeadingDouble(const wxString& text);
inline double ReadLeadingDouble(const char* text) { return ReadLeadingDouble(std::string_view(text)); }

// True when the whole text (blanks around it allowed) is one number by the rules above: an
// integer within the long long range, or a finite real number. The value is written only then.
bool ReadWholeInt(std::string_view text, long long* value);
bool ReadWholeDouble(std::string_view text, double* value);

// A number as the operator typed it into a field: the whole text (blanks around it allowed) is
// one number by the rules above, except that ',' is read as the decimal point ("2,5" is 2.5).
// The value is written only then.
bool ReadTypedInt(const wxString& text, long long* value);
bool ReadTypedDouble(const wxString& text, double* value);

// The characters a real-number field lets the operator type; ',' is a decimal separator.
inline constexpr const char* kNumberFieldCharacters = "0123456789.,eE+-";
