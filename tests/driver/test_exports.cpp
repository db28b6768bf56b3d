// The exported symbols of libkestrane.so are exactly the driver interface.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "driver/kestrane.h"

namespace {

// Compares the dynamic symbol table of the built shared library with a fixed list of names, and
// separately reads the library's variables before a driver function has been called. This set is
// the expected side; the first test runs nm on the file named by QUARLO_KESTRANE_LIB and parses
// what it prints into a set of names and a map from name to symbol type. Both sets are compared
// for equality, so an extra export fails the test just as a lost one does. A change to the
// exported interface therefore needs a change here and in the count the first test checks.
const std::set<std::string> kDriverInterface = {
    // Data: the library's process-wide state.
    "gKestraneDeviceHandle", "log_level_mask", "log_module_mask", "log_fd", "s_server_name", "s_server_port",
    "gExtArmMode", "gTidExtArm", "gThreadStarted",
    // Connection and TCP functions.
    "openDeviceDriver", "closeDeviceDriver", "net_connect", "net_shutdown", "net_send", "net_recv", "net_wait",
    // Versions, status, boards, power and GPS.
    "getHardwareId", "getApiVersion", "getApiVersionArray", "getDriverVersion", "getDriverVersionArray",
    "getStatus", "getBoardStatus", "getBoardSWVersion", "getBoardFPGAVersion", "getBoardSerial",
    "getBatteryVoltage", "getAuxiliaryBatteryVoltage", "isAuxPower", "isCharging", "setPowerSave",
    "getPowerSave", "setLcdBacklight", "getLcdBacklight", "isGPSAvailable", "getGPSLocation", "getGPSQuality",
    "getGPSSNR",
    // Sampling and data transfer.
    "setupSampleAcquisition", "getMaximumSampleCount", "getSampleInterval", "getSampleCount",
    "getSampleTrigDelay", "getSampleIntervalInfo", "setSamplingState", "getSamplingState",
    "getNumberOfChannels", "getMinimumDataBufferSizeForAllChannels", "getDataForAllChannels",
    "cancelDataTransfer", "beginDataAcquisitionSequence", "endDataAcquisitionSequence", "getChannelSample",
    // Trigger and arm.
    "setArmState", "getArmState", "setTrigInputMode", "getTrigInputMode", "setTrigAuxOutputMode",
    "getTrigAuxOutputMode", "getTrigStatus", "trig", "waitForTrig", "setNoisyTrigConfig", "getNoisyTrigConfig",
    "setArmAuxInputMode", "getArmAuxInputMode", "setArmAuxOutputMode", "getArmAuxOutputMode",
    "getReferenceChannel",
    // Inputs, filters, calibration, tests and configuration.
    "setInputProperties", "getInputProperties", "getChannelCalibration", "setChannelDCRemovalState",
    "getChannelDCRemovalState", "setMeasuredDCRemovalState", "getMeasuredDCRemovalState", "setFilterLowCut",
    "getFilterLowCutEnabled", "getFilterLowCutSlope", "getFilterLowCutCutOff", "setFilterNotch",
    "getFilterNotch", "setFilterNotchFrequency", "getFilterNotchFrequency", "setGeophoneTestRelayState",
    "getGeophoneTestRelayState", "getBoardConfiguration", "setBoardConfiguration", "testGetDIPSwitch",
    "testSetRegister", "testGetRegister",
};

TEST(KestraneExports, ExactlyTheDriverInterface)
{
    // A std::set silently merges duplicates, so this count notices a name that was listed twice or
    // dropped by accident before the library is looked at.
    ASSERT_EQ(kDriverInterface.size(), 91u); // 82 functions and 9 data
    // The option --defined-only leaves out symbols the library merely imports, which would
    // otherwise show up as unexpected exports. The single quotes keep a path with spaces as one
    // shell argument.
    const std::string command = std::string("nm -D --defined-only '") + QUARLO_KESTRANE_LIB + "'";
    FILE* nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> exported;
    std::map<std::string, char> kinds;
    char line[512];
    while (std::fgets(line, sizeof line, nm)) {
        std::istringstream in(line);
        std::string address, type, name;
        // A symbol line has three fields, as in "address T trig"; a line with fewer fails the
        // extraction and is skipped.
        if (in >> address >> type >> name) {
            exported.insert(name);
            kinds[name] = type[0];
        }
    }
    // This comes before the comparison so that a failing nm is reported with its command and not
    // as a long list of missing names.
    ASSERT_EQ(pclose(nm), 0) << command;
    EXPECT_EQ(exported, kDriverInterface);

    // In nm's output an upper-case letter marks a global symbol: R is read-only data, T is code, D
    // is initialised data and B is zero-filled data.
    EXPECT_EQ(kinds["s_server_name"], 'R'); // read-only
    EXPECT_EQ(kinds["openDeviceDriver"], 'T');
    // The state is plain data (initialised or zero-filled), not functions or accessors.
    for (const char* name : {"gKestraneDeviceHandle", "log_level_mask", "log_module_mask", "log_fd", "s_server_port",
                             "gExtArmMode", "gTidExtArm", "gThreadStarted"})
        EXPECT_TRUE(kinds[name] == 'D' || kinds[name] == 'B') << name << " is '" << kinds[name] << "'";
}

// Nothing of the library has run in this program: the exported state holds its initial values.
TEST(KestraneExports, StateStartsAsNotOpen)
{
    EXPECT_EQ(gKestraneDeviceHandle, -1);
    // As bits, 0xA02 has bits 11, 9 and 1 set, while the module mask of -1 has every bit set.
    EXPECT_EQ(log_level_mask, 0xA02);
    EXPECT_EQ(log_module_mask, -1);
    EXPECT_EQ(log_fd, nullptr);
    EXPECT_STREQ(s_server_name, "127.0.0.1");
    EXPECT_EQ(s_server_port, 47100);
    EXPECT_EQ(gExtArmMode, ARM_INPUT_OFF);
    EXPECT_EQ(gThreadStarted, 0);
}

} // namespace
