// Battery, charger and brightness through the battery-library stand-in: start-up messages,
// readings steered in process and through the state file, the library missing, a build without
// SusiSMBusReadWord, and loading by name only through the loader's search path.
#include "server/mainboard.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/ScopedTempDir.h"

namespace fs = std::filesystem;

namespace {

// Checks the mainboard functions against fake libraries loaded at run time. The fixture opens the
// same library file that the code under test is told to load. The loader keeps one instance per
// file, so words and settings changed through the Controls pointers are the ones the mainboard
// calls then see. Most tests steer the fake, start up through CapturedInit, and compare the
// printed report or the readings. The steered values are shared by the whole process, so the
// fixture resets them before each of its tests.
struct Controls {
    void (*reset)();
    // The last argument tells whether a read of this word succeeds: 0 makes it fail, whatever the
    // value.
    void (*set_word)(std::uint8_t, std::uint8_t, std::uint16_t, int);
    void (*clear_word)(std::uint8_t, std::uint8_t);
    int (*set)(const char*, int);
    int (*read_count)();
};

// dlsym returns an untyped pointer, so the compiler can't check these casts: each signature must
// match the library's own function. A missing symbol comes back as null, which the fixture's SetUp
// tests for.
Controls ControlsOf(void* handle)
{
    Controls c{};
    c.reset = reinterpret_cast<void (*)()>(dlsym(handle, "susi_fake_reset"));
    c.set_word = reinterpret_cast<void (*)(std::uint8_t, std::uint8_t, std::uint16_t, int)>(
        dlsym(handle, "susi_fake_set_word"));
    c.clear_word = reinterpret_cast<void (*)(std::uint8_t, std::uint8_t)>(dlsym(handle, "susi_fake_clear_word"));
    c.set = reinterpret_cast<int (*)(const char*, int)>(dlsym(handle, "susi_fake_set"));
    c.read_count = reinterpret_cast<int (*)()>(dlsym(handle, "susi_fake_read_count"));
    return c;
}

std::string CapturedInit(const char* libname, int* result)
{
    // Output is redirected from here until GetCapturedStdout, which ends the capture and returns
    // the text. Captures can't be nested, so callers must not have one open.
    testing::internal::CaptureStdout();
    *result = mainboard_init_from(libname);
    return testing::internal::GetCapturedStdout();
}

std::set<std::string> ExportedNames(const char* library)
{
    std::set<std::string> names;
    // Errors are discarded, so without nm the output is empty and the caller gets an empty set,
    // which it takes as the sign to skip.
    const std::string command = std::string("nm -D --defined-only '") + library + "' 2>/dev/null";
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p)) {
            char type = 0;
            char name[400] = {};
            // The address is skipped and not counted, so 2 means type and name were both read. The
            // width 399 leaves room for the terminator in name[400]. T and W are global and weak
            // code symbols; data symbols are left out.
            if (std::sscanf(line, "%*s %c %399s", &type, name) == 2 && (type == 'T' || type == 'W'))
                names.insert(name);
        }
        pclose(p);
    }
    return names;
}

// BATTERY and CHARGER are the first argument of the word calls, the other three the second. The
// state file writes the same pairs in hex without a prefix: word.16.09 is BATTERY, VOLTAGE.
constexpr std::uint8_t BATTERY = 0x16;
constexpr std::uint8_t CHARGER = 0x12;
constexpr std::uint8_t VOLTAGE = 0x09;
constexpr std::uint8_t STATUS = 0x13;
constexpr std::uint8_t AUX = 0x66;

const char* const DEFAULT_REPORT = "SUSI version 3.0\n"
                                   "Brightness range: 0-255 in steps of 1\n"
                                   "Current brightness is 128\n"
                                   "Battery monitor and charger available\n";

class Mainboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A state file named in the environment would override the values set in process.
        unsetenv("SUSI_FAKE_STATE");
        handle_ = dlopen(QUARLO_SUSI_LIB, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        fake_ = ControlsOf(handle_);
        ASSERT_TRUE(fake_.reset && fake_.set_word && fake_.clear_word && fake_.set && fake_.read_count);
        fake_.reset();
    }
    void TearDown() override
    {
        unsetenv("SUSI_FAKE_STATE");
        // TearDown also runs after a failed assertion in SetUp, when the handle may still be null.
        if (handle_)
            dlclose(handle_);
    }
    void* handle_ = nullptr;
    Controls fake_{};
};

} // namespace

// Runs first, before any test has loaded a library with this soname into the process.
TEST(MainboardLoading, TheLibraryIsNeverTakenFromTheWorkingDirectory)
{
    // RTLD_NOLOAD only asks whether the library is resident. If it were, a load by name would
    // succeed without any search and the test would prove nothing.
    if (dlopen("libsusi.so", RTLD_NOW | RTLD_NOLOAD))
        GTEST_SKIP() << "a libsusi.so is already loaded";
    const quarlo_test::ScopedTempDir dir("quarlo-susi-cwd");
    fs::copy_file(QUARLO_SUSI_LIB, dir.path / "libsusi.so");
    const fs::path before = fs::current_path();
    fs::current_path(dir.path);
    testing::internal::CaptureStdout();
    const int result = mainboard_init();
    const std::string out = testing::internal::GetCapturedStdout();
    // The working directory belongs to the whole process, so it is put back before anything is
    // checked.
    fs::current_path(before);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "mainboard: Can't load susi.dll\n");
    EXPECT_FLOAT_EQ(mainboard_battery_voltage(), 99.9f);
}

TEST(MainboardLoading, BothBuildsExportOnlyTheLibraryAndItsSteering)
{
    const std::set<std::string> steering = {"susi_fake_reset", "susi_fake_set_word", "susi_fake_clear_word",
                                            "susi_fake_set", "susi_fake_read_count"};
    std::set<std::string> full = {"SusiDllInit",     "SusiDllUnInit",        "SusiDllGetVersion",
                                  "SusiVCAvailable", "SusiVCGetBrightRange", "SusiVCGetBright",
                                  "SusiSMBusAvailable", "SusiSMBusReadWord"};
    full.insert(steering.begin(), steering.end());
    const std::set<std::string> names = ExportedNames(QUARLO_SUSI_LIB);
    if (names.empty())
        GTEST_SKIP() << "nm is not available";
    // Whole sets are compared, so a helper exported by accident fails the test just as a missing
    // function does.
    EXPECT_EQ(names, full);
    std::set<std::string> without = full;
    without.erase("SusiSMBusReadWord");
    EXPECT_EQ(ExportedNames(QUARLO_SUSI_WITHOUT_READ_LIB), without);
}

TEST_F(Mainboard, StartUpReportFollowsWhatTheBoardOffers)
{
    struct {
        const char* what;
        std::function<void(const Controls&)> steer;
        // Only a failed initialisation gives 0. Missing video control, SMBus, charger or battery
        // monitor changes the report, but start-up still returns 1.
        int result;
        std::string report;
    } cases[] = {
        {"everything present", [](const Controls&) {}, 1, DEFAULT_REPORT},
        {"initialisation fails", [](const Controls& c) { c.set("init", 0); }, 0, "SUSI initialisation failed\n"},
        {"other version and brightness",
         [](const Controls& c) {
             c.set("version_major", 4);
             c.set("version_minor", 12);
             c.set("bright_min", 10);
             c.set("bright_max", 200);
             c.set("bright_step", 5);
             c.set("bright", 77);
         },
         1,
         "SUSI version 4.12\nBrightness range: 10-200 in steps of 5\nCurrent brightness is 77\n"
         "Battery monitor and charger available\n"},
        {"video control 3 also means present", [](const Controls& c) { c.set("vc_available", 3); }, 1,
         DEFAULT_REPORT},
        {"video control 2", [](const Controls& c) { c.set("vc_available", 2); }, 1,
         "SUSI version 3.0\nVideo control with brightness support is not availible\n"
         "Battery monitor and charger available\n"},
        {"video control 0", [](const Controls& c) { c.set("vc_available", 0); }, 1,
         "SUSI version 3.0\nVideo control with brightness support is not availible\n"
         "Battery monitor and charger available\n"},
        {"brightness range fails", [](const Controls& c) { c.set("bright_range", 0); }, 1,
         "SUSI version 3.0\nVideo control: could not read brightness range\n"
         "Battery monitor and charger available\n"},
        {"current brightness fails", [](const Controls& c) { c.set("bright_get", 0); }, 1,
         "SUSI version 3.0\nVideo control: could not read current brightness\n"
         "Battery monitor and charger available\n"},
        {"no SMBus", [](const Controls& c) { c.set("smbus_available", 0); }, 1,
         "SUSI version 3.0\nBrightness range: 0-255 in steps of 1\nCurrent brightness is 128\n"
         "SMBus is not available\n"},
        {"no charger", [](const Controls& c) { c.set_word(CHARGER, STATUS, 0, 0); }, 1,
         "SUSI version 3.0\nBrightness range: 0-255 in steps of 1\nCurrent brightness is 128\n"
         "Battery charger not present\n"},
        {"no battery monitor", [](const Controls& c) { c.clear_word(BATTERY, VOLTAGE); }, 1,
         "SUSI version 3.0\nBrightness range: 0-255 in steps of 1\nCurrent brightness is 128\n"
         "Battery monitor not present\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the settings of one case would carry over into the next.
        fake_.reset();
        c.steer(fake_);
        // Neither expected value is -1, so a result that was never written shows up.
        int result = -1;
        EXPECT_EQ(CapturedInit(QUARLO_SUSI_LIB, &result), c.report);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(Mainboard, ReadingsFollowTheSmbusWords)
{
    int result = 0;
    CapturedInit(QUARLO_SUSI_LIB, &result);
    ASSERT_EQ(result, 1);
    struct {
        const char* what;
        // Wider than the 16-bit word, so that -1 can mark a failure beside the full range 0 to
        // 65535. Words count thousandths of a volt: 12450 reads as 12.45.
        int battery, aux, status; // -1: the read fails
        float battery_v, aux_v;
        // External power follows bit 15 of the status word, and charging is reported while bit 0
        // is clear. So 0x8001 gives 1 and 0, and 0x7FFE, with both bits clear, gives 0 and 1. A
        // failed read gives 1 and 0.
        int external, charging;
    } cases[] = {
        {"defaults", 12450, 13200, 0x8000, 12.45f, 13.2f, 1, 1},
        {"word 0 reads as unknown", 0, 0, 0x8000, 99.9f, 99.9f, 1, 1},
        {"failed reads", -1, -1, -1, 99.9f, 99.9f, 1, 0},
        {"full scale", 65535, 1, 0x8001, 65.535f, 0.001f, 1, 0},
        {"on battery, not charging", 11800, 13200, 0x0001, 11.8f, 13.2f, 0, 0},
        {"on battery, charge not inhibited", 9600, 13200, 0x0000, 9.6f, 13.2f, 0, 1},
        {"other status bits ignored", 12000, 13200, 0x7FFE, 12.0f, 13.2f, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // For -1 the cast yields 65535, but the flag is then 0 and the read fails.
        fake_.set_word(BATTERY, VOLTAGE, static_cast<std::uint16_t>(c.battery), c.battery >= 0);
        fake_.set_word(CHARGER, AUX, static_cast<std::uint16_t>(c.aux), c.aux >= 0);
        fake_.set_word(CHARGER, STATUS, static_cast<std::uint16_t>(c.status), c.status >= 0);
        EXPECT_FLOAT_EQ(mainboard_battery_voltage(), c.battery_v);
        EXPECT_FLOAT_EQ(mainboard_aux_battery_voltage(), c.aux_v);
        EXPECT_EQ(mainboard_external_power(), c.external);
        EXPECT_EQ(mainboard_charging(), c.charging);
    }
    // Every reading goes to the bus.
    const int reads = fake_.read_count();
    mainboard_battery_voltage();
    mainboard_charging();
    // One bus read per call: a cached value would leave the count short.
    EXPECT_EQ(fake_.read_count(), reads + 2);
}

TEST_F(Mainboard, AFailedInitialisationStillReadsTheBus)
{
    fake_.set("init", 0);
    // Starts at the opposite of the expected value, so the call must really write it.
    int result = 1;
    CapturedInit(QUARLO_SUSI_LIB, &result);
    EXPECT_EQ(result, 0);
    EXPECT_FLOAT_EQ(mainboard_battery_voltage(), 12.45f);
    EXPECT_EQ(mainboard_charging(), 1);
}

TEST_F(Mainboard, WithoutTheLibraryOrItsReadFunctionTheValuesAreNeutral)
{
    int result = 1;
    EXPECT_EQ(CapturedInit("/nonexistent/libsusi.so", &result), "mainboard: Can't load susi.dll\n");
    EXPECT_EQ(result, 0);
    EXPECT_FLOAT_EQ(mainboard_battery_voltage(), 99.9f);
    EXPECT_FLOAT_EQ(mainboard_aux_battery_voltage(), 99.9f);
    EXPECT_EQ(mainboard_external_power(), 1);
    EXPECT_EQ(mainboard_charging(), 0);
    // Cleanup reports success even though no library was loaded.
    EXPECT_EQ(mainboard_cleanup(), 1);

    // This build loads and reports brightness, but no word can be read. The report then names the
    // charger alone and says nothing of the battery monitor.
    EXPECT_EQ(CapturedInit(QUARLO_SUSI_WITHOUT_READ_LIB, &result),
              "SUSI version 3.0\nBrightness range: 0-255 in steps of 1\nCurrent brightness is 128\n"
              "Battery charger not present\n");
    EXPECT_EQ(result, 1);
    EXPECT_FLOAT_EQ(mainboard_battery_voltage(), 99.9f);
    EXPECT_FLOAT_EQ(mainboard_aux_battery_voltage(), 99.9f);
    EXPECT_EQ(mainboard_external_power(), 1);
    EXPECT_EQ(mainboard_charging(), 0);
}

TEST_F(Mainboard, TheStateFileIsReadAgainOnEveryCall)
{
    int result = 0;
    CapturedInit(QUARLO_SUSI_LIB, &result);
    const quarlo_test::ScopedTempDir dir("quarlo-susi-state");
    const fs::path state = dir.path / "susi.state";
    // Set before the file exists, so the first reading covers a named but absent file.
    setenv("SUSI_FAKE_STATE", state.c_str(), 1);
    auto write_state = [&](const std::string& text) { quarlo_test::ReplaceFile(state, text); };

    EXPECT_FLOAT_EQ(mainboard_battery_voltage(), 12.45f); // no file yet: the process's own values
    write_state("word.16.09=9500\n");
    EXPECT_FLOAT_EQ(mainboard_battery_voltage(), 9.5f);
    // 0x2328 is 9000, hence 9.0 V; hex, spaces around the equals sign and a carriage return are
    // all accepted. "fail" makes the status read fail, giving external power 1 and charging 0. The
    // malformed lines are skipped: had word.16.09.1 counted as the battery word, the voltage would
    // be 0.007.
    write_state("# lowered again\nword.16.09 = 0x2328\r\nword.12.13=fail\nnonsense\nword.zz.09=5\n"
                "word.16.09.1=7\nword.12.66=70000\n");
    EXPECT_FLOAT_EQ(mainboard_battery_voltage(), 9.0f);
    EXPECT_FLOAT_EQ(mainboard_aux_battery_voltage(), 13.2f); // out of range: ignored
    EXPECT_EQ(mainboard_external_power(), 1);
    EXPECT_EQ(mainboard_charging(), 0);
    // With the file gone the values held in process apply again; nothing read from it lingers.
    fs::remove(state);
    EXPECT_FLOAT_EQ(mainboard_battery_voltage(), 12.45f);
}

TEST_F(Mainboard, ClientThreadsReadWhileTheValuesChange)
{
    int result = 0;
    CapturedInit(QUARLO_SUSI_LIB, &result);
    std::atomic<bool> odd{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 4; ++t) {
        clients.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                const float v = mainboard_battery_voltage();
                // 12.45 is the default seen before the first write, 12.0 and 11.0 the two written
                // values. Anything else, such as 99.9 for a failed read, counts as wrong. The
                // comparison is exact, so the conversion from the word must give the same float as
                // the literal.
                if (v != 12.0f && v != 11.0f && v != 12.45f)
                    ++wrong;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        fake_.set_word(BATTERY, VOLTAGE, odd ? 11000 : 12000, 1);
        odd = !odd;
    }
    // The threads hold references to this function's locals, so they must end before it returns,
    // and the count is final only after the joins.
    for (auto& c : clients)
        c.join();
    EXPECT_EQ(wrong.load(), 0);
}
