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

// The characters a number field of the geometry dialogs lets the operator type. No ',': numbers
// are read in the C locale, where "2,5" would be stored as 2.
inline constexpr const char* kNumberFieldCharacters = "0123456789.eE+-";
