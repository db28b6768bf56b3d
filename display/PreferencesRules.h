// What the preferences dialog decides without a window: how its number fields show and store the
// record and project numbers and the receiver figures, the characters each field lets the
// operator type, the built-in plot colours and which colour of SystemConfig each button edits.
#pragma once

#include <wx/string.h>

#include <array>

#include "records/RgbColour.h"
#include "records/SystemConfig.h"

namespace PreferencesRules {

// What the record and project number fields let the operator type.
inline constexpr const char* kDigitCharacters = "0123456789";

// The four plot colours in the order of their buttons: active plot background, plot background,
// plot foreground, plot marker.
inline constexpr std::array<RgbColour SystemConfig::*, 4> kColourFields = {
    &SystemConfig::ActivePlotBackgroundColour, &SystemConfig::PlotBackgroundColour,
    &SystemConfig::PlotForegroundColour, &SystemConfig::PlotMarkerColour};
// "Set Default Colours": the colours SystemConfig starts with, in the same order.
inline constexpr std::array<RgbColour, 4> kDefaultColours = {
    RgbColour(190, 230, 230), RgbColour(192, 192, 192), RgbColour(0, 0, 100),
    RgbColour(65, 230, 230)};

// A record or project number as the field shows it: at least four digits ("0007", "12345").
wxString NumberText(int number);

// The receiver impedance and sensitivity as their fields show them: to the nearest whole number.
wxString WholeNumberText(double value);

}  // namespace PreferencesRules
