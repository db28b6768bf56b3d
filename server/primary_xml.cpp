// Reader of a measurement board's configuration XML (Mini-XML): the KestraneConfiguration section
// into a calibration set. Numbers are read in the C locale whatever the process locale.
#include "server/primary_xml.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Flushes after every message, so that a line reaches a redirected standard output at once instead
// of sitting in the buffer.
void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

// Handles ASCII letters only, without the C library's locale; any other byte comes back unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_nocase(const char* a, const char* b)
{
    // Runs while both texts have characters left; the comparison after the loop then demands that
    // both ended together. "gain" against "gains" leaves a terminator against 's' and is no match.
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b))
            return false;
    return *a == *b;
}

bool starts_nocase(const char* text, const char* prefix)
{
    // The prefix leads the walk: "Channel12" matches "channel", while "chan" fails when its
    // terminator is met first.
    for (; *prefix; ++text, ++prefix)
        if (*text == '\0' || lower(*text) != lower(*prefix))
            return false;
    return true;
}

// Integer with automatic base (0x.. hexadecimal, 0.. octal, else decimal); a text that is not a
// number gives 0, a value beyond the int range the nearest int.
long long parse_integer(const char* text)
{
    // strtoll stops at the first character that does not fit the base and saturates on overflow:
    // "12abc" gives 12, "010" gives 8. The result stays a long long, so callers can check the
    // range before they narrow it.
    return std::strtoll(text, nullptr, 0);
}

// Narrowing without the clamp could wrap: 4294967296 would become index 0 and pass the range
// checks. Clamped to INT_MAX it is refused by them.
int clamp_int(long long v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// Decimal floating-point text in the C locale; leading blanks and a '+' are allowed, the number
// ends where the text stops being one, and a text that is not a number gives 0.
double parse_real(const char* text)
{
    // std::from_chars skips no white space and accepts no leading '+', so both are consumed here
    // first.
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' ||
           *text == '\v')
        ++text;
    // For "+-5" the plus is left in place, which makes from_chars refuse the text and the result
    // 0.
    if (*text == '+' && text[1] != '-')
        ++text;
    double v = 0.0;
    const char* end = text + std::strlen(text);
    auto r = std::from_chars(text, end, v, std::chars_format::general);
    // from_chars leaves v unchanged when the value is out of range, so sign and magnitude have to
    // be derived from the text itself.
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: the nearest representable magnitude, as strtod would give.
        bool negative = *text == '-';
        const char* e = text;
        while (*e && *e != 'e' && *e != 'E')
            ++e;
        // The sign of the exponent tells the two cases apart: "1e-400" gives 0.0, "1e400" gives
        // HUGE_VAL and "-1e400" gives -HUGE_VAL.
        bool tiny = *e && (e[1] == '-');
        v = tiny ? 0.0 : HUGE_VAL;
        return negative ? -v : v;
    }
    if (r.ec != std::errc())
        return 0.0;
    return v;
}

// Copies at most size - 1 characters, terminated.
void copy_text(char* dest, std::size_t size, const char* text)
{
    // size must be at least 1, because size - 1 would wrap for 0. A 40-character name going into a
    // 32-byte field keeps its first 31 characters.
    std::size_t n = std::strlen(text);
    if (n >= size)
        n = size - 1;
    std::memcpy(dest, text, n);
    dest[n] = '\0';
}

// Goes by the start of the name, so "range", "Range1" and "RANGES" are all the range kind. None of
// the four prefixes begins another, so the order of the tests does not matter.
XmlKind classify(const char* name)
{
    if (starts_nocase(name, "common"))
        return XML_KIND_COMMON;
    if (starts_nocase(name, "range"))
        return XML_KIND_RANGE;
    if (starts_nocase(name, "gain"))
        return XML_KIND_GAIN;
    if (starts_nocase(name, "channel"))
        return XML_KIND_CHANNEL;
    return XML_KIND_NONE;
}

// The index of a child: its first attribute when that one is named "number", else 0.
int element_index(mxml_node_t* element)
{
    // Only attribute 0 counts: "number" in second place, or written with other capitals, leaves
    // the index at 0. The value is not checked against the tables here; the range, gain and
    // channel functions do that.
    if (mxmlElementGetAttrCount(element) < 1)
        return 0;
    const char* name = nullptr;
    const char* value = mxmlElementGetAttrByIndex(element, 0, &name);
    if (!value || !name || std::strcmp(name, "number") != 0)
        return 0;
    return clamp_int(parse_integer(value));
}

// The configuration section: the first element of that name anywhere, the root included.
mxml_node_t* find_section(mxml_node_t* tree)
{
    static const char kSection[] = "KestraneConfiguration";
    // mxmlFindElement starts below the node it is given, so a root that is itself the section has
    // to be tested separately.
    if (mxmlGetType(tree) == MXML_ELEMENT) {
        const char* name = mxmlGetElement(tree);
        if (name && std::strcmp(name, kSection) == 0)
            return tree;
    }
    return mxmlFindElement(tree, tree, kSection, nullptr, nullptr, MXML_DESCEND);
}

} // namespace

void primary_xml_defaults(CalibrationSet* set)
{
    // Leaves serial and date as empty strings and both channel counts at 0; the loops below then
    // replace the zeros that would not do as a calibration.
    std::memset(set, 0, sizeof *set);
    for (CalibrationRange& r : set->range) {
        copy_text(r.name, sizeof r.name, "n/a");
        r.pp = 5.0;
        // The constant is rounded to float before it is widened, so the stored double differs from
        // a plain 5.96e-7 in its later digits.
        r.scaling = static_cast<double>(5.96e-7f);
    }
    for (CalibrationGain& g : set->gain) {
        copy_text(g.name, sizeof g.name, "n/a");
        g.gain = 1.0;
    }
    for (auto& channel : set->channel)
        for (auto& range : channel)
            for (ChannelCalibration& c : range) {
                c.offset = 0;
                c.scale = 1.0;
            }
}

// A key that is not known here changes nothing and still returns true, so additional entries do
// not fail the parse. Key names match in any mix of capitals.
bool primary_xml_common(const char* key, const char* value, CalibrationSet* set)
{
    if (equals_nocase(key, "serial")) {
        copy_text(set->serial, sizeof set->serial, value);
    } else if (equals_nocase(key, "date")) {
        copy_text(set->date, sizeof set->date, value);
    } else if (equals_nocase(key, "physicalChannels")) {
        long long n = parse_integer(value);
        // The check is made on the long long, before the narrowing: 4294967297 is refused here
        // instead of becoming 1. Both 0 and XML_CHANNELS itself are accepted.
        if (n < 0 || n > XML_CHANNELS) {
            say("xml: Common: invalid number of physical channels\n");
            return false;
        }
        set->physical_channels = static_cast<int>(n);
    } else if (equals_nocase(key, "logicalChannels")) {
        long long n = parse_integer(value);
        if (n < 0 || n > XML_CHANNELS) {
            say("xml: Common: invalid number of logical channels\n");
            return false;
        }
        set->logical_channels = static_cast<int>(n);
    }
    return true;
}

bool primary_xml_range(int index, const char* key, const char* value, CalibrationSet* set)
{
    if (index < 0 || index >= XML_RANGES) {
        say("xml: Invalid range index %d\n", index);
        return false;
    }
    CalibrationRange& r = set->range[index];
    // pp is kept as written, scaling is divided by a million: a written "0.5" is stored as 5e-7.
    if (equals_nocase(key, "name"))
        copy_text(r.name, sizeof r.name, value);
    else if (equals_nocase(key, "pp_mV"))
        r.pp = parse_real(value);
    else if (equals_nocase(key, "scaling"))
        r.scaling = parse_real(value) / 1000000.0;
    return true;
}

bool primary_xml_gain(int index, const char* key, const char* value, CalibrationSet* set)
{
    if (index < 0 || index >= XML_GAINS) {
        say("xml: Invalid gain index %d\n", index);
        return false;
    }
    // The index was checked above, so the reference stays inside the table; an unknown key leaves
    // the entry as it is.
    CalibrationGain& g = set->gain[index];
    if (equals_nocase(key, "name"))
        copy_text(g.name, sizeof g.name, value);
    else if (equals_nocase(key, "gain"))
        g.gain = parse_real(value);
    return true;
}

bool primary_xml_channel(int index, mxml_node_t* pref, const char* key, const char* value,
                         CalibrationSet* set)
{
    // Range and gain come from the pref itself, not from the enclosing element, so one channel
    // element can fill all its 3 x 5 combinations. They are demanded before the key is looked at,
    // for unknown keys too.
    const char* range_text = mxmlElementGetAttr(pref, "range");
    const char* gain_text = mxmlElementGetAttr(pref, "gain");
    if (!range_text || !gain_text) {
        say("xml: Missing range or gain parameter for channel\n");
        return false;
    }
    if (index < 0 || index >= XML_CHANNELS) {
        say("xml: Invalid channel index %d\n", index);
        return false;
    }
    // A text that is not a number selects range 0, as parse_integer gives 0 for it; the clamp
    // keeps huge values out of the table.
    const int range = clamp_int(parse_integer(range_text));
    if (range < 0 || range >= XML_RANGES) {
        say("xml: Invalid range index %d\n", range);
        return false;
    }
    const int gain = clamp_int(parse_integer(gain_text));
    if (gain < 0 || gain >= XML_GAINS) {
        say("xml: Invalid gain index %d\n", gain);
        return false;
    }
    ChannelCalibration& c = set->channel[index][range][gain];
    if (equals_nocase(key, "offset")) {
        // A board's offset is a few thousand digits; anything beyond the A/D range is damage.
        long long offset = parse_integer(value);
        // Both limits are inclusive: 16777216 is stored, 16777217 refused. As the bounds fit 32
        // bits, the cast below loses nothing.
        if (offset < -XML_MAX_OFFSET || offset > XML_MAX_OFFSET) {
            say("xml: Invalid offset %.32s for channel %d\n", value, index);
            return false;
        }
        c.offset = static_cast<std::int32_t>(offset);
    } else if (equals_nocase(key, "scaling")) {
        // A scale of 0 would turn every sample of the channel into 0 V.
        double scale = parse_real(value);
        // isfinite refuses the infinity that parse_real returns for a text like "1e400"; the
        // second test refuses negative values and the 0 that stands for a text that is not a
        // number.
        if (!std::isfinite(scale) || !(scale > 0.0)) {
            say("xml: Invalid scaling %.32s for channel %d\n", value, index);
            return false;
        }
        c.scale = scale;
    }
    return true;
}

bool primary_xml_prefs(XmlKind kind, int index, mxml_node_t* element, CalibrationSet* set)
{
    // The first search descends into the element; the later ones continue from the pref just
    // handled without entering it.
    mxml_node_t* pref = mxmlFindElement(element, element, "pref", nullptr, nullptr, MXML_DESCEND);
    for (; pref; pref = mxmlFindElement(pref, element, "pref", nullptr, nullptr, MXML_NO_DESCEND)) {
        // Fails on the attribute count before any name is looked at: a pref with nothing but key
        // and value ends the walk.
        if (mxmlElementGetAttrCount(pref) < 3) {
            say("xml: Error parsing configuration\n");
            return false;
        }
        const char* key = mxmlElementGetAttr(pref, "key");
        const char* value = mxmlElementGetAttr(pref, "value");
        if (!key || !value) {
            say("xml: Missing parameters\n");
            return false;
        }
        bool ok = true;
        switch (kind) {
        case XML_KIND_COMMON:
            ok = primary_xml_common(key, value, set);
            break;
        case XML_KIND_RANGE:
            ok = primary_xml_range(index, key, value, set);
            break;
        case XML_KIND_GAIN:
            ok = primary_xml_gain(index, key, value, set);
            break;
        case XML_KIND_CHANNEL:
            ok = primary_xml_channel(index, pref, key, value, set);
            break;
        case XML_KIND_NONE:
            break;
        }
        // The first refused value stops the walk; what earlier prefs stored stays in the set.
        if (!ok)
            return false;
    }
    return true;
}

bool primary_xml_element(mxml_node_t* element, CalibrationSet* set)
{
    const char* name = mxmlGetElement(element);
    XmlKind kind = name ? classify(name) : XML_KIND_NONE;
    // Children of an unknown kind are skipped with success, and their prefs are not looked at.
    if (kind == XML_KIND_NONE)
        return true;
    return primary_xml_prefs(kind, element_index(element), element, set);
}

bool primary_xml_parse(const char* text, CalibrationSet* set)
{
    if (!set) {
        say("xml: No storage buffer provided\n");
        return false;
    }
    // The defaults come first, so that whatever fails, no channel is left with a scale of 0.
    primary_xml_defaults(set);
    // A null text takes the same way out as a text Mini-XML cannot parse.
    mxml_node_t* tree = text ? mxmlLoadString(nullptr, text, MXML_NO_CALLBACK) : nullptr;
    if (!tree) {
        say("xml: Can't parse xml tree\n");
        return false;
    }
    // Without the section there is no calibration: the parse fails.
    mxml_node_t* section = find_section(tree);
    if (!section) {
        say("xml: Can't find configuration section\n");
        // The section is a node of the tree, so each way out from here deletes the tree once and
        // nothing else.
        mxmlDelete(tree);
        return false;
    }
    bool ok = true;
    for (mxml_node_t* child = mxmlGetFirstChild(section); child && ok;
         child = mxmlGetNextSibling(child)) {
        // The text between the elements, such as line breaks and indentation, also appears as
        // child nodes and is passed over.
        if (mxmlGetType(child) == MXML_ELEMENT)
            ok = primary_xml_element(child, set);
    }
    // The set holds copies of the texts and converted numbers, no pointers into the tree, so it
    // remains valid afterwards.
    mxmlDelete(tree);
    return ok;
}

bool primary_xml_parse(const char* text, std::size_t length, CalibrationSet* set)
{
    if (!set) {
        say("xml: No storage buffer provided\n");
        return false;
    }
    // A zero byte inside would end the text early at c_str() below, and only the part before it
    // would be parsed.
    if (!text || std::memchr(text, '\0', length)) {
        say("xml: Can't parse xml tree\n");
        return false;
    }
    std::string copy(text, length);
    return primary_xml_parse(copy.c_str(), set);
}
