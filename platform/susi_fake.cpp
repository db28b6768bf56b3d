// Stand-in for the mainboard library: the smart battery, the charger and the display
// brightness with steerable answers, from the test process itself or from a state file.
#include "platform/susi.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// Answers the mainboard library's calls from a table of steerable values instead of hardware. The
// library functions take their answers from Current(), which copies g_state under g_mutex and then
// lays the state file over the copy, so what the file says never gets into g_state and wins for
// that call only. The susi_fake_ functions work on g_state and g_reads directly, under the same
// mutex. Scalar settings are reached by name through Named(), SMBus words by the number Key()
// makes of address and command.
struct Word {
    std::uint16_t value = 0;
    bool ok = false;
};

// The scalars are all plain int, also those handed out as bytes or 16-bit words, so that Named()
// can return one pointer type for each of them; the narrowing happens in the library functions.
struct State {
    int init = 1;
    int uninit = 1;
    int version_major = 3;
    int version_minor = 0;
    int vc_available = 1;
    int bright_range = 1;
    int bright_min = 0;
    int bright_max = 255;
    int bright_step = 1;
    int bright_get = 1;
    int bright = 128;
    int smbus_available = 1;
    std::map<unsigned, Word> words;
};

// Address in the high byte, command in the low one: 0x16 and 0x09 give 0x1609. The masks keep the
// two parts from overlapping.
unsigned Key(unsigned addr8, unsigned command) { return (addr8 & 0xFF) << 8 | (command & 0xFF); }

// Only these three words exist at first; reading another address or command fails until a test or
// the state file sets it.
State Defaults()
{
    State s;
    s.words[Key(0x16, 0x09)] = {12450, true};  // battery Voltage, mV
    s.words[Key(0x12, 0x13)] = {0x8000, true}; // ChargerStatus: external power, charging
    s.words[Key(0x12, 0x66)] = {13200, true};  // auxiliary battery, mV
    return s;
}

std::mutex g_mutex;
State g_state = Defaults();
int g_reads = 0;

// The pointer goes into `s` itself, so it lasts no longer than `s`, and for g_state the caller
// must hold g_mutex while using it. An unknown name gives null.
int* Named(State& s, const char* name)
{
    static const struct {
        const char* name;
        int State::*field;
    } FIELDS[] = {{"init", &State::init},
                  {"uninit", &State::uninit},
                  {"version_major", &State::version_major},
                  {"version_minor", &State::version_minor},
                  {"vc_available", &State::vc_available},
                  {"bright_range", &State::bright_range},
                  {"bright_min", &State::bright_min},
                  {"bright_max", &State::bright_max},
                  {"bright_step", &State::bright_step},
                  {"bright_get", &State::bright_get},
                  {"bright", &State::bright},
                  {"smbus_available", &State::smbus_available}};
    for (const auto& f : FIELDS)
        if (std::strcmp(f.name, name) == 0)
            return &(s.*f.field);
    return nullptr;
}

// The whole text must be a number: "12x" is refused because strtol stops at the x. Base 0 takes
// the base from the prefix, so "0x10" is 16. On failure `value` is left untouched.
bool ParseNumber(const std::string& text, long* value)
{
    if (text.empty())
        return false;
    // strtol reports an overflow through errno but never clears it, so an older error would
    // otherwise look like one of this call.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0')
        return false;
    *value = v;
    return true;
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Applies the state file's lines over `s`; a missing file or a bad line changes nothing.
void ApplyStateFile(State& s)
{
    const char* path = std::getenv(SUSI_FAKE_STATE_ENV);
    if (!path || !*path)
        return;
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return;
    char line[256];
    int lines = 0;
    // The count bounds the work on an endless or very large file to 1000 reads.
    while (lines++ < 1000 && std::fgets(line, sizeof line, file)) {
        const std::string text = Trim(line);
        const auto equals = text.find('=');
        if (text.empty() || text[0] == '#' || equals == std::string::npos)
            continue;
        const std::string key = Trim(text.substr(0, equals));
        const std::string value = Trim(text.substr(equals + 1));
        unsigned addr8 = 0;
        unsigned command = 0;
        char tail = 0;
        // The extra %c catches anything after the command: "word.16.09" converts two items and
        // matches, "word.16.09x" converts three and does not.
        if (std::sscanf(key.c_str(), "word.%x.%x%c", &addr8, &command, &tail) == 2 &&
            addr8 <= 0xFF && command <= 0xFF) {
            long number = 0;
            if (value == "fail")
                s.words[Key(addr8, command)].ok = false;
            else if (ParseNumber(value, &number) && number >= 0 && number <= 0xFFFF)
                s.words[Key(addr8, command)] = {static_cast<std::uint16_t>(number), true};
            // A word key ends here even if its value was unusable; the word then stays as it was.
            continue;
        }
        long number = 0;
        int* field = Named(s, key.c_str());
        if (field && ParseNumber(value, &number))
            *field = static_cast<int>(number);
    }
    std::fclose(file);
}

// The settings in force for one call.
State Current()
{
    State s;
    {
        // The lock covers the copy only, so the file is read without holding up other threads.
        std::lock_guard<std::mutex> lock(g_mutex);
        s = g_state;
    }
    ApplyStateFile(s);
    return s;
}

// Keeps the low eight bits: 300 becomes 44.
std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(v & 0xFF); }

} // namespace

extern "C" {

SUSI_API int SusiDllInit(void) { return Current().init; }

SUSI_API int SusiDllUnInit(void) { return Current().uninit; }

// This call succeeds whatever the settings are; only the two numbers can be steered.
SUSI_API int SusiDllGetVersion(std::uint16_t* major, std::uint16_t* minor)
{
    const State s = Current();
    if (major)
        *major = static_cast<std::uint16_t>(s.version_major);
    if (minor)
        *minor = static_cast<std::uint16_t>(s.version_minor);
    return 1;
}

SUSI_API int SusiVCAvailable(void) { return Current().vc_available; }

SUSI_API int SusiVCGetBrightRange(std::uint8_t* minimum, std::uint8_t* maximum, std::uint8_t* step)
{
    const State s = Current();
    // On failure the outputs stay untouched; otherwise the setting itself is returned, so a test
    // can also try success values other than 1.
    if (!s.bright_range)
        return 0;
    if (minimum)
        *minimum = Byte(s.bright_min);
    if (maximum)
        *maximum = Byte(s.bright_max);
    if (step)
        *step = Byte(s.bright_step);
    return s.bright_range;
}

SUSI_API int SusiVCGetBright(std::uint8_t* value)
{
    const State s = Current();
    if (!s.bright_get)
        return 0;
    if (value)
        *value = Byte(s.bright);
    return s.bright_get;
}

SUSI_API int SusiSMBusAvailable(void) { return Current().smbus_available; }

#if !defined(SUSI_WITHOUT_SMBUS_READ)
SUSI_API int SusiSMBusReadWord(std::uint8_t addr8, std::uint8_t command, std::uint16_t* word)
{
    {
        // The block must end before Current() is called, which locks the same non-recursive mutex.
        // Counting comes first, so failed reads count too.
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_reads;
    }
    const State s = Current();
    const auto it = s.words.find(Key(addr8, command));
    // A word that was never set and one marked as failing look the same to the caller.
    if (it == s.words.end() || !it->second.ok)
        return 0;
    if (word)
        *word = it->second.value;
    return 1;
}
#endif

SUSI_API void susi_fake_reset(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The state file is not affected: if it is still named in the environment, it applies again at
    // the next call.
    g_state = Defaults();
    g_reads = 0;
}

SUSI_API void susi_fake_set_word(std::uint8_t addr8, std::uint8_t command, std::uint16_t value, int ok)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Sets the word whether or not it existed before; any `ok` other than 0 counts as success.
    g_state.words[Key(addr8, command)] = {value, ok != 0};
}

SUSI_API void susi_fake_clear_word(std::uint8_t addr8, std::uint8_t command)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.words.erase(Key(addr8, command));
}

SUSI_API int susi_fake_set(const char* name, int value)
{
    if (!name)
        return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    int* field = Named(g_state, name);
    if (!field)
        return 0;
    *field = value;
    return 1;
}

SUSI_API int susi_fake_read_count(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_reads;
}
}
