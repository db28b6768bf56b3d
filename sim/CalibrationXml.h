// The configuration text a simulated board serves: its identity and calibration in the
// KestraneConfiguration section, with offsets that cancel the board's DC offsets, and the
// damaged variants used to exercise the server's reader.
#pragma once

#include <string>

#include "sim/Wavefield.h"

namespace boardsim {

enum class XmlVariant {
    Normal,
    NoSection,          // well-formed XML without the calibration section
    NotXml,             // not XML at all
    PhysicalChannels13, // a channel count the reader must refuse
    TwoAttributePref,   // a pref with only key and value
    Oversize,           // more than 32768 bytes
    LogicalBelowPhysical,
    ZeroScale,          // every channel scale 0
};

// Parses a variant name ("normal", "nosection", "notxml", "phys13", "pref2", "oversize",
// "logical", "scale0"); false when unknown.
bool parseXmlVariant(const std::string& name, XmlVariant& out);
const char* xmlVariantName(XmlVariant v);

// The serial text of a board ("SIM-0001" for board 0).
std::string boardSerial(int board);

std::string calibrationXml(const BoardModel& board, XmlVariant variant = XmlVariant::Normal);

}  // namespace boardsim
