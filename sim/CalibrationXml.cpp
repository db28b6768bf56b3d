// Writes the board's configuration text; numbers in the C locale whatever the process locale.
#include "sim/CalibrationXml.h"

#include <charconv>
#include <cstdio>

namespace boardsim {

namespace {
// Builds the configuration text as one string, appended front to back: common section, ranges,
// gains, then channels. A variant either ends the text early or alters a single detail of it, so a
// reader meets one known defect at a time. Variant names are looked up in both directions through
// one table, and nothing is kept between calls.
struct VariantName {
    XmlVariant v;
    const char* name;
};
// A variant missing here could not be parsed, and xmlVariantName would report it as normal.
const VariantName kVariants[] = {
    {XmlVariant::Normal, "normal"},       {XmlVariant::NoSection, "nosection"},
    {XmlVariant::NotXml, "notxml"},       {XmlVariant::PhysicalChannels13, "phys13"},
    {XmlVariant::TwoAttributePref, "pref2"}, {XmlVariant::Oversize, "oversize"},
    {XmlVariant::LogicalBelowPhysical, "logical"}, {XmlVariant::ZeroScale, "scale0"},
};

std::string num(double v) {
    char buf[64];
    // Up to 11 significant digits, with an exponent for very small or large values: 0.00001
    // becomes 1e-05. That always fits the 64 bytes, so the error code is not read.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 11);
    return std::string(buf, r.ptr);
}
std::string num(int v) { return std::to_string(v); }

// The value goes in unescaped, so it must hold no quote, ampersand or angle bracket.
std::string pref(const std::string& key, const std::string& value, const char* type) {
    return "<pref key=\"" + key + "\" value=\"" + value + "\" type=\"" + type + "\"/>";
}
}  // namespace

bool parseXmlVariant(const std::string& name, XmlVariant& out) {
    for (const auto& v : kVariants)
        if (name == v.name) {
            out = v.v;
            return true;
        }
    return false;
}

const char* xmlVariantName(XmlVariant v) {
    for (const auto& e : kVariants)
        if (e.v == v) return e.name;
    return "normal";
}

std::string boardSerial(int board) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "SIM-%04d", board + 1);
    return buf;
}

std::string calibrationXml(const BoardModel& board, XmlVariant variant) {
    if (variant == XmlVariant::NotXml)
        return "calibration table lost: checksum error in block 3\n<<<<\n";
    std::string x = "<?xml version=\"1.0\"?>\n<board>";
    if (variant == XmlVariant::NoSection) {
        x += "<identity serial=\"" + boardSerial(board.index) + "\"/></board>\n";
        return x;
    }
    // Only the announced counts change; the channel elements below still follow board.channels. A
    // 12-channel board announces 13 physical or 11 logical channels and lists 12.
    const int physical = variant == XmlVariant::PhysicalChannels13 ? 13 : board.channels;
    const int logical = variant == XmlVariant::LogicalBelowPhysical ? board.channels - 1 : board.channels;
    x += "<KestraneConfiguration>\n <common>";
    x += pref("serial", boardSerial(board.index), "s");
    x += pref("date", "2024-01-01", "s");
    x += pref("physicalChannels", num(physical), "i");
    x += pref("logicalChannels", num(logical), "i");
    x += "</common>\n";
    for (int r = 0; r < kRangeCount; ++r) {
        x += " <range number=\"" + num(r) + "\">";
        x += pref("name", kInputRanges[r].name, "s");
        x += pref("pp_mV", num(kInputRanges[r].ppMilliVolts), "f");
        x += pref("scaling", num(voltsPerCount(r, 0) * 1e6), "f");  // microvolts per count
        x += "</range>\n";
    }
    for (int g = 0; g < kGainCount; ++g) {
        x += " <gain number=\"" + num(g) + "\">";
        if (variant == XmlVariant::TwoAttributePref && g == 2)
            x += "<pref key=\"name\" value=\"" + std::string(kInputGains[g].name) + "\"/>";
        else
            x += pref("name", kInputGains[g].name, "s");
        x += pref("gain", num(kInputGains[g].factor), "f");
        x += "</gain>\n";
    }
    for (int c = 0; c < board.channels; ++c) {
        x += " <channel number=\"" + num(c) + "\">\n";
        for (int r = 0; r < kRangeCount; ++r)
            for (int g = 0; g < kGainCount; ++g) {
                // Starts with the quote that closes the value attribute, so it must follow the
                // number directly.
                const std::string rg = "\" range=\"" + num(r) + "\" gain=\"" + num(g) + "\"/>";
                // Negated, so that adding the offset to a reading cancels the board's DC offset.
                x += "  <pref key=\"offset\" value=\"" + num(-dcOffset(board.index, c, r, g)) + rg;
                // In volts per count, while the range section above gives microvolts and keeps its
                // values under ZeroScale.
                const double scale = variant == XmlVariant::ZeroScale ? 0.0 : voltsPerCount(r, g);
                x += "<pref key=\"scaling\" value=\"" + num(scale) + rg + "\n";
            }
        x += " </channel>\n";
    }
    x += "</KestraneConfiguration></board>\n";
    if (variant == XmlVariant::Oversize) {
        x += "<!-- ";
        while (x.size() < 40000) x += "factory calibration log: all channels within tolerance. ";
        x += "-->\n";
    }
    return x;
}

}  // namespace boardsim
