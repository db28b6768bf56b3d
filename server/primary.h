// Start-up of the acquisition server: the settings of primary.ini and the command line, and the
// start-up step lines.
#pragma once

#include "server/primary_link.h" // BoardAddress, the board ports

#include <cstdio>
#include <string>

constexpr int PRIMARY_MAX_BOARDS = 5;

// Process-wide start-up settings: written by the main thread before any thread that reads them
// starts, only read afterwards.
struct StartupSettings {
    int board_count;
    BoardAddress boards[PRIMARY_MAX_BOARDS];
    unsigned level_mask;
    unsigned module_mask;
    std::string log_file; // empty: log to standard output
    int enable_locking;
    int forward_bad_data;
    int disable_extra_noise_filtering;
};

StartupSettings& primary_settings();

// Sets the defaults: five boards at the instrument's internal addresses, level mask 0xA02,
// module mask 0xFFFFFFFF, switches off.
void primary_default_settings(StartupSettings& settings);

// Reads primary.ini text from a stream into the settings (defaults first); errors go to
// `report`. A file without Board lines configures no board.
void primary_parse_ini(std::FILE* in, StartupSettings& settings, std::FILE* report);

// Reads primary.ini from the working directory into primary_settings(); a missing file keeps
// the defaults silently.
void primary_read_ini();

// A number with automatic base (decimal, 0x hexadecimal, leading-0 octal); text that is not a
// number gives 0.
long long primary_parse_number(const char* text);

// Applies up to three command-line arguments: board count, log level mask, log module mask.
void primary_apply_arguments(int argc, char** argv, StartupSettings& settings);

// The board count the board link runs: a count outside 0..5 runs five boards.
int primary_effective_board_count(int count);

// Prints the settings report: count, board lines, the two masks.
void primary_report_settings(const StartupSettings& settings, std::FILE* out);

// Prints one start-up step line, "%d.%d: %s\n" (epoch seconds, milliseconds of the second).
void primary_step(const char* text);
