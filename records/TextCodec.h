// The one text module at every file boundary: Windows-1252 bytes <-> wxString, numbers written
// and parsed in the C locale whatever the user's locale, and English month names.
#pragma once

#include <wx/string.h>
#include <wx/strconv.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace TextCodec {

// The Windows-1252 converter, for wxFileConfig, text streams and every 8-bit file text. Every
// byte decodes to one character (the five bytes Windows-1252 leaves undefined map to the control
// characters of the same value), so no byte >= 0x80 ever gives an empty string and any byte
// sequence survives a decode/encode round trip. A character outside the set encodes as '?'.
const wxMBConv& Windows1252();

// Bytes of a file -> text, and back.
wxString Decode(std::string_view bytes);
wxString Decode(const char* bytes, std::size_t length);
std::string Encode(const wxString& text);
// The characters of `text` that Windows-1252 has no byte for, each once, in the order met;
// empty when the whole text can be stored.
wxString Unencodable(const wxString& text);

// printf-style formatting in the C locale ("%f" always with a decimal point), as bytes or as text.
// The format is always the program's own; outside text goes in through "%s".
std::string CFormatBytes(const char* format, ...) __attribute__((format(printf, 1, 2)));
wxString CFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// scanf-style parsing in the C locale; returns the number of fields converted (as sscanf).
// Used for the composite settings values ("X=%lf Y=%lf Z=%lf", "%d,%d,%d", "%d %d %d %d").
int CScan(const wxString& text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

// Whole-text number parsers in the C locale. Leading and trailing blanks are allowed; anything
// else, an empty text or a value outside the type's range fails. The out-parameter is written
// only on success.
bool ParseInt(const wxString& text, int* value);
bool ParseLong(const wxString& text, long long* value);
bool ParseDouble(const wxString& text, double* value);

// The form in which settings files keep floating-point numbers: the shortest C-locale text that
// ParseDouble reads back as the same value (28.8123456, 0.30000000000000004, 1e-07), a whole
// number with all its digits and no decimal point (290, 999999999).
wxString FormatDouble(double value);
// The "%g" text with the fewest significant digits that ParseDouble reads back as the same value:
// the record files' numbers (0.0001, 2e-05, 0.002, 19.19996, -0.0122).
wxString FormatExactG(double value);

// English month names, month 0 = January. Out-of-range months give an empty text.
const char* MonthAbbreviation(int month);  // "Jan" .. "Dec"
const char* MonthName(int month);          // "January" .. "December"
// Month of an English name or three-letter abbreviation, any case; -1 when it is neither.
int ParseMonth(const wxString& text);

}  // namespace TextCodec
