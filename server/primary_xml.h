// Reader of a measurement board's configuration XML: the KestraneConfiguration section with the
// board's identity, input ranges and gains, and an offset and scale per channel, range and gain.
#pragma once

#include <cstddef>
#include <cstdint>

#include <mxml.h>

constexpr int XML_CHANNELS = 12;
constexpr int XML_RANGES = 3;
constexpr int XML_GAINS = 5;

struct CalibrationRange {
    char name[32];
    double pp;      // peak-to-peak value as written (mV)
    double scaling; // the written value divided by 1000000
};

struct CalibrationGain {
    char name[32];
    double gain; // gain factor
};

struct ChannelCalibration {
    std::int32_t offset; // A/D digits
    double scale;
};

// What the reader makes of one configuration text.
struct CalibrationSet {
    char serial[64]; // at most 63 characters, terminated
    char date[64];
    int physical_channels; // 0..12
    int logical_channels;  // 0..12
    CalibrationRange range[XML_RANGES];
    CalibrationGain gain[XML_GAINS];
    ChannelCalibration channel[XML_CHANNELS][XML_RANGES][XML_GAINS];
};

// Largest offset magnitude accepted from a configuration (A/D digits).
constexpr std::int32_t XML_MAX_OFFSET = 1 << 24;

// The kinds of children of the configuration section.
enum XmlKind { XML_KIND_NONE, XML_KIND_COMMON, XML_KIND_RANGE, XML_KIND_GAIN, XML_KIND_CHANNEL };

// Everything zero, then every range "n/a" with 5.0 peak-to-peak and scaling 5.96e-7, every gain
// "n/a" with factor 1.0, every channel offset 0 and scale 1.0.
void primary_xml_defaults(CalibrationSet* set);

// Parses a terminated configuration text into the set; true on success. The set gets the
// defaults first; on a failure (no configuration section included) it keeps them and the values
// stored before the failure, never a scale of 0. Messages go to standard output.
bool primary_xml_parse(const char* text, CalibrationSet* set);

// The same for a text held by its length (not necessarily terminated): it is copied and
// terminated first; a text with a zero byte inside fails.
bool primary_xml_parse(const char* text, std::size_t length, CalibrationSet* set);

// One child element of the section: classifies it and reads its pref elements.
bool primary_xml_element(mxml_node_t* element, CalibrationSet* set);

// Walks the pref elements of one child of the given kind and index.
bool primary_xml_prefs(XmlKind kind, int index, mxml_node_t* element, CalibrationSet* set);

// Store one key of a pref element; false (with its message) when the value is refused.
bool primary_xml_common(const char* key, const char* value, CalibrationSet* set);
bool primary_xml_range(int index, const char* key, const char* value, CalibrationSet* set);
bool primary_xml_gain(int index, const char* key, const char* value, CalibrationSet* set);
bool primary_xml_channel(int index, mxml_node_t* pref, const char* key, const char* value,
                         CalibrationSet* set);
