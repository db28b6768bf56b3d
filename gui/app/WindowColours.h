// Window colours from the program's RGB colour values.
#pragma once

#include <wx/colour.h>

#include "records/RgbColour.h"

inline wxColour ToWx(const RgbColour& colour) {
  return wxColour(colour.red, colour.green, colour.blue);
}
