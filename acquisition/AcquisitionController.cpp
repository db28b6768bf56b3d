// The controller object and its plain driver wrappers: one driver call each, or the neutral
// value when the controller is not usable.
#include "acquisition/AcquisitionController.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "driver/kestrane.h"
#include "records/TextCodec.h"

namespace {

// Creates the one controller, keeps its link to the acquisition server and forwards plain requests
// to the driver. GetInstance publishes the object in gInstance and opens the driver; DriverOpen
// holds the outcome, and CheckConnection updates it later. From GetApiVersion on, the methods test
// IsAvailable first and reach the driver only behind it, by an early return or by the short
// circuit of && and ?:. IsAvailable also passes with simulated data alone, so such a call can
// reach the library while DriverOpen is false.
std::atomic<AcquisitionController*> gInstance{nullptr};

// Both voltage getters give this without a usable controller; it stands for no reading, not for a
// measured voltage.
constexpr float kNoVoltage = 99.9f;
constexpr int kBoardTextSize = 128;

wxString VersionText(const int v[4]) {
  return TextCodec::CFormat("%d.%d.%d.%d", v[0], v[1], v[2], v[3]);
}

// A board text asked with a cleared 128-byte buffer; the driver always terminates it.
wxString BoardText(void (*read)(int, char*, int), int board) {
  char buffer[kBoardTextSize];
  // Clearing the first byte is enough to give an empty text if the reader writes nothing. The last
  // byte, set after the call, stops length() at 127 characters at most.
  buffer[0] = '\0';
  read(board, buffer, kBoardTextSize);
  buffer[kBoardTextSize - 1] = '\0';
  return TextCodec::Decode(buffer, std::char_traits<char>::length(buffer));
}

}  // namespace

// Only a call that finds gInstance empty opens the driver. A failed opening still leaves a
// controller, which gives neutral values until data are simulated or CheckConnection connects.
AcquisitionController* AcquisitionController::GetInstance() {
  AcquisitionController* controller = gInstance.load();
  if (controller) return controller;
  controller = new AcquisitionController;
  gInstance.store(controller);
  controller->DriverOpen = openDeviceDriver();
  if (controller->DriverOpen) setPowerSave(true);
  return controller;
}

AcquisitionController::Connection AcquisitionController::CheckConnection() {
  // A server that answers never gives version 0.0.0.0: that is the library's neutral answer.
  auto answers = [] {
    int v[4] = {0, 0, 0, 0};
    getDriverVersionArray(v);
    return (v[0] | v[1] | v[2] | v[3]) != 0;
  };
  // Works on DriverOpen rather than IsAvailable, so simulated data never pass for a connection.
  if (DriverOpen) {
    if (answers()) return Connection::Open;
    wxLogMessage("No answer from the acquisition server: connecting again");
    // Cleared before the close, so that IsAvailable already turns callers away while the driver
    // goes down, unless data are simulated. It stays false on both Closed returns below.
    DriverOpen = false;
    closeDeviceDriver();
  }
  if (!openDeviceDriver()) return Connection::Closed;
  if (!answers()) {
    // The driver opened but the server gave no version; closing it lets the next check start from
    // a closed driver.
    closeDeviceDriver();
    return Connection::Closed;
  }
  DriverOpen = true;
  // A new connection starts with power save on, as in GetInstance, whatever SetPowerSave chose
  // before.
  setPowerSave(true);
  wxLogMessage("Connected to the acquisition server");
  return Connection::Reopened;
}

void AcquisitionController::DestroyInstanceForTests() {
  armSink_.store(nullptr);
  // The exchange empties gInstance before the destructor runs, so a later GetInstance cannot
  // return the deleted object.
  delete gInstance.exchange(nullptr);
}

AcquisitionController::~AcquisitionController() { ReleaseRawBuffer(); }

void AcquisitionController::SetSleepFunction(std::function<void(int)> sleep) {
  sleep_ = std::move(sleep);
}

void AcquisitionController::Sleep(int ms) {
  if (sleep_) {
    sleep_(ms);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

// Has no availability test of its own; callers make it first. The clamp keeps the result fit as a
// loop bound: -1 becomes 0 and 72 becomes 60.
int AcquisitionController::ChannelCount() { return std::clamp(getNumberOfChannels(), 0, 60); }

wxString AcquisitionController::GetApiVersion() {
  if (!IsAvailable()) return _("Not available");
  int v[4] = {0, 0, 0, 0};
  getApiVersionArray(v);
  return VersionText(v);
}

wxString AcquisitionController::GetDriverVersion() {
  if (!IsAvailable()) return _("Not installed");
  int v[4] = {0, 0, 0, 0};
  getDriverVersionArray(v);
  return VersionText(v);
}

int AcquisitionController::GetBoardCount() {
  if (!IsAvailable()) return 0;
  int boards = 0;
  // Only the count written through the pointer is used; the returned status word is dropped.
  getStatus(&boards);
  return boards;
}

int AcquisitionController::GetBoardStatus(int board, int* ch, int* err, int* trig) {
  if (!IsAvailable()) {
    for (int* out : {ch, err, trig}) {
      if (out) *out = 0;
    }
    return 0;
  }
  return getBoardStatus(board, ch, err, trig);
}

wxString AcquisitionController::GetBoardSerial(int board) {
  return IsAvailable() ? BoardText(getBoardSerial, board) : wxString();
}

wxString AcquisitionController::GetBoardSWVersion(int board) {
  return IsAvailable() ? BoardText(getBoardSWVersion, board) : wxString();
}

wxString AcquisitionController::GetBoardFPGAVersion(int board) {
  return IsAvailable() ? BoardText(getBoardFPGAVersion, board) : wxString();
}

bool AcquisitionController::IsGPSAvailable() { return IsAvailable() && isGPSAvailable(); }

bool AcquisitionController::GetGPSLocation(double* latitude, double* longitude, double* altitude) {
  // Without a usable controller the && stops before the call, and the outputs keep what the caller
  // had in them. GetGPSSNR and GetChannelSample behave alike.
  return IsAvailable() && getGPSLocation(latitude, longitude, altitude);
}

bool AcquisitionController::GetGPSQuality(int* fix, int* inUse, int* inView) {
  int f = 0, used = 0, seen = 0;
  bool ok = false;
  if (IsAvailable()) {
    ok = getGPSQuality(&f, &used, &seen);
    // Drops whatever a failed call may have written, so that no partial answer reaches the caller.
    if (!ok) f = used = seen = 0;
    // Only the fix is corrected: a 4 from the driver becomes 0, while ok stays true and the other
    // two values pass through.
    if (f < 1 || f > 3) f = 0;
  }
  if (fix) *fix = f;
  if (inUse) *inUse = used;
  if (inView) *inView = seen;
  return ok;
}

bool AcquisitionController::GetGPSSNR(double* snr, int* ids, int count) {
  return IsAvailable() && getGPSSNR(snr, ids, count);
}

bool AcquisitionController::IsAuxPower() { return IsAvailable() && isAuxPower(); }

bool AcquisitionController::IsCharging() { return IsAvailable() && isCharging(); }

float AcquisitionController::GetAuxiliaryBatteryVoltage() {
  return IsAvailable() ? getAuxiliaryBatteryVoltage() : kNoVoltage;
}

float AcquisitionController::GetBatteryVoltage() {
  return IsAvailable() ? getBatteryVoltage() : kNoVoltage;
}

bool AcquisitionController::GetLcdBacklight() { return IsAvailable() && getLcdBacklight() != 0; }

void AcquisitionController::SetLcdBacklight(bool on) {
  if (IsAvailable()) setLcdBacklight(on ? 1 : 0);
}

void AcquisitionController::SetPowerSave(bool on) {
  if (IsAvailable()) setPowerSave(on);
}

bool AcquisitionController::GetPowerSave() { return !IsAvailable() || getPowerSave(); }

bool AcquisitionController::IsOnline() {
  if (!IsAvailable()) return false;
  // Simulated comes first, so with simulated data the driver is not asked for its status here.
  return Simulated || (getStatus(nullptr) & STATUS_BOARDS_ONLINE) != 0;
}

bool AcquisitionController::IsNoisyTrig() {
  if (!IsAvailable()) return false;
  // Read before Simulated is looked at, so unlike IsOnline this asks the driver even with
  // simulated data, where the bit no longer matters. IsEarlyTrig keeps the same order.
  const int status = getStatus(nullptr);
  return Simulated || (status & STATUS_NOISY_TRIG) != 0;
}

bool AcquisitionController::IsEarlyTrig() {
  if (!IsAvailable()) return false;
  const int status = getStatus(nullptr);
  return Simulated || (status & STATUS_EARLY_TRIG) != 0;
}

bool AcquisitionController::GetTrigStatus() { return IsAvailable() && getTrigStatus(); }

bool AcquisitionController::GetSamplingState() { return IsAvailable() && getSamplingState(); }

bool AcquisitionController::WaitForTrig() { return IsAvailable() && waitForTrig(); }

void AcquisitionController::SetArmState(bool armed) {
  if (IsAvailable()) setArmState(armed);
}

bool AcquisitionController::CancelDataTransfer() { return IsAvailable() && cancelDataTransfer(); }

bool AcquisitionController::SetChannelDCRemovalState(bool on) {
  return IsAvailable() && setChannelDCRemovalState(on);
}

bool AcquisitionController::GetChannelDCRemovalState() {
  return IsAvailable() && getChannelDCRemovalState();
}

bool AcquisitionController::SetMeasuredDCRemovalState(bool on) {
  return IsAvailable() && setMeasuredDCRemovalState(on);
}

bool AcquisitionController::GetMeasuredDCRemovalState() {
  return IsAvailable() && getMeasuredDCRemovalState();
}

bool AcquisitionController::GetChannelSample(int channel, int* value) {
  return IsAvailable() && getChannelSample(channel, value);
}

bool AcquisitionController::StartSampling() { return IsAvailable() && setSamplingState(true); }

bool AcquisitionController::StopSampling() { return IsAvailable() && setSamplingState(false); }

void AcquisitionController::SetGeophoneTestRelayState(bool relay, bool autoOff) {
  if (IsAvailable()) setGeophoneTestRelayState(relay ? 1 : 0, autoOff ? 1 : 0);
}

void AcquisitionController::GetSampleIntervalInfo(int interval, int* cutoff, int* slope,
                                                  float* gain, int* delay) {
  // The outputs stay untouched without a usable controller, so a caller has to preset them if it
  // reads them afterwards.
  if (IsAvailable()) getSampleIntervalInfo(interval, cutoff, slope, gain, delay);
}

bool AcquisitionController::SetAnalogTrigLevel(int level) {
  if (!IsAvailable()) return false;
  int copy = level;
  // Mode and level go together, so setting the level also switches the trigger input to analog.
  // The driver takes the level by address; anything written back ends in the copy.
  return setTrigInputMode(TRIG_INPUT_ANALOG, &copy);
}

bool AcquisitionController::SetChannelTrigLevel(int level) {
  if (!IsAvailable()) return false;
  int copy = level;
  // Selects the channel trigger along with its level, replacing the trigger mode set before.
  return setTrigInputMode(TRIG_INPUT_CHANNEL, &copy);
}
