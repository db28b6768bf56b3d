// The colour table of the acquisition status field.
#include "acquisition/StatusMessage.h"

namespace {

// Maps each status colour to fixed RGB values through a linear search of a small table. A colour
// added to the enum without a row here comes out black, the fallback of ColourOf.
struct Rgb {
  AcqColour colour;
  unsigned char r, g, b;
};

constexpr Rgb kColours[] = {
    {AcqColour::Black, 0, 0, 0},          {AcqColour::White, 255, 255, 255},
    {AcqColour::Red, 255, 0, 0},          {AcqColour::Green, 0, 255, 0},
    {AcqColour::Blue, 0, 0, 255},         {AcqColour::Yellow, 255, 255, 0},
    {AcqColour::YellowGreen, 153, 204, 50}, {AcqColour::Gold, 204, 127, 50},
    {AcqColour::LightGrey, 192, 192, 192},
};

}  // namespace

wxColour ColourOf(AcqColour colour) {
  for (const Rgb& c : kColours) {
    if (c.colour == colour) return wxColour(c.r, c.g, c.b);
  }
  return wxColour(0, 0, 0);
}
