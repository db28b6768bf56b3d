// Smart battery, charger and display brightness through the mainboard library, loaded by name
// at start-up. Every reading goes to the SMBus afresh.
#include "server/mainboard.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>

namespace {

// Binds the library's functions by name, initialises it and reports on the console what it offers;
// after that, each reading is a single SMBus word read. The bound pointers sit in one shared table
// that mainboard_init_from fills, so it has to run before the reading functions can return real
// values. A function that could not be bound stays null and is treated like a failed call, which
// gives the reading its fallback value.
constexpr std::uint8_t SMBUS_BATTERY = 0x16;        // smart battery
constexpr std::uint8_t SMBUS_CHARGER = 0x12;        // smart-battery charger
constexpr std::uint8_t BATTERY_VOLTAGE = 0x09;      // mV
constexpr std::uint8_t CHARGER_STATUS = 0x13;
constexpr std::uint8_t CHARGER_AUX_VOLTAGE = 0x66;  // the board's auxiliary battery, mV
constexpr std::uint16_t STATUS_AC_PRESENT = 0x8000;
constexpr std::uint16_t STATUS_CHARGE_INHIBITED = 0x0001;
// Can't be mistaken for a measurement: a 16-bit millivolt word ends at 65535, which is 65.535 V.
constexpr float VOLTAGE_UNKNOWN = 99.9f;

using BoolFn = int (*)();
using GetVersionFn = int (*)(std::uint16_t*, std::uint16_t*);
using GetBrightRangeFn = int (*)(std::uint8_t*, std::uint8_t*, std::uint8_t*);
using GetBrightFn = int (*)(std::uint8_t*);
using ReadWordFn = int (*)(std::uint8_t, std::uint8_t, std::uint16_t*);

// Bound once by mainboard_init on the main thread before any other thread exists; only read
// afterwards.
struct Library {
    BoolFn init = nullptr;
    BoolFn uninit = nullptr;
    GetVersionFn get_version = nullptr;
    BoolFn vc_available = nullptr;
    GetBrightFn get_bright = nullptr;
    GetBrightRangeFn get_bright_range = nullptr;
    BoolFn smbus_available = nullptr;
    ReadWordFn smbus_read_word = nullptr;
};
Library g_lib;

// Stays all zero unless both the range and the current value could be read, so the other fields
// mean something just when available is 1.
struct Brightness {
    int available;
    int current;
    int minimum;
    int maximum;
    int step;
};
Brightness g_brightness;

// dlsym gives null for a name the library lacks, so the result needs a check before it is called.
// Fn must match the library's real signature, as the cast hides a mismatch.
template <typename Fn>
Fn Bind(void* handle, const char* name)
{
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

void Say(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// False covers both a missing function and a failed transfer; callers use the word just when this
// returns true.
bool ReadWord(std::uint8_t addr8, std::uint8_t command, std::uint16_t* word)
{
    return g_lib.smbus_read_word && g_lib.smbus_read_word(addr8, command, word) != 0;
}

// A word of 0 counts as unknown, the same as a failed read. 12345 mV gives 12.345.
float Voltage(std::uint8_t addr8, std::uint8_t command)
{
    std::uint16_t mv = 0;
    if (!ReadWord(addr8, command, &mv) || mv == 0)
        return VOLTAGE_UNKNOWN;
    return static_cast<float>(mv) / 1000.0f;
}

} // namespace

int mainboard_init() { return mainboard_init_from("libsusi.so"); }

int mainboard_init_from(const char* libname)
{
    // Clearing both first means a failed load leaves no pointers or brightness values from an
    // earlier call.
    g_brightness = Brightness{};
    g_lib = Library{};
    // The bare soname goes through the loader's search path, never the working directory.
    void* handle = libname ? dlopen(libname, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!handle) {
        Say("mainboard: Can't load susi.dll\n");
        return 0;
    }
    g_lib.init = Bind<BoolFn>(handle, "SusiDllInit");
    g_lib.uninit = Bind<BoolFn>(handle, "SusiDllUnInit");
    g_lib.get_version = Bind<GetVersionFn>(handle, "SusiDllGetVersion");
    g_lib.vc_available = Bind<BoolFn>(handle, "SusiVCAvailable");
    g_lib.get_bright = Bind<GetBrightFn>(handle, "SusiVCGetBright");
    g_lib.get_bright_range = Bind<GetBrightRangeFn>(handle, "SusiVCGetBrightRange");
    g_lib.smbus_available = Bind<BoolFn>(handle, "SusiSMBusAvailable");
    g_lib.smbus_read_word = Bind<ReadWordFn>(handle, "SusiSMBusReadWord");

    // The library's functions report success as nonzero; without a successful start nothing
    // further is asked of it.
    if (!g_lib.init || !g_lib.init()) {
        Say("SUSI initialisation failed\n");
        return 0;
    }

    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    if (g_lib.get_version)
        g_lib.get_version(&major, &minor);
    std::printf("SUSI version %d.%d\n", major, minor);

    // A missing function counts as 0 and so takes the branch without brightness support. That is
    // not an error: the SMBus check still follows and the result is still 1.
    const int vc = g_lib.vc_available ? g_lib.vc_available() : 0;
    if (vc != 1 && vc != 3) {
        Say("Video control with brightness support is not availible\n");
    } else {
        std::uint8_t minimum = 0;
        std::uint8_t maximum = 0;
        std::uint8_t step = 0;
        std::uint8_t current = 0;
        if (!g_lib.get_bright_range || !g_lib.get_bright_range(&minimum, &maximum, &step)) {
            Say("Video control: could not read brightness range\n");
        } else if (!g_lib.get_bright || !g_lib.get_bright(&current)) {
            Say("Video control: could not read current brightness\n");
        } else {
            std::printf("Brightness range: %d-%d in steps of %d\n", minimum, maximum, step);
            std::printf("Current brightness is %d\n", current);
            g_brightness = {1, current, minimum, maximum, step};
        }
    }

    std::uint16_t word = 0;
    if (!g_lib.smbus_available || !g_lib.smbus_available()) {
        // The word itself is ignored here, as only an answer from the device matters. The battery
        // is tried only once the charger has answered.
        Say("SMBus is not available\n");
    } else if (!ReadWord(SMBUS_CHARGER, CHARGER_STATUS, &word)) {
        Say("Battery charger not present\n");
    } else if (ReadWord(SMBUS_BATTERY, BATTERY_VOLTAGE, &word)) {
        Say("Battery monitor and charger available\n");
    } else {
        Say("Battery monitor not present\n");
    }
    std::fflush(stdout);
    return 1;
}

// Does nothing when no library was bound, so it may follow a failed start.
int mainboard_cleanup()
{
    if (g_lib.uninit)
        g_lib.uninit();
    return 1;
}

float mainboard_battery_voltage() { return Voltage(SMBUS_BATTERY, BATTERY_VOLTAGE); }

float mainboard_aux_battery_voltage() { return Voltage(SMBUS_CHARGER, CHARGER_AUX_VOLTAGE); }

// Tests bit 15 of the charger status. A status of 0x8001 gives 1 here and 0 from
// mainboard_charging, because its bit 0 is set as well.
int mainboard_external_power()
{
    std::uint16_t status = 0;
    if (!ReadWord(SMBUS_CHARGER, CHARGER_STATUS, &status))
        return 1;
    return (status & STATUS_AC_PRESENT) ? 1 : 0;
}

// The status bit says that charging is held back, so the result is its inverse; the failed read
// needs its own return, or a status of 0 would count as charging.
int mainboard_charging()
{
    std::uint16_t status = 0;
    if (!ReadWord(SMBUS_CHARGER, CHARGER_STATUS, &status))
        return 0;
    return (status & STATUS_CHARGE_INHIBITED) ? 0 : 1;
}
