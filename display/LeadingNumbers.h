// Numbers typed by the operator into the dialogs' fields and grid cells: a text counts by its
// leading number, read in the C locale whatever the user's locale.
#pragma once

#include <wx/string.h>

// Leading blanks are skipped and one sign is accepted; reading stops at the first character
// that cannot continue the number, and a text without a leading number reads as 0. So " 12abc"
// reads 12, "0x10" 0 (the 'x' ends it), "2,5" 2 and "inf" or "nan" 0. A number beyond the int
// range reads as the nearest int.
int ReadLeadingInt(const wxString& text);

// As ReadLeadingInt, with a decimal point and an exponent ("e" or "E", a sign, digits) that may
// continue the number: "-.5" reads -0.5, "1.5e3x" 1500, "1e" 1. A number beyond the double
// range reads as the largest finite double of its sign; one too small for it reads as 0.
double ReadLeadingDouble(const wxString& text);
