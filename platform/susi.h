// The mainboard library's functions as the acquisition server calls them (int used as BOOL),
// and the steering functions of our stand-in for tests.
#pragma once

#include <cstdint>

#if defined(SUSI_BUILD)
#define SUSI_API __attribute__((visibility("default")))
#else
#define SUSI_API
#endif

extern "C" {

SUSI_API int SusiDllInit(void);
SUSI_API int SusiDllUnInit(void);
SUSI_API int SusiDllGetVersion(std::uint16_t* major, std::uint16_t* minor);
// 1 or 3: brightness control present.
SUSI_API int SusiVCAvailable(void);
SUSI_API int SusiVCGetBrightRange(std::uint8_t* minimum, std::uint8_t* maximum, std::uint8_t* step);
SUSI_API int SusiVCGetBright(std::uint8_t* value);
SUSI_API int SusiSMBusAvailable(void);
// addr8: the 8-bit slave address (0x16 battery, 0x12 charger).
SUSI_API int SusiSMBusReadWord(std::uint8_t addr8, std::uint8_t command, std::uint16_t* word);

// ---- steering of the stand-in ----

// Back to the defaults: everything present and succeeding, version 3.0, brightness 0-255 step 1
// at 128, battery 12450 mV, charger status 0x8000, aux battery 13200 mV.
SUSI_API void susi_fake_reset(void);
// One SMBus word: its value, and whether reading it succeeds (0: the read fails).
SUSI_API void susi_fake_set_word(std::uint8_t addr8, std::uint8_t command, std::uint16_t value, int ok);
// Forgets a word, so reading it fails.
SUSI_API void susi_fake_clear_word(std::uint8_t addr8, std::uint8_t command);
// A named value; 0 when the name is unknown, else 1. Names: "init", "uninit", "version_major",
// "version_minor", "vc_available", "bright_range", "bright_min", "bright_max", "bright_step",
// "bright_get", "bright", "smbus_available" (the return values of the functions or the values
// they fill).
SUSI_API int susi_fake_set(const char* name, int value);
// How often SusiSMBusReadWord was called.
SUSI_API int susi_fake_read_count(void);
}

// Outside steering: the environment variable SUSI_FAKE_STATE names a text file of key=value
// lines, read again on every call and applied over the in-process settings. Keys are the names
// of susi_fake_set and "word.<addr8>.<command>" (hexadecimal, for example "word.16.09") with a
// number (decimal or 0x hexadecimal) or "fail". Lines starting with '#' are comments.
constexpr const char* SUSI_FAKE_STATE_ENV = "SUSI_FAKE_STATE";
