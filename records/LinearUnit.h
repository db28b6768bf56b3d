// The length unit of the survey's coordinates; its names are the SEG-2 unit names.
#pragma once

#include <wx/string.h>

enum {
  UNIT_NONE = 0,
  UNIT_METERS = 1,
  UNIT_CENTIMETERS = 2,
  UNIT_FEET = 3,
  UNIT_INCHES = 4,
};

class LinearUnit {
 public:
  explicit LinearUnit(int code = UNIT_NONE) : code(code) {}
  LinearUnit(const LinearUnit&) = default;
  LinearUnit& operator=(const LinearUnit&) = default;
  virtual ~LinearUnit() = default;

  // "METERS", "CENTIMETERS", "FEET", "INCHES"; any other code "<No unit defined>". Untranslated.
  static wxString GetName(int code);
  // "m", "cm", "ft", "in"; any other code "<No unit defined>".
  static wxString GetAbbreviation(int code);

  int code;
};
