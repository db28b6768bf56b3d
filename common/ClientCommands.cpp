// The client protocol's command table.
#include "common/ClientCommands.h"

#include <algorithm>
#include <array>

#include "common/ClientProtocol.h"

namespace {

using R = RequestRule;
using L = OtherLengthRule;
using A = AnswerRule;

// Upper limit for the text that SET_CONFIG carries, cast once here to the unsigned width the table
// uses for sizes. SET_CONFIG is its only user; the GET_CONFIG answer has a limit of its own,
// CONFIG_ANSWER_MAX, so changing one does not move the other.
constexpr std::uint32_t kTextMax = static_cast<std::uint32_t>(CONFIG_TEXT_MAX);

// Each row pairs a rule with a size, for the request and again for the answer. Sizes are 0 under
// R::None, R::Any, A::Empty and A::SampleStream; under A::Text they are maxima. An OtherLengthRule
// other than NotApplicable stands only on R::Exact and R::BoardAndText rows, so a row changed to
// or from Exact needs that column changed too. GET_CHANNEL_SAMPLE, for example, expects exactly 4
// bytes, has AnswerZero for other lengths and answers with 4 bytes. Rows must stay in ascending
// code order, whatever the group headings suggest, and CLIENT_COMMAND_COUNT must grow with each
// new row: surplus rows do not compile.
constexpr std::array<ClientCommandInfo, CLIENT_COMMAND_COUNT> kCommands = {{
    // Sampling, arming and state.
    {SET_SAMPLE_INTERVAL, "SET_SAMPLE_INTERVAL", "set sample interval", R::Exact, 4, L::Unchanged, A::Fixed, 4, true, "setupSampleAcquisition"},
    {GET_SAMPLE_INTERVAL, "GET_SAMPLE_INTERVAL", "get sample interval", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getSampleInterval"},
    {GET_SAMPLE_INTERVAL_INFO, "GET_SAMPLE_INTERVAL_INFO", "get_sample_interval_info", R::NotChecked, 4, L::NotApplicable, A::Fixed, SampleIntervalInfo::SIZE, false, "getSampleIntervalInfo"},
    {SET_SAMPLE_DELAY, "SET_SAMPLE_DELAY", "set sample delay", R::Exact, 4, L::Unchanged, A::Fixed, 4, true, "setupSampleAcquisition"},
    {GET_SAMPLE_DELAY, "GET_SAMPLE_DELAY", "get sample delay", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getSampleTrigDelay"},
    {SET_CIRCULAR_BUFFER_SIZE, "SET_CIRCULAR_BUFFER_SIZE", "set circular buffer size", R::Exact, 4, L::Unchanged, A::Fixed, 4, true, "setupSampleAcquisition"},
    {GET_CIRCULAR_BUFFER_SIZE, "GET_CIRCULAR_BUFFER_SIZE", "get circular buffer size", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getSampleCount"},
    {GET_MAXIMUM_CIRCULAR_BUFFER_SIZE, "GET_MAXIMUM_CIRCULAR_BUFFER_SIZE", "get maximum circular buffer size", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getMaximumSampleCount"},
    {SET_SAMPLING_STATE, "SET_SAMPLING_STATE", "set sampling state", R::Exact, 1, L::Unchanged, A::Fixed, 1, false, "setSamplingState"},
    {GET_SAMPLING_STATE, "GET_SAMPLING_STATE", "get sampling state", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "getSamplingState"},
    {SET_ARM_STATE, "SET_ARM_STATE", "set arm state", R::Exact, 1, L::Unchanged, A::Fixed, 1, false, "setArmState"},
    {GET_ARM_STATE, "GET_ARM_STATE", "get arm state", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "getArmState"},
    {SET_LCD_BACKLIGHT, "SET_LCD_BACKLIGHT", "set lcd backlight", R::Any, 0, L::NotApplicable, A::Empty, 0, false, ""},
    {GET_LCD_BACKLIGHT, "GET_LCD_BACKLIGHT", "get lcd backlight", R::None, 0, L::NotApplicable, A::Fixed, 4, false, ""},
    // Power.
    {GET_BATTERY_VOLTAGE, "GET_BATTERY_VOLTAGE", "get battery voltage", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getBatteryVoltage"},
    {GET_POWER_STATUS, "GET_POWER_STATUS", "get power status", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "isAuxPower, isCharging"},
    {GET_AUXILIARY_BATTERY_VOLTAGE, "GET_AUXILIARY_BATTERY_VOLTAGE", "get auxiliary battery voltage", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getAuxiliaryBatteryVoltage"},
    // Trigger, external arm input and arm output.
    {SET_TRIG_INPUT_MODE, "SET_TRIG_INPUT_MODE", "set trig input mode", R::Exact, TrigInputConfig::SIZE, L::Unchanged, A::Fixed, TrigInputConfig::SIZE, true, "setTrigInputMode"},
    {GET_TRIG_INPUT_MODE, "GET_TRIG_INPUT_MODE", "get trig input mode", R::None, 0, L::NotApplicable, A::Fixed, TrigInputConfig::SIZE, false, "getTrigInputMode"},
    {SET_TRIG_AUX_OUTPUT_MODE, "SET_TRIG_AUX_OUTPUT_MODE", "set trig aux output mode", R::Exact, 1, L::Unchanged, A::Fixed, 1, true, "setTrigAuxOutputMode"},
    {GET_TRIG_AUX_OUTPUT_MODE, "GET_TRIG_AUX_OUTPUT_MODE", "get trig aux output mode", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "getTrigAuxOutputMode"},
    {GET_TRIG_STATUS, "GET_TRIG_STATUS", "get trig status", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "getTrigStatus"},
    {TRIG, "TRIG", "trig", R::None, 0, L::NotApplicable, A::Empty, 0, false, "trig"},
    {WAIT_FOR_TRIG, "WAIT_FOR_TRIG", "wait for trig", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "waitForTrig"},
    {SET_NOISY_TRIG_CONFIG, "SET_NOISY_TRIG_CONFIG", "set noisy trig config", R::Exact, NoisyTrigConfig::SIZE, L::Unchanged, A::Empty, 0, true, "setNoisyTrigConfig"},
    {GET_NOISY_TRIG_CONFIG, "GET_NOISY_TRIG_CONFIG", "get noisy trig config", R::None, 0, L::NotApplicable, A::Fixed, NoisyTrigConfig::SIZE, false, "getNoisyTrigConfig"},
    {SET_ARM_AUX_INPUT_MODE, "SET_ARM_AUX_INPUT_MODE", "set aux input mode", R::Exact, 4, L::Unchanged, A::Empty, 0, true, "setArmAuxInputMode"},
    {GET_ARM_AUX_INPUT_MODE, "GET_ARM_AUX_INPUT_MODE", "get aux input mode", R::None, 0, L::NotApplicable, A::Fixed, 4, false, ""},
    {SET_ARM_AUX_OUTPUT_MODE, "SET_ARM_AUX_OUTPUT_MODE", "set arm aux output mode", R::Exact, 4, L::Unchanged, A::Empty, 0, true, "setArmAuxOutputMode"},
    {GET_ARM_AUX_OUTPUT_MODE, "GET_ARM_AUX_OUTPUT_MODE", "get arm aux output mode", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getArmAuxOutputMode"},
    // Data, inputs and channels.
    {GET_NUMBER_OF_CHANNELS, "GET_NUMBER_OF_CHANNELS", "get number of channels", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getNumberOfChannels"},
    {GET_SAMPLE_DATA, "GET_SAMPLE_DATA", "get sample data", R::None, 0, L::NotApplicable, A::SampleStream, 0, false, "getDataForAllChannels"},
    {CANCEL_DATA_TRANSFER, "CANCEL_DATA_TRANSFER", "cancel data transfer", R::Any, 0, L::NotApplicable, A::Empty, 0, false, "cancelDataTransfer, endDataAcquisitionSequence"},
    {SET_INPUT_PROPERTIES, "SET_INPUT_PROPERTIES", "set input properties", R::Exact, InputProperties::SIZE, L::Unchanged, A::Empty, 0, true, "setInputProperties"},
    {GET_INPUT_PROPERTIES, "GET_INPUT_PROPERTIES", "get input properties", R::None, 0, L::NotApplicable, A::Fixed, InputProperties::SIZE, false, "getInputProperties"},
    {SET_POWER_SAVE, "SET_POWER_SAVE", "set power save", R::Exact, 1, L::Unchanged, A::Empty, 0, true, "setPowerSave"},
    {GET_POWER_SAVE, "GET_POWER_SAVE", "get power save", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "getPowerSave"},
    {GET_CHANNEL_SAMPLE, "GET_CHANNEL_SAMPLE", "get channel sample", R::Exact, 4, L::AnswerZero, A::Fixed, 4, false, "getChannelSample"},
    {SET_GEOPHONE_TEST_RELAY_STATE, "SET_GEOPHONE_TEST_RELAY_STATE", "set geophone test relay state", R::Exact, GeophoneRelayRequest::SIZE, L::Unchanged, A::Empty, 0, false, "setGeophoneTestRelayState"},
    {GET_GEOPHONE_TEST_RELAY_STATE, "GET_GEOPHONE_TEST_RELAY_STATE", "get geophone test relay state", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "getGeophoneTestRelayState"},
    {GET_REFERENCE_CHANNEL, "GET_REFERENCE_CHANNEL", "get reference channel", R::Exact, 4, L::MinusOne, A::Fixed, 4, false, "getReferenceChannel"},
    // Filters and DC correction.
    {SET_FILTER_LOW_CUT_ENABLE, "SET_FILTER_LOW_CUT_ENABLE", "set filter low cut enable", R::NotChecked, 1, L::NotApplicable, A::Empty, 0, true, "setFilterLowCut"},
    {GET_FILTER_LOW_CUT_ENABLE, "GET_FILTER_LOW_CUT_ENABLE", "get filter low cut enable", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getFilterLowCutEnabled"},
    {SET_FILTER_LOW_CUT_SLOPE, "SET_FILTER_LOW_CUT_SLOPE", "set filter low cut slope", R::NotChecked, 4, L::NotApplicable, A::Fixed, 4, true, "setFilterLowCut"},
    {GET_FILTER_LOW_CUT_SLOPE, "GET_FILTER_LOW_CUT_SLOPE", "get filter low cut slope", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getFilterLowCutSlope"},
    {SET_FILTER_LOW_CUT_CUTOFF, "SET_FILTER_LOW_CUT_CUTOFF", "set filter low cut cutoff", R::NotChecked, 4, L::NotApplicable, A::Fixed, 4, true, "setFilterLowCut"},
    {GET_FILTER_LOW_CUT_CUTOFF, "GET_FILTER_LOW_CUT_CUTOFF", "get filter low cut cutoff", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getFilterLowCutCutOff"},
    {SET_FILTER_NOTCH_ENABLE, "SET_FILTER_NOTCH_ENABLE", "set filter notch enable", R::NotChecked, 1, L::NotApplicable, A::Empty, 0, true, "setFilterNotch"},
    {GET_FILTER_NOTCH_ENABLE, "GET_FILTER_NOTCH_ENABLE", "get filter notch enable", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getFilterNotch"},
    {SET_FILTER_NOTCH_FREQUENCY, "SET_FILTER_NOTCH_FREQUENCY", "set filter notch frequency", R::NotChecked, 4, L::NotApplicable, A::Fixed, 4, true, "setFilterNotchFrequency"},
    {GET_FILTER_NOTCH_FREQUENCY, "GET_FILTER_NOTCH_FREQUENCY", "get filter notch frequency", R::None, 0, L::NotApplicable, A::Fixed, 4, false, "getFilterNotchFrequency"},
    {SET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE, "SET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE", "set calibrated dc offset correction enable", R::Exact, 1, L::Unchanged, A::Empty, 0, true, "setChannelDCRemovalState"},
    {GET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE, "GET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE", "get calibrated dc offset correction enable", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "getChannelDCRemovalState"},
    {SET_DC_REMOVAL_ENABLE, "SET_DC_REMOVAL_ENABLE", "set dc removal enable", R::Exact, 1, L::Unchanged, A::Empty, 0, true, "setMeasuredDCRemovalState"},
    {GET_DC_REMOVAL_ENABLE, "GET_DC_REMOVAL_ENABLE", "get dc removal enable", R::None, 0, L::NotApplicable, A::Fixed, 1, false, "getMeasuredDCRemovalState"},
    {GET_CHANNEL_CALIBRATION, "GET_CHANNEL_CALIBRATION", "get channel calibration", R::Exact, ChannelCalibrationRequest::SIZE, L::Empty, A::Fixed, ChannelCalibration::SIZE, false, "getChannelCalibration"},
    // Keys, lock, versions, status and boards.
    {GET_SCANCODE, "GET_SCANCODE", "get scancode", R::None, 0, L::NotApplicable, A::Fixed, 1, false, ""},
    {GET_KEYPAD_KEYSTATE, "GET_KEYPAD_KEYSTATE", "get keypad keystate", R::None, 0, L::NotApplicable, A::Fixed, 5, false, ""},
    {GET_NEW_LOCK_ID, "GET_NEW_LOCK_ID", "get new lock id", R::None, 0, L::NotApplicable, A::Fixed, 4, false, ""},
    {LOCK_DRIVER, "LOCK_DRIVER", "lock driver", R::Exact, LockRequest::SIZE, L::AnswerZero, A::Fixed, 4, false, ""},
    {QUERY_LOCK, "QUERY_LOCK", "query lock", R::None, 0, L::NotApplicable, A::Fixed, 4, false, ""},
    {GET_DRIVER_VERSION_INFO, "GET_DRIVER_VERSION_INFO", "get driver version info", R::None, 0, L::NotApplicable, A::Fixed, VersionArray::SIZE, false, "getDriverVersion"},
    {GET_STATUS, "GET_STATUS", "get_status", R::None, 0, L::NotApplicable, A::Fixed, DriverStatus::SIZE, false, "getStatus"},
    {GET_BOARD_STATUS, "GET_BOARD_STATUS", "get_board_status", R::Exact, 4, L::Empty, A::Fixed, BoardStatus::SIZE, false, "getBoardStatus"},
    {GET_BOARD_SW_VERSION, "GET_BOARD_SW_VERSION", "get board sw version", R::Exact, 4, L::Empty, A::Text, BOARD_INFO_TEXT_MAX, false, "getBoardSWVersion"},
    {GET_BOARD_FPGA_VERSION, "GET_BOARD_FPGA_VERSION", "get board fpga version", R::Exact, 4, L::Empty, A::Text, BOARD_INFO_TEXT_MAX, false, "getBoardFPGAVersion"},
    {GET_BOARD_SERIAL, "GET_BOARD_SERIAL", "get board serial", R::Exact, 4, L::Empty, A::Text, BOARD_SERIAL_TEXT_MAX, false, "getBoardSerial"},
    {SET_CONFIG, "SET_CONFIG", "set config", R::BoardAndText, kTextMax, L::Empty, A::Fixed, 4, false, "setBoardConfiguration"},
    {GET_CONFIG, "GET_CONFIG", "get config", R::Exact, 4, L::Empty, A::Text, CONFIG_ANSWER_MAX, false, "getBoardConfiguration"},
    // GPS and board tests.
    {GET_GPS_DATA, "GET_GPS_DATA", "get gps data", R::None, 0, L::NotApplicable, A::FixedOrEmpty, GpsData::SIZE, false, "isGPSAvailable, getGPSLocation, getGPSQuality, getGPSSNR"},
    {TEST_GET_DIP_SWITCH, "TEST_GET_DIP_SWITCH", "test get dip switch", R::Exact, 4, L::Empty, A::FixedOrEmpty, 4, false, "testGetDIPSwitch"},
    {TEST_SET_REGISTER, "TEST_SET_REGISTER", "test set register", R::Exact, RegisterWriteRequest::SIZE, L::Empty, A::Fixed, 4, false, "testSetRegister"},
    {TEST_GET_REGISTER, "TEST_GET_REGISTER", "test get register", R::Exact, RegisterReadRequest::SIZE, L::Empty, A::Fixed, RegisterReadAnswer::SIZE, false, "testGetRegister"},
}};

// Compares each row with the one before it and stops at the first pair that does not rise. Being
// constexpr, it can run inside the static_assert below, so the order costs nothing at run time and
// a misplaced row stops the build instead of making a lookup miss.
constexpr bool InCodeOrder()
{
    // Starts at 1 because each step looks back at i - 1. The test is >= and not >, so a repeated
    // code fails as well: codes 3, 5, 5 pass at i = 1 (3 < 5) and fail at i = 2 (5 >= 5). With
    // duplicates, the search below would only ever find the first of the two rows.
    for (std::size_t i = 1; i < kCommands.size(); ++i)
        if (kCommands[i - 1].code >= kCommands[i].code)
            return false;
    // Reached only when each code is greater than the one before, so the codes are sorted and
    // unique.
    return true;
}
// FindClientCommand relies on this: a binary search over unsorted rows could miss a command that
// is in the table. It also catches a count set too high, since the array then ends in a
// zero-filled row whose code 0 cannot be greater than the code before it.
static_assert(InCodeOrder(), "the command table must be sorted by code");

} // namespace

// Gives the whole table for walking through, in ascending code order. The span is a view and
// copies nothing; it points at a constant with static storage, so it and the rows it refers to can
// be kept for as long as the program runs, and callers can read but not change them.
std::span<const ClientCommandInfo> ClientCommands()
{
    // The span takes its length from the array, so it follows CLIENT_COMMAND_COUNT without a
    // change here.
    return kCommands;
}

// Looks a code up by binary search and returns its row, or null when the table has no such code. A
// code read from a request can be any 16-bit value, so callers must check for null before using
// the row. The pointer leads into the constant table itself: it stays valid for the whole run,
// must not be freed, and two lookups of the same code give the same pointer.
const ClientCommandInfo* FindClientCommand(std::uint16_t code)
{
    // lower_bound finds the first row whose code is not less than the wanted one, halving the
    // range each time, which takes about seven comparisons for this table. The lambda takes a row
    // on the left and a bare code on the right, the order in which lower_bound calls it, so no
    // dummy row has to be built for the search.
    auto it = std::lower_bound(kCommands.begin(), kCommands.end(), code,
                               [](const ClientCommandInfo& c, std::uint16_t v) { return c.code < v; });
    // The row found may be a neighbour, so its code is compared again. With codes 2, 4 and 7, a
    // search for 5 stops at 7 and gives null, while a search for 9 stops at end(). The end() test
    // must come first, as that position has no row to read. &*it turns the iterator, which need
    // not be a plain pointer, into one.
    return it != kCommands.end() && it->code == code ? &*it : nullptr;
}

// For text output such as messages: unlike FindClientCommand it gives a printable string for any
// code, so the result can go straight to a %s. The string must not be freed.
const char* ClientCommandName(std::uint16_t code)
{
    const ClientCommandInfo* c = FindClientCommand(code);
    // Unlisted codes all share this one text, so it does not tell which code came in; a caller
    // that needs that must print the number as well, and one that must act on an unlisted code
    // should test FindClientCommand for null rather than compare strings.
    return c ? c->name : "<unknown>";
}
