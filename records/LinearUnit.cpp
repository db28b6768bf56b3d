// Names and abbreviations of the length units.
#include "records/LinearUnit.h"

namespace {

// Looks up unit texts by code, with one fallback for unknown codes.
constexpr const char* kNoUnit = "<No unit defined>";
// Both tables follow the enum from UNIT_METERS, so code 3 reads index 2, FEET or ft; a new unit
// needs an entry in each.
constexpr const char* kNames[] = {"METERS", "CENTIMETERS", "FEET", "INCHES"};
constexpr const char* kAbbreviations[] = {"m", "cm", "ft", "in"};

bool Known(int code) { return code >= UNIT_METERS && code <= UNIT_INCHES; }

}  // namespace

wxString LinearUnit::GetName(int code) {
  return wxString::FromAscii(Known(code) ? kNames[code - 1] : kNoUnit);
}

wxString LinearUnit::GetAbbreviation(int code) {
  return wxString::FromAscii(Known(code) ? kAbbreviations[code - 1] : kNoUnit);
}
