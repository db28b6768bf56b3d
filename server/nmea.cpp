// NMEA 0183 parser: sentence framing and checksums, the field scanner, the five sentence
// records and their merging into the GPS record, and the coordinate conversions.
#include "server/nmea.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

namespace {

// Turns a stream of receiver bytes into one up-to-date GPS record. parser_feed appends the bytes
// to a buffer, where complete sentences are cut out, checked against their checksum, parsed by
// type and queued; it then takes them from the queue in order and merges them into the record. An
// unfinished sentence waits in the buffer for the next call, so chunks may split sentences
// anywhere. parser_create has to run first, and since there is no locking here, callers sharing a
// parser or record must provide it.
constexpr int NUMBER_TEXT_MAX = 255;
constexpr int TIME_TEXT_MAX = 255;

// The value 0 to 15, or -1 for a character that is no hex digit, which makes the checksum invalid.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The field as number text: at most 255 characters, leading blanks and a '+' skipped. Empty
// when the field is too long, which converts to 0.
std::string_view NumberText(const char* field, int length)
{
    if (length > NUMBER_TEXT_MAX)
        return {};
    std::string_view text(field, static_cast<std::size_t>(length));
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed here.
    // The result is a view into the field and lives no longer than its bytes.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return text;
}

// std::from_chars ignores the locale, so the decimal point stays a point. It stops at the first
// character that doesn't fit, making "38*7A" 38; text without a number, out of range or not finite
// gives 0.
double ToDouble(const char* field, int length)
{
    const std::string_view text = NumberText(field, length);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value,
                                        std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

// Text without a number, or one too large for 64 bits, gives 0. Trailing characters are ignored,
// which parse_gsv relies on for its last field.
long long ToInteger(const char* field, int length, int base)
{
    const std::string_view text = NumberText(field, length);
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (result.ec != std::errc())
        return 0;
    return value;
}

int ClampInt(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// How many of a GSV sentence's four entries it carries.
int GsvEntries(int in_view, int index)
{
    // With 11 satellites in view, sentence 1 carries 4 and sentence 3 carries 11 - 8 = 3. An index
    // past the last sentence gives 0 or less, and the 64-bit arithmetic keeps extreme received
    // values from overflowing.
    const long long k = static_cast<long long>(in_view) - 4LL * (static_cast<long long>(index) - 1);
    return k < 4 ? static_cast<int>(std::max<long long>(k, INT32_MIN)) : 4;
}

} // namespace

// One shared setting, created on first use. parser_create reads it, so a change affects parsers
// created afterwards and not an existing buffer.
NmeaParserConfig& nmea_parser_config()
{
    static NmeaParserConfig config{1024};
    return config;
}

void gps_info_reset(GpsInfo* info)
{
    // Zeroing bytes requires GpsInfo to stay plain data: a member such as std::string would be
    // corrupted.
    std::memset(info, 0, sizeof *info);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc)) {
        // Kept in the convention of std::tm, years since 1900 and months from 0, which parse_rmc
        // also produces.
        info->utc.year = utc.tm_year;
        info->utc.month = utc.tm_mon;
        info->utc.day = utc.tm_mday;
        info->utc.hour = utc.tm_hour;
        info->utc.minute = utc.tm_min;
        info->utc.second = utc.tm_sec;
    }
    info->signal_quality = 0;
    info->fix = 1;
}

// ---- framing ----

int sentence_find_end(const char* bytes, int length, bool* crc_valid)
{
    *crc_valid = false;
    // The checksum is the XOR of the bytes between '$' and '*'; the loop therefore starts at 1. In
    // "$A*41" followed by CR LF the sum is 0x41, the digits give 4 * 16 + 1 = 65, the same value,
    // and the result is 7, the full length. A result of 0 asks for more bytes, while a positive
    // one tells the caller how many to step over, valid or not.
    unsigned char sum = 0;
    for (int i = 1; i < length; ++i) {
        const char c = bytes[i];
        if (c == '$')
            return i; // a new sentence starts before this one ended: skip the broken start
        if (c == '*') {
            // Five bytes are needed from here: the '*', two digits, CR and LF.
            if (length - i < 5)
                return 0; // checksum or line end not here yet
            if (bytes[i + 3] != '\r' || bytes[i + 4] != '\n')
                return i + 3; // no CR LF after the checksum: the sentence is broken, skip it
            const int high = HexDigit(bytes[i + 1]);
            const int low = HexDigit(bytes[i + 2]);
            *crc_valid = high >= 0 && low >= 0 && (high * 16 + low) == sum;
            return i + 5;
        }
        sum = static_cast<unsigned char>(sum ^ static_cast<unsigned char>(c));
    }
    return 0;
}

int sentence_type(const char* bytes, int length)
{
    // Expects the bytes after the '$' and compares just the first five, so a sentence with a
    // prefix other than GP is unknown and gets dropped.
    if (length < 5)
        return NMEA_UNKNOWN;
    static const struct {
        const char* name;
        int type;
    } TYPES[] = {{"GPGGA", NMEA_GGA}, {"GPGSA", NMEA_GSA}, {"GPGSV", NMEA_GSV},
                 {"GPRMC", NMEA_RMC}, {"GPVTG", NMEA_VTG}};
    for (const auto& t : TYPES)
        if (std::memcmp(bytes, t.name, 5) == 0)
            return t.type;
    return NMEA_UNKNOWN;
}

// ---- field scanner ----

int sentence_scan(const char* bytes, int length, const char* format, void* const* targets,
                  int target_count)
{
    // A scanf-like scanner that works by delimiter: a field reaches up to the character that
    // follows its conversion in the format. Unlike scanf, it counts an empty field as taken and
    // leaves its target untouched, so callers preset their defaults. It stops at the first
    // mismatch and returns the number of fields taken. Targets must match the conversions: char
    // for C, std::string for s, int for d, unsigned for u, x and o, and double for f, e and g.
    int at = 0;
    int taken = 0;
    int target = 0;
    const char* f = format;
    while (*f) {
        if (*f != '%') {
            if (at >= length || bytes[at] != *f)
                break;
            ++at;
            ++f;
            continue;
        }
        ++f;
        int width = 0;
        bool has_width = false;
        while (*f >= '0' && *f <= '9') {
            // The cap keeps the multiplication from overflowing on a long run of digits, and such
            // a width exceeds the sentence anyway.
            width = std::min(width * 10 + (*f - '0'), 1 << 20);
            has_width = true;
            ++f;
        }
        const char conversion = *f;
        // The zero test has to come first, since strchr also finds the terminating zero of its own
        // string.
        if (!conversion || !std::strchr("CcsSfgGeEdiuxXo", conversion))
            break;
        ++f;
        // An empty field still counts when its delimiter follows, but nothing is taken once the
        // bytes are used up.
        if (at >= length || target >= target_count)
            break;
        int end;
        if (has_width) {
            if (width > length - at)
                break;
            end = at + width;
        } else {
            // Conversions that follow each other directly need widths, as in "%2d%2d%2d";
            // otherwise the '%' of the next one would be taken for the delimiter.
            const char next = *f;
            if (conversion == 'C' || conversion == 'c') {
                // At most one character is taken. If the field is longer, the delimiter check in
                // the next round fails and ends the scan.
                end = bytes[at] != next ? at + 1 : at;
            } else {
                // Without a delimiter the field runs to the end of the bytes, so the last field of
                // a shortened sentence is still taken.
                end = length;
                if (next) {
                    const void* hit = std::memchr(bytes + at, next, static_cast<std::size_t>(length - at));
                    if (hit)
                        end = static_cast<int>(static_cast<const char*>(hit) - bytes);
                }
            }
        }
        void* out = targets[target++];
        ++taken;
        const int field_length = end - at;
        // Empty fields skip the store but have already been counted and have used up their target.
        if (field_length > 0) {
            const char* field = bytes + at;
            switch (conversion) {
            case 'C':
            case 'c':
                *static_cast<char*>(out) = field[0];
                break;
            case 's':
            case 'S':
                static_cast<std::string*>(out)->assign(field, static_cast<std::size_t>(field_length));
                break;
            case 'd':
            case 'i':
                *static_cast<int*>(out) = ClampInt(ToInteger(field, field_length, 10));
                break;
            case 'u':
                *static_cast<unsigned*>(out) = static_cast<unsigned>(ToInteger(field, field_length, 10));
                break;
            case 'x':
            case 'X':
                *static_cast<unsigned*>(out) = static_cast<unsigned>(ToInteger(field, field_length, 16));
                break;
            case 'o':
                *static_cast<unsigned*>(out) = static_cast<unsigned>(ToInteger(field, field_length, 8));
                break;
            default: // f g G e E
                *static_cast<double*>(out) = ToDouble(field, field_length);
                break;
            }
        }
        at = end;
    }
    return taken;
}

bool sentence_scan_time(const char* text, int length, GpsTime* time)
{
    // Accepts six digits, or six digits with a point and one to three more. "123519" gives 12, 35
    // and 19. Other lengths are refused, including 0 for an empty field; the ranges of the values
    // are not checked.
    if (length == 6) {
        void* const targets[] = {&time->hour, &time->minute, &time->second};
        return sentence_scan(text, length, "%2d%2d%2d", targets, 3) == 3;
    }
    if (length >= 8 && length <= 10) {
        void* const targets[] = {&time->hour, &time->minute, &time->second, &time->hundredths};
        return sentence_scan(text, length, "%2d%2d%2d.%d", targets, 4) == 4;
    }
    return false;
}

namespace {

bool ScanTimeField(const std::string& text, GpsTime* time)
{
    // The limit is checked before the size is narrowed to int.
    if (text.size() > TIME_TEXT_MAX)
        return false;
    return sentence_scan_time(text.data(), static_cast<int>(text.size()), time);
}

} // namespace

// ---- sentences ----

bool parse_gga(const char* bytes, int length, NmeaGga* s)
{
    *s = NmeaGga{};
    // The time is taken as text first because its length decides the format. An empty time makes
    // the whole sentence fail, whatever its other fields hold.
    std::string time;
    void* const targets[] = {&time, &s->latitude, &s->ns, &s->longitude, &s->ew, &s->quality,
                             &s->satellites_in_use, &s->hdop, &s->altitude, &s->altitude_unit,
                             &s->geoid_separation, &s->geoid_unit, &s->differential_age,
                             &s->differential_station};
    const int n = sentence_scan(bytes, length, "$GPGGA,%s,%f,%C,%f,%C,%d,%d,%f,%f,%C,%f,%C,%f,%d*",
                                targets, 14);
    // All 14 fields must be present, though those after the time may be empty and then keep their
    // reset value.
    return n == 14 && ScanTimeField(time, &s->utc);
}

bool parse_gsa(const char* bytes, int length, NmeaGsa* s)
{
    *s = NmeaGsa{};
    // Twelve satellite slots sit between the fix type and the three precision values. Unused slots
    // arrive empty and stay 0, which merge_gsa skips.
    void* const targets[] = {&s->mode, &s->fix_type, &s->prn[0], &s->prn[1], &s->prn[2],
                             &s->prn[3], &s->prn[4], &s->prn[5], &s->prn[6], &s->prn[7],
                             &s->prn[8], &s->prn[9], &s->prn[10], &s->prn[11], &s->pdop,
                             &s->hdop, &s->vdop};
    return sentence_scan(bytes, length,
                         "$GPGSA,%C,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%f,%f,%f*", targets,
                         17) == 17;
}

bool parse_gsv(const char* bytes, int length, NmeaGsv* s)
{
    *s = NmeaGsv{};
    // The first three targets are the sentence numbers, followed by four values per satellite:
    // satellite 0 uses targets 3 to 6, satellite 1 uses 7 to 10.
    void* targets[19] = {&s->count, &s->index, &s->in_view};
    for (int i = 0; i < 4; ++i) {
        targets[3 + 4 * i] = &s->satellites[i].id;
        targets[4 + 4 * i] = &s->satellites[i].elevation;
        targets[5 + 4 * i] = &s->satellites[i].azimuth;
        targets[6 + 4 * i] = &s->satellites[i].snr;
    }
    const int n = sentence_scan(
        bytes, length, "$GPGSV,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d*", targets, 19);
    // The last sentence of a group may carry fewer than four satellites. With 9 in view, sentence
    // 3 has one entry, so 3 + 4 = 7 fields are enough. Its last value has no comma after it and is
    // scanned together with the checksum, which the number conversion ignores.
    const long long needed = 3 + 4LL * GsvEntries(s->in_view, s->index);
    return n >= needed && n <= 19;
}

bool parse_rmc(const char* bytes, int length, NmeaRmc* s)
{
    *s = NmeaRmc{};
    std::string time;
    // Day, month and year go straight into the time structure; the time of day joins them once the
    // scan has succeeded.
    void* const targets[] = {&time, &s->status, &s->latitude, &s->ns, &s->longitude, &s->ew,
                             &s->speed_knots, &s->direction, &s->utc.day, &s->utc.month,
                             &s->utc.year, &s->magnetic_variation, &s->variation_ew, &s->mode};
    const int n = sentence_scan(bytes, length, "$GPRMC,%s,%C,%f,%C,%f,%C,%f,%f,%2d%2d%2d,%f,%C,%C*",
                                targets, 14);
    // The closing mode letter is optional, hence 13 or 14 fields.
    if ((n != 13 && n != 14) || !ScanTimeField(time, &s->utc))
        return false;
    // Two-digit years become years since 1900, split at 90: 94 stays 94 for 1994, and 24 becomes
    // 124 for 2024. Months are moved to start from 0, so June is 5.
    if (s->utc.year < 90)
        s->utc.year += 100;
    s->utc.month -= 1;
    return true;
}

bool parse_vtg(const char* bytes, int length, NmeaVtg* s)
{
    *s = NmeaVtg{};
    void* const targets[] = {&s->true_track, &s->t, &s->magnetic_track, &s->m,
                             &s->speed_knots, &s->n, &s->speed_kmh, &s->k};
    const int n = sentence_scan(bytes, length, "$GPVTG,%f,%C,%f,%C,%f,%C,%f,%C*", targets, 8);
    // The four unit letters must be as expected, so a sentence whose values are arranged
    // differently isn't merged under the wrong units.
    return n == 8 && s->t == 'T' && s->m == 'M' && s->n == 'N' && s->k == 'K';
}

// ---- merging ----

namespace {

// A sentence's unsigned coordinates with their hemisphere letters: south and west negative.
void merge_position(double latitude, char ns, double longitude, char ew, GpsInfo* info)
{
    // The numbers stay in the received form of degrees times 100 plus minutes; dm_to_degrees
    // converts them when they are read out.
    info->latitude = ns == 'N' ? latitude : -latitude;
    info->longitude = ew == 'E' ? longitude : -longitude;
}

} // namespace

void merge_gga(const NmeaGga& s, GpsInfo* info)
{
    // Just the time of day is copied because this sentence carries no date; copying the whole
    // structure would wipe the date set by merge_rmc or the reset.
    info->utc.hour = s.utc.hour;
    info->utc.minute = s.utc.minute;
    info->utc.second = s.utc.second;
    info->utc.hundredths = s.utc.hundredths;
    info->signal_quality = s.quality;
    info->hdop = s.hdop;
    merge_position(s.latitude, s.ns, s.longitude, s.ew, info);
    info->altitude = s.altitude;
    info->mask |= NMEA_GGA;
}

void merge_gsa(const NmeaGsa& s, GpsInfo* info)
{
    info->fix = s.fix_type;
    info->pdop = s.pdop;
    info->hdop = s.hdop;
    info->vdop = s.vdop;
    // The count in view comes unchecked from the receiver, so it is limited to the array before it
    // serves as a loop bound.
    const int listed = std::clamp(info->satellites_in_view, 0, GPS_INFO_SATELLITES);
    int in_use = 0;
    for (int prn : s.prn) {
        if (prn == 0)
            continue;
        // A satellite counts as in use only if an earlier GSV sentence listed it, so the number
        // depends on those having been merged first.
        for (int i = 0; i < listed; ++i) {
            if (info->satellites[i].id == prn) {
                info->satellites[i].in_use = 1;
                ++in_use;
            }
        }
    }
    info->satellites_in_use = in_use;
    info->mask |= NMEA_GSA;
}

void merge_gsv(const NmeaGsv& s, GpsInfo* info)
{
    // Refuses a sentence numbered beyond its group or beyond the room in the satellite array,
    // before anything in the record has changed.
    if (s.index > s.count || static_cast<long long>(s.index) * 4 > GPS_INFO_SATELLITES)
        return;
    // An index of 0 or less is treated as the first sentence, which keeps the array position below
    // from going negative.
    const int index = std::max(s.index, 1);
    info->satellites_in_view = s.in_view;
    const int first = 4 * (index - 1);
    const int k = GsvEntries(s.in_view, index);
    // With 11 in view, sentence 3 fills entries 8 to 10. The second condition keeps writes inside
    // the array, while a k of 0 or less writes nothing.
    for (int j = 0; j < k && first + j < GPS_INFO_SATELLITES; ++j) {
        GpsSatellite& entry = info->satellites[first + j];
        entry.id = s.satellites[j].id;
        entry.elevation = s.satellites[j].elevation;
        entry.azimuth = s.satellites[j].azimuth;
        entry.snr = s.satellites[j].snr;
    }
    info->mask |= NMEA_GSV;
}

void merge_rmc(const NmeaRmc& s, GpsInfo* info)
{
    // A valid status only lifts the values that say "no fix", so a 3D fix from merge_gsa is kept;
    // status V resets both. Any other status leaves them as they are.
    if (s.status == 'A') {
        if (info->signal_quality == 0)
            info->signal_quality = 2;
        if (info->fix == 1)
            info->fix = 2;
    } else if (s.status == 'V') {
        info->signal_quality = 0;
        info->fix = 1;
    }
    // Replaces date and time together, as this sentence carries both.
    info->utc = s.utc;
    merge_position(s.latitude, s.ns, s.longitude, s.ew, info);
    // Knots to km/h, the unit merge_vtg stores as well: 10 knots become 18.52.
    info->speed = s.speed_knots * 1.852;
    info->direction = s.direction;
    info->mask |= NMEA_RMC;
}

void merge_vtg(const NmeaVtg& s, GpsInfo* info)
{
    info->direction = s.true_track;
    info->declination = s.magnetic_track;
    info->speed = s.speed_kmh;
    info->mask |= NMEA_VTG;
}

// ---- parser ----

int parser_create(NmeaParser* parser)
{
    // Starts afresh also for a parser used before: queued sentences and unfinished bytes are
    // dropped. The size stays 0 until the buffer exists, and parser_push takes 0 as a sign to do
    // nothing.
    parser->queue.clear();
    parser->used = 0;
    parser->size = 0;
    // At least 256 bytes, whatever the setting says.
    const int size = std::max(nmea_parser_config().buffer_size, 256);
    parser->buffer.reset(new (std::nothrow) char[static_cast<std::size_t>(size)]);
    if (!parser->buffer)
        return 0;
    parser->size = size;
    return 1;
}

// Returns false only when the queue can't grow for lack of memory. A sentence with a bad checksum
// or fields that don't parse is stepped over without an error.
bool parser_push_chunk(NmeaParser* parser, const char* bytes, int count)
{
    if (!parser->buffer || count <= 0 || count > parser->size)
        return true;
    // After this the copy fits: either there is room behind the kept bytes, or it starts at 0 and
    // count is no larger than the buffer. With 1024 bytes, 900 kept and 256 new make 1156, so the
    // 900 are dropped.
    if (parser->used + count >= parser->size)
        parser->used = 0; // a stalled or endless sentence: the unfinished bytes are lost
    char* buffer = parser->buffer.get();
    std::memcpy(buffer + parser->used, bytes, static_cast<std::size_t>(count));
    parser->used += count;

    bool ok = true;
    int at = 0;
    while (at < parser->used) {
        bool crc_valid = false;
        const int n = sentence_find_end(buffer + at, parser->used - at, &crc_valid);
        // Nonzero results are at least 1, so the loop moves forward on each round; 0 leaves the
        // rest for the next chunk.
        if (n == 0)
            break;
        if (crc_valid) {
            const char* s = buffer + at;
            NmeaSentence sentence;
            sentence.type = sentence_type(s + 1, n - 1);
            bool parsed = false;
            switch (sentence.type) {
            case NMEA_GGA: parsed = parse_gga(s, n, &sentence.gga); break;
            case NMEA_GSA: parsed = parse_gsa(s, n, &sentence.gsa); break;
            case NMEA_GSV: parsed = parse_gsv(s, n, &sentence.gsv); break;
            case NMEA_RMC: parsed = parse_rmc(s, n, &sentence.rmc); break;
            case NMEA_VTG: parsed = parse_vtg(s, n, &sentence.vtg); break;
            default: break;
            }
            if (parsed) {
                try {
                    parser->queue.push_back(sentence);
                } catch (const std::bad_alloc&) {
                    ok = false; // this sentence stays in the buffer for the next push
                    // Leaves the loop before the position moves on, which is what keeps the
                    // sentence in the buffer.
                    break;
                }
            }
        }
        at += n;
    }
    // Moves the unread rest to the front, where the next call expects the start of a sentence. The
    // two ranges may overlap, so memcpy would not do.
    std::memmove(buffer, buffer + at, static_cast<std::size_t>(parser->used - at));
    parser->used -= at;
    return ok;
}

void parser_push(NmeaParser* parser, const char* bytes, int count)
{
    if (parser->size <= 0)
        return;
    while (count > 0) {
        // Input longer than the buffer goes in pieces, because parser_push_chunk ignores a larger
        // count.
        const int piece = std::min(count, parser->size);
        if (!parser_push_chunk(parser, bytes, piece))
            return;
        bytes += piece;
        count -= piece;
    }
}

int parser_take(NmeaParser* parser, NmeaSentence* out)
{
    // An unknown type can stand for an empty queue because sentences of unknown type are never
    // queued.
    if (parser->queue.empty())
        return NMEA_UNKNOWN;
    *out = parser->queue.front();
    parser->queue.pop_front();
    return out->type;
}

int parser_feed(NmeaParser* parser, const char* bytes, int count, GpsInfo* info)
{
    parser_push(parser, bytes, count);
    int taken = 0;
    NmeaSentence s;
    // Sentences are merged in the order received, so a later one overwrites the fields it shares
    // with an earlier one. The result counts the sentences taken from the queue.
    while (parser_take(parser, &s) != NMEA_UNKNOWN) {
        switch (s.type) {
        case NMEA_GGA: merge_gga(s.gga, info); break;
        case NMEA_GSA: merge_gsa(s.gsa, info); break;
        case NMEA_GSV: merge_gsv(s.gsv, info); break;
        case NMEA_RMC: merge_rmc(s.rmc, info); break;
        case NMEA_VTG: merge_vtg(s.vtg, info); break;
        default: break;
        }
        ++taken;
    }
    return taken;
}

// ---- coordinates ----

double dm_to_degrees(double value)
{
    // 4807.038 means 48 degrees and 7.038 minutes: the division is cut to 48, then 7.038 / 60 adds
    // 0.1173, giving 48.1173. Cutting toward zero keeps negative values right: -1131 gives -11 and
    // -31 / 60, about -11.5167, where rounding down would start from -12.
    const double degrees = std::trunc(value / 100.0);
    return degrees + (value - 100.0 * degrees) / 60.0;
}

double degrees_to_radians(double degrees) { return degrees * 0.017453292519943295; }

double radians_to_degrees(double radians) { return radians / 0.017453292519943295; }

// Gives radians, unlike gps_get_position, which gives degrees. Either pointer may be null.
void info_to_position(const GpsInfo& info, double* latitude, double* longitude)
{
    if (latitude)
        *latitude = degrees_to_radians(dm_to_degrees(info.latitude));
    if (longitude)
        *longitude = degrees_to_radians(dm_to_degrees(info.longitude));
}
