// The toolkit's classic colour names as RGB numbers. wxColour("NAME") on GTK gives the CSS values
// instead, so windows take their named colours from here.
#pragma once

#include "records/RgbColour.h"

namespace NamedColours {

inline constexpr RgbColour kBlack{0, 0, 0};
inline constexpr RgbColour kRed{255, 0, 0};
inline constexpr RgbColour kOrange{204, 50, 50};
inline constexpr RgbColour kGreen{0, 255, 0};
inline constexpr RgbColour kLightGrey{192, 192, 192};
inline constexpr RgbColour kGold{204, 127, 50};
inline constexpr RgbColour kMediumGrey{100, 100, 100};
inline constexpr RgbColour kBlue{0, 0, 255};

}  // namespace NamedColours
