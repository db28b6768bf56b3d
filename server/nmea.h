// NMEA 0183 parser: frames the GPS receiver's byte stream into sentences, scans GGA, GSA, GSV,
// RMC and VTG of the talker GP and merges them into the GPS record.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>

constexpr int GPS_INFO_SATELLITES = 12;

// Sentence types; each is also the bit of the record's sentence mask.
enum NmeaSentenceType {
    NMEA_UNKNOWN = 0,
    NMEA_GGA = 0x01,
    NMEA_GSA = 0x02,
    NMEA_GSV = 0x04,
    NMEA_RMC = 0x08,
    NMEA_VTG = 0x10,
};

struct GpsSatellite {
    int id;
    int in_use; // 0/1
    int elevation; // degrees
    int azimuth;   // degrees
    int snr;       // dB
};

struct GpsTime {
    int year;       // years since 1900
    int month;      // 0 to 11
    int day;        // 1 to 31
    int hour;
    int minute;
    int second;
    int hundredths; // the digits after the time field's point, read as an integer
};

// The GPS record.
struct GpsInfo {
    int mask; // NMEA_* bits of the sentences merged so far
    GpsTime utc;
    int signal_quality; // GGA quality indicator
    int fix;            // 1 none, 2 2D, 3 3D
    double pdop, hdop, vdop;
    double latitude;  // ddmm.mmmm, negative for south
    double longitude; // dddmm.mmmm, negative for west
    double altitude;  // metres above mean sea level
    double speed;     // km/h
    double direction;   // track over ground, degrees true
    double declination; // track over ground, degrees magnetic
    int satellites_in_use;
    int satellites_in_view; // as reported; may exceed 12
    GpsSatellite satellites[GPS_INFO_SATELLITES];
};

// Every field 0, the time from the system clock (UTC, hundredths 0), quality 0, fix 1.
void gps_info_reset(GpsInfo* info);

// ---- one record per sentence type, as the field scanner fills them ----

struct NmeaGga {
    GpsTime utc;
    double latitude; char ns;
    double longitude; char ew;
    int quality;
    int satellites_in_use;
    double hdop;
    double altitude; char altitude_unit;
    double geoid_separation; char geoid_unit;
    double differential_age;
    int differential_station;
};

struct NmeaGsa {
    char mode;
    int fix_type;
    int prn[12];
    double pdop, hdop, vdop;
};

struct NmeaGsv {
    int count;
    int index;
    int in_view;
    GpsSatellite satellites[4];
};

struct NmeaRmc {
    GpsTime utc;
    char status;
    double latitude; char ns;
    double longitude; char ew;
    double speed_knots;
    double direction;
    double magnetic_variation; char variation_ew;
    char mode;
};

struct NmeaVtg {
    double true_track; char t;
    double magnetic_track; char m;
    double speed_knots; char n;
    double speed_kmh; char k;
};

struct NmeaSentence {
    int type = NMEA_UNKNOWN;
    union {
        NmeaGga gga;
        NmeaGsa gsa;
        NmeaGsv gsv;
        NmeaRmc rmc;
        NmeaVtg vtg;
    };
    NmeaSentence() : gga{} {}
};

// Parser configuration: the buffer size (1024 unless changed before parser_create).
struct NmeaParserConfig {
    int buffer_size;
};
NmeaParserConfig& nmea_parser_config();

struct NmeaParser {
    std::unique_ptr<char[]> buffer;
    int size = 0; // bytes the buffer holds at most
    int used = 0; // unconsumed bytes at its start
    std::deque<NmeaSentence> queue;
};

// Clears the parser and allocates its buffer (the configured size, at least 256); 1, or 0 when
// the buffer cannot be allocated.
int parser_create(NmeaParser* parser);
// Pushes the bytes, then merges every queued sentence into `info` in order; the number taken.
int parser_feed(NmeaParser* parser, const char* bytes, int count, GpsInfo* info);
// Pushes the bytes in pieces of at most the buffer size.
void parser_push(NmeaParser* parser, const char* bytes, int count);
// Appends one piece and queues every complete, valid sentence; false when a queue entry could
// not be allocated (the sentence stays in the buffer for the next push).
bool parser_push_chunk(NmeaParser* parser, const char* bytes, int count);
// The type of the first queued sentence (NMEA_UNKNOWN when none), which moves into `out`.
int parser_take(NmeaParser* parser, NmeaSentence* out);

// Framing: the length of the sentence at the start of `bytes` (0 when none is complete yet);
// *crc_valid says whether it may be parsed.
int sentence_find_end(const char* bytes, int length, bool* crc_valid);
// Type from the five bytes after the '$'.
int sentence_type(const char* bytes, int length);
// Field scanner: walks `format` over the sentence; one target pointer per conversion, in order:
// char* for 'C'/'c', std::string* for 's'/'S', double* for 'f'/'g'/'G'/'e'/'E', int* for
// 'd'/'i', unsigned* for 'u'/'x'/'X'/'o'. The number of fields taken.
int sentence_scan(const char* bytes, int length, const char* format, void* const* targets,
                  int target_count);
// Time field "hhmmss" or "hhmmss.d" to "hhmmss.ddd"; false for any other length.
bool sentence_scan_time(const char* text, int length, GpsTime* time);

bool parse_gga(const char* bytes, int length, NmeaGga* out);
bool parse_gsa(const char* bytes, int length, NmeaGsa* out);
bool parse_gsv(const char* bytes, int length, NmeaGsv* out);
bool parse_rmc(const char* bytes, int length, NmeaRmc* out);
bool parse_vtg(const char* bytes, int length, NmeaVtg* out);

void merge_gga(const NmeaGga& s, GpsInfo* info);
void merge_gsa(const NmeaGsa& s, GpsInfo* info);
void merge_gsv(const NmeaGsv& s, GpsInfo* info);
void merge_rmc(const NmeaRmc& s, GpsInfo* info);
void merge_vtg(const NmeaVtg& s, GpsInfo* info);

// ---- coordinates ----

// ddmm.mmmm to decimal degrees; the sign carries over.
double dm_to_degrees(double value);
double degrees_to_radians(double degrees);
double radians_to_degrees(double radians);
// The record's latitude and longitude in radians.
void info_to_position(const GpsInfo& info, double* latitude, double* longitude);
