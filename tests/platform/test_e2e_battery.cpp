// The real primary finds the battery-library stand-in through LD_LIBRARY_PATH; the real
// libkestrane.so reads the steered battery, aux battery and power status, and a battery
// lowered through the state file shows on the next read while primary runs.
#include "driver/kestrane.h"
#include "server/PrimaryChild.h"
#include "support/ScopedTempDir.h"
#include "support/WaitForDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#if !defined(QUARLO_PRIMARY_BIN) || !defined(QUARLO_SUSI_DIR) || !defined(QUARLO_SUSI_WITHOUT_READ_DIR)
#error "the test needs primary and both builds of the battery-library stand-in"
#endif

namespace fs = std::filesystem;
using quarlo_test::PrimaryChild;
using quarlo_test::ReplaceFile;
using quarlo_test::ScopedTempDir;
using quarlo_test::WaitForDriver;

namespace {

// What the driver reads when primary has no battery reading: 99.9 V for both batteries, on
// external power, not charging.
void ExpectNeutralReadings()
{
    EXPECT_FLOAT_EQ(getBatteryVoltage(), 99.9f);
    EXPECT_FLOAT_EQ(getAuxiliaryBatteryVoltage(), 99.9f);
    EXPECT_TRUE(isAuxPower());
    EXPECT_FALSE(isCharging());
}

} // namespace

TEST(BatteryEndToEnd, SteeredValuesAndALoweredBatteryWhilePrimaryRuns)
{
    ScopedTempDir dir("quarlo-e2e-battery");
    ReplaceFile(dir.path / "susi.state", "word.16.09=12450\nword.12.66=13200\nword.12.13=0x8000\n");
    PrimaryChild primary(QUARLO_PRIMARY_BIN, dir.path.string(),
                         {{"PRIMARY_SERIAL_DIR", dir.path.string()},
                          {"LD_LIBRARY_PATH", QUARLO_SUSI_DIR},
                          {"SUSI_FAKE_STATE", (dir.path / "susi.state").string()}});
    ASSERT_TRUE(primary.WaitForLine("Battery monitor and charger available")) << primary.Output();
    const std::string out = primary.Output();
    EXPECT_NE(out.find("SUSI version 3.0\nBrightness range: 0-255 in steps of 1\nCurrent brightness is 128\n"),
              std::string::npos)
        << out;
    ASSERT_TRUE(WaitForDriver()) << primary.Output();

    EXPECT_FLOAT_EQ(getBatteryVoltage(), 12.45f);
    EXPECT_FLOAT_EQ(getAuxiliaryBatteryVoltage(), 13.2f);
    EXPECT_TRUE(isAuxPower());
    EXPECT_TRUE(isCharging());

    // The battery runs low and the charger loses its external power.
    ReplaceFile(dir.path / "susi.state", "word.16.09=9600\nword.12.66=13150\nword.12.13=0x0001\n");
    EXPECT_FLOAT_EQ(getBatteryVoltage(), 9.6f);
    EXPECT_FLOAT_EQ(getAuxiliaryBatteryVoltage(), 13.15f);
    EXPECT_FALSE(isAuxPower());
    EXPECT_FALSE(isCharging());

    // The battery gone from the bus, the charger status unreadable.
    ReplaceFile(dir.path / "susi.state", "word.16.09=0\nword.12.66=fail\nword.12.13=fail\n");
    ExpectNeutralReadings();
    closeDeviceDriver();
}

TEST(BatteryEndToEnd, ALibraryWithoutItsReadFunctionGivesNeutralValues)
{
    ScopedTempDir dir("quarlo-e2e-battery");
    PrimaryChild primary(QUARLO_PRIMARY_BIN, dir.path.string(),
                         {{"PRIMARY_SERIAL_DIR", dir.path.string()},
                          {"LD_LIBRARY_PATH", QUARLO_SUSI_WITHOUT_READ_DIR}});
    ASSERT_TRUE(primary.WaitForLine("Battery charger not present")) << primary.Output();
    ASSERT_TRUE(WaitForDriver()) << primary.Output();
    ExpectNeutralReadings();
    closeDeviceDriver();
}
