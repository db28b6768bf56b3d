// Start-up of the acquisition server: primary.ini, the command line and the step lines.
#include "server/primary.h"

#include "server/primary_log.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The boards' network, one address per board. On this platform the boards are the board
// simulator's, each on its own loopback address, so a server started without primary.ini
// never sends to an address off this machine.
const char* const kDefaultAddresses[PRIMARY_MAX_BOARDS] = {
    "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};

// Filled during static initialisation, so code that reads the settings before primary_read_ini has
// run finds the defaults and not indeterminate numbers.
StartupSettings g_settings = [] {
    StartupSettings s;
    primary_default_settings(s);
    return s;
}();

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void copy_address(BoardAddress& board, const char* text)
{
    // The zeroed array and a copy limit of one less than its size keep a terminator at the end; a
    // longer text is cut to fit.
    std::memset(board.address, 0, sizeof board.address);
    std::strncpy(board.address, text, sizeof board.address - 1);
}

enum class IniKey { LogLevel, LogMask, Board, LogFile, EnableLocking, ForwardBadData, DisableExtraNoiseFiltering };

struct KeyName {
    const char* name;
    IniKey key;
};

// Compared in this order, each over the name's length.
const KeyName kKeys[] = {
    {"LogLevel", IniKey::LogLevel},
    {"LogMask", IniKey::LogMask},
    {"Board", IniKey::Board},
    {"LogFile", IniKey::LogFile},
    {"EnableLocking", IniKey::EnableLocking},
    {"ForwardBadData", IniKey::ForwardBadData},
    {"DisableExtraNoiseFiltering", IniKey::DisableExtraNoiseFiltering},
};

} // namespace

StartupSettings& primary_settings() { return g_settings; }

void primary_default_settings(StartupSettings& s)
{
    s.board_count = PRIMARY_MAX_BOARDS;
    for (int i = 0; i < PRIMARY_MAX_BOARDS; ++i) {
        copy_address(s.boards[i], kDefaultAddresses[i]);
        // A Board line of primary.ini replaces only the address, so the ports set here also hold
        // for boards named in the file.
        s.boards[i].control_port = BOARD_CONTROL_PORT;
        s.boards[i].data_port = BOARD_DATA_PORT;
    }
    s.level_mask = LOG_DEFAULT_LEVEL_MASK;
    s.module_mask = LOG_DEFAULT_MODULE_MASK;
    s.log_file.clear();
    s.enable_locking = 0;
    s.forward_bad_data = 0;
    s.disable_extra_noise_filtering = 0;
}

long long primary_parse_number(const char* text)
{
    if (!text)
        return 0;
    // strtoll sets errno only on failure, so a stale ERANGE from an earlier call would send a good
    // number down the overflow branch.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 0);
    // No digits were consumed. Text after a number is ignored instead: "12 x" gives 12.
    if (end == text)
        return 0;
    if (errno == ERANGE) {
        // Beyond 64 bits: keep what a 32-bit setting can use.
        unsigned long long u = std::strtoull(text, nullptr, 0);
        // Example: 0x8000000000000A02 does not fit a signed 64-bit value, but strtoull reads it
        // and the low 32 bits give 0xA02. A number too large even for strtoull comes back with all
        // bits set and gives 0xFFFFFFFF.
        return static_cast<long long>(u & 0xFFFFFFFFull);
    }
    return v;
}

void primary_parse_ini(std::FILE* in, StartupSettings& s, std::FILE* report)
{
    primary_default_settings(s);
    // A null stream leaves the five default boards, unlike an empty file, which reaches the end of
    // the function and sets the count to 0.
    if (!in)
        return;
    int boards_taken = 0;
    int line_number = 0;
    char buffer[128];
    while (std::fgets(buffer, sizeof buffer, in)) {
        ++line_number;
        size_t len = std::strlen(buffer);
        // The newline goes first and then a carriage return, so files with CR LF line ends give
        // the same values. A last line without a newline passes unchanged.
        if (len > 0 && buffer[len - 1] == '\n')
            buffer[--len] = '\0';
        if (len > 0 && buffer[len - 1] == '\r')
            buffer[--len] = '\0';
        if (len == 0)
            continue;
        char* text = buffer;
        while (is_blank(*text))
            ++text;
        if (*text == '#' || *text == '\0')
            continue;

        const KeyName* found = nullptr;
        for (const KeyName& k : kKeys) {
            // Case-sensitive prefix match. No name in kKeys is the beginning of another, so the
            // order of the table does not change which key is found.
            if (std::strncmp(text, k.name, std::strlen(k.name)) == 0) {
                found = &k;
                break;
            }
        }
        // An unknown option costs only its own line; reading goes on with the next one.
        if (!found) {
            std::fprintf(report, "Error: unknown option '%s' in primary.ini line %d\n", text,
                         line_number);
            continue;
        }
        char* value = text + std::strlen(found->name);
        // Blanks and equals signs may be mixed freely: "LogLevel=0x10", "LogLevel = 0x10" and
        // "LogLevel 0x10" all leave "0x10".
        while (is_blank(*value) || *value == '=')
            ++value;
        size_t vlen = std::strlen(value);
        while (vlen > 0 && is_blank(value[vlen - 1]))
            value[--vlen] = '\0';

        switch (found->key) {
        case IniKey::Board:
            // A sixth Board line is reported and dropped; the first five stay as they are. The
            // break leaves the switch, not the loop.
            if (boards_taken >= PRIMARY_MAX_BOARDS) {
                std::fprintf(report, "Error: maximum number of boards is %d\n", PRIMARY_MAX_BOARDS);
                break;
            }
            copy_address(s.boards[boards_taken], value);
            ++boards_taken;
            break;
        case IniKey::LogFile:
            s.log_file = value;
            break;
        case IniKey::LogLevel:
            // Parsed as 64 bits and then narrowed, so 0xFFFFFFFF keeps all its bits and -1 sets
            // every bit.
            s.level_mask = static_cast<unsigned>(primary_parse_number(value));
            break;
        case IniKey::LogMask:
            s.module_mask = static_cast<unsigned>(primary_parse_number(value));
            break;
        case IniKey::EnableLocking:
            s.enable_locking = static_cast<int>(primary_parse_number(value));
            break;
        case IniKey::ForwardBadData:
            s.forward_bad_data = static_cast<int>(primary_parse_number(value));
            break;
        case IniKey::DisableExtraNoiseFiltering:
            s.disable_extra_noise_filtering = static_cast<int>(primary_parse_number(value));
            break;
        }
    }
    // The number of Board lines replaces the default count of five. With two such lines the count
    // is 2, and slots 2 to 4 keep their default addresses outside the count.
    s.board_count = boards_taken;
}

void primary_read_ini()
{
    std::FILE* in = std::fopen("primary.ini", "r");
    if (!in) {
        primary_default_settings(g_settings);
        return;
    }
    primary_parse_ini(in, g_settings, stdout);
    std::fclose(in);
}

// Arguments that are not given leave their setting alone. Call it after primary_read_ini, which
// starts from the defaults and would wipe out what was set here.
void primary_apply_arguments(int argc, char** argv, StartupSettings& s)
{
    if (argc > 1) {
        // Kept as given (the report prints it); a count outside 0..5 runs five boards.
        long long count = primary_parse_number(argv[1]);
        // Clamped before narrowing: 4294967298 would otherwise shrink to 2, a plausible count,
        // whereas INT_MAX is still recognised as out of range.
        s.board_count = static_cast<int>(std::clamp<long long>(count, INT_MIN, INT_MAX));
    }
    if (argc > 2)
        s.level_mask = static_cast<unsigned>(primary_parse_number(argv[2]));
    if (argc > 3)
        s.module_mask = static_cast<unsigned>(primary_parse_number(argv[3]));
}

int primary_effective_board_count(int count)
{
    // Both -1 and 6 give 5, while 0 is in range and stays 0.
    return (count < 0 || count > PRIMARY_MAX_BOARDS) ? PRIMARY_MAX_BOARDS : count;
}

void primary_report_settings(const StartupSettings& s, std::FILE* out)
{
    std::fprintf(out, "Secondary count=%d\n", s.board_count);
    // The count above is printed as given, the lines below follow the effective one: a count of 9
    // prints "Secondary count=9" and five board lines.
    int n = primary_effective_board_count(s.board_count);
    for (int i = 0; i < n; ++i)
        std::fprintf(out, "Board %02d: IP address %s, ports %d and %d\n", i, s.boards[i].address,
                     s.boards[i].control_port, s.boards[i].data_port);
    std::fprintf(out, "Log level mask=0x%08x\n", s.level_mask);
    std::fprintf(out, "Log module mask=0x%08x\n", s.module_mask);
}

void primary_step(const char* text)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // The second number is a plain count of milliseconds without leading zeros: 7250000 ns prints
    // as 7.
    std::printf("%d.%d: %s\n", static_cast<int>(now.tv_sec), static_cast<int>(now.tv_nsec / 1000000),
                text);
    // Standard output is fully buffered when it goes to a file or pipe; the flush makes each step
    // visible when it happens.
    std::fflush(stdout);
}
