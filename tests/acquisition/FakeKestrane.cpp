// The scriptable driver library of the acquisition unit tests.
#include "FakeKestrane.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace fake_kestrane {
namespace {

// Guards both gScript and gCalls. It is not recursive, so the helpers that run under it (Log,
// MinimumBufferSize, BoardText, Trigger) must not lock it again.
std::mutex gMutex;
Script gScript;
std::vector<std::string> gCalls;

// The caller must already hold gMutex, since this appends to gCalls unlocked. A text longer than
// 255 characters is cut to fit the buffer.
template <typename... Args>
void Log(const char* format, Args... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  gCalls.emplace_back(text);
}

// The result is in bytes: the default script gives 24 x 1000 x 4 = 96000. It takes the script as
// an argument and does not lock, so driver functions can call it while they hold the mutex.
int MinimumBufferSize(const Script& s) {
  if (s.bufferSize) return *s.bufferSize;
  return s.channels * s.sampleCount * 4;
}

}  // namespace

void Reset() {
  std::lock_guard<std::mutex> lock(gMutex);
  gScript = Script();
  gCalls.clear();
}

// `change` runs with gMutex held, so it must set fields only: a call from it to Current, Calls or
// a driver function would lock the mutex a second time.
void Configure(const std::function<void(Script&)>& change) {
  std::lock_guard<std::mutex> lock(gMutex);
  change(gScript);
}

Script Current() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gScript;
}

std::vector<std::string> Calls() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gCalls;
}

void ClearCalls() {
  std::lock_guard<std::mutex> lock(gMutex);
  gCalls.clear();
}

// Calls() hands over a copy, so the search runs without the lock. The whole text before '(' must
// equal `name`: "setFilterNotch" finds "setFilterNotch(1)" but not "setFilterNotchFrequency(50)".
std::vector<std::string> CallsNamed(const std::string& name) {
  std::vector<std::string> named;
  for (const std::string& call : Calls()) {
    if (call.compare(0, call.find('('), name) == 0) named.push_back(call);
  }
  return named;
}

}  // namespace fake_kestrane

using fake_kestrane::gCalls;
using fake_kestrane::gMutex;
using fake_kestrane::gScript;
using fake_kestrane::Log;

// Holds the mutex to the end of the enclosing function, so the log entry and the script access of
// one driver call cannot be split by another thread.
#define FAKE_LOCK std::lock_guard<std::mutex> fake_lock(gMutex)

extern "C" {

bool openDeviceDriver(void) {
  FAKE_LOCK;
  Log("openDeviceDriver()");
  return gScript.openSucceeds;
}

void getApiVersionArray(int v[4]) {
  FAKE_LOCK;
  Log("getApiVersionArray()");
  v[0] = 2, v[1] = 7, v[2] = 0, v[3] = 0;
}

// Leaves the script as it is: armed, triggered and the other states survive a close until Reset or
// a later call changes them.
bool closeDeviceDriver(void) {
  FAKE_LOCK;
  Log("closeDeviceDriver()");
  return true;
}

void getDriverVersionArray(int v[4]) {
  FAKE_LOCK;
  Log("getDriverVersionArray()");
  if (!gScript.serverAnswers) {
    v[0] = v[1] = v[2] = v[3] = 0;
    return;
  }
  v[0] = 2, v[1] = 7, v[2] = 2, v[3] = 0;
}

int getStatus(int* boards) {
  FAKE_LOCK;
  Log("getStatus()");
  if (boards) *boards = gScript.boardCount;
  return gScript.statusFlags;
}

// The board number is logged but not checked against boardCount, so every board reports the same
// healthy link.
int getBoardStatus(int board, int* ch, int* err, int* trig) {
  FAKE_LOCK;
  Log("getBoardStatus(%d)", board);
  if (ch) *ch = 12;
  if (err) *err = 0;
  if (trig) *trig = 0;
  return BOARD_LINK_UP;
}

// The caller holds the lock. The text is cut to size - 1 characters and terminated; a null or
// empty buffer still leaves a log entry.
static void BoardText(const char* name, int board, char* buf, int size, const char* text) {
  Log("%s(%d)", name, board);
  if (buf && size > 0) std::snprintf(buf, static_cast<size_t>(size), "%s", text);
}

void getBoardSWVersion(int board, char* buf, int size) {
  FAKE_LOCK;
  BoardText("getBoardSWVersion", board, buf, size, "SW 1.2");
}

void getBoardFPGAVersion(int board, char* buf, int size) {
  FAKE_LOCK;
  BoardText("getBoardFPGAVersion", board, buf, size, "FPGA 3.4");
}

void getBoardSerial(int board, char* buf, int size) {
  FAKE_LOCK;
  BoardText("getBoardSerial", board, buf, size, "SIM-0001");
}

float getBatteryVoltage(void) {
  FAKE_LOCK;
  Log("getBatteryVoltage()");
  return gScript.batteryVoltage;
}

float getAuxiliaryBatteryVoltage(void) {
  FAKE_LOCK;
  Log("getAuxiliaryBatteryVoltage()");
  return gScript.auxBatteryVoltage;
}

bool isAuxPower(void) {
  FAKE_LOCK;
  Log("isAuxPower()");
  return gScript.auxPower;
}

bool isCharging(void) {
  FAKE_LOCK;
  Log("isCharging()");
  return gScript.charging;
}

void setPowerSave(bool on) {
  FAKE_LOCK;
  Log("setPowerSave(%d)", on ? 1 : 0);
  gScript.powerSave = on;
}

bool getPowerSave(void) {
  FAKE_LOCK;
  Log("getPowerSave()");
  return gScript.powerSave;
}

void setLcdBacklight(int level) {
  FAKE_LOCK;
  Log("setLcdBacklight(%d)", level);
}

int getLcdBacklight(void) {
  FAKE_LOCK;
  Log("getLcdBacklight()");
  return 1;
}

bool isGPSAvailable(void) {
  FAKE_LOCK;
  Log("isGPSAvailable()");
  return gScript.gpsAnswers;
}

bool getGPSLocation(double* lat, double* lon, double* alt) {
  FAKE_LOCK;
  Log("getGPSLocation()");
  // Without GPS the outputs keep the caller's values, unlike getGPSQuality, which writes them and
  // then answers false.
  if (!gScript.gpsAnswers) return false;
  if (lat) *lat = gScript.latitude;
  if (lon) *lon = gScript.longitude;
  if (alt) *alt = gScript.altitude;
  return true;
}

bool getGPSQuality(int* fix, int* inUse, int* inView) {
  FAKE_LOCK;
  Log("getGPSQuality()");
  // A failed answer still writes something, as a driver that cleared nothing might.
  if (fix) *fix = gScript.gpsFix;
  if (inUse) *inUse = gScript.gpsInUse;
  if (inView) *inView = gScript.gpsInView;
  return gScript.gpsAnswers;
}

bool getGPSSNR(double* snr, int* ids, int count) {
  FAKE_LOCK;
  Log("getGPSSNR(%d)", count);
  if (!gScript.gpsAnswers) return false;
  // Fills the smaller of `count` and gpsInView entries and leaves the rest untouched. With count
  // 12 and two satellites in view, snr gets 30 and 31, ids 1 and 2.
  for (int i = 0; i < count && i < gScript.gpsInView; ++i) {
    if (snr) snr[i] = 30 + i;
    if (ids) ids[i] = i + 1;
  }
  return true;
}

bool setupSampleAcquisition(int* interval_us, int* count, int* delay) {
  FAKE_LOCK;
  // All three pointers must be valid, as they are read before anything is decided.
  Log("setupSampleAcquisition(%d, %d, %d)", *interval_us, *count, *delay);
  if (!gScript.setupAccepted) return false;
  // The count alone is kept; it drives both the buffer size and the split of the data into
  // channels. A refused set-up keeps the previous count.
  gScript.sampleCount = *count;
  return true;
}

void getSampleIntervalInfo(int interval_us, int* cutoff_hz, int* slope_db, float* gain,
                           int* delay_samples) {
  FAKE_LOCK;
  Log("getSampleIntervalInfo(%d)", interval_us);
  // Integer division: 250 us gives 1600 Hz. The test for a positive interval also prevents a
  // division by zero.
  if (cutoff_hz) *cutoff_hz = interval_us > 0 ? 400000 / interval_us : 0;
  if (slope_db) *slope_db = 48;
  if (gain) *gain = 1.0f;
  if (delay_samples) *delay_samples = 30;
}

bool setSamplingState(bool on) {
  FAKE_LOCK;
  Log("setSamplingState(%d)", on ? 1 : 0);
  gScript.samplingOn = on;
  // Returns the new state, so switching off answers false.
  return on;
}

bool getSamplingState(void) {
  FAKE_LOCK;
  Log("getSamplingState()");
  // The order of the checks matters: sampling switched on by hand wins over the trigger countdown
  // and does not use it up. Otherwise samplingPolls = 2 gives true, true, then false after a
  // trigger.
  if (gScript.samplingOn) return true;
  if (!gScript.triggered) return false;
  if (gScript.samplingLeft < 0) return true;
  if (gScript.samplingLeft == 0) return false;
  --gScript.samplingLeft;
  return true;
}

int getNumberOfChannels(void) {
  FAKE_LOCK;
  Log("getNumberOfChannels()");
  return gScript.channels;
}

int getMinimumDataBufferSizeForAllChannels(void) {
  FAKE_LOCK;
  Log("getMinimumDataBufferSizeForAllChannels()");
  return fake_kestrane::MinimumBufferSize(gScript);
}

int getDataForAllChannels(int* buffer, int bufferSize) {
  FAKE_LOCK;
  Log("getDataForAllChannels(%d)", bufferSize);
  const int size = fake_kestrane::MinimumBufferSize(gScript);
  // A buffer that is too small gets no data at all, not a partial transfer.
  if (gScript.transferFails || !buffer || bufferSize < size) return 0;
  const int samples = size / 4;
  // Data lies channel after channel. With 1000 samples each, i = 2005 is c = 2, j = 5 and holds
  // 3005 by default. A count of zero puts everything in channel 0, which also avoids dividing by
  // zero.
  const int perChannel = gScript.sampleCount > 0 ? gScript.sampleCount : samples;
  for (int i = 0; i < samples; ++i) {
    const int c = i / perChannel, j = i % perChannel;
    // gScript.sample is called with the mutex held, so it must not call back into this library.
    buffer[i] = gScript.sample ? gScript.sample(c, j) : (c + 1) * 1000 + j;
  }
  return size;
}

bool cancelDataTransfer(void) {
  FAKE_LOCK;
  Log("cancelDataTransfer()");
  return true;
}

bool getChannelSample(int channel, int* value) {
  FAKE_LOCK;
  Log("getChannelSample(%d)", channel);
  if (!value || channel < 0) return false;
  *value = gScript.channelSample ? gScript.channelSample(channel) : 100 + channel;
  return true;
}

void setArmState(bool armed) {
  FAKE_LOCK;
  Log("setArmState(%d)", armed ? 1 : 0);
  // The ignored request is already in the log, so a test can see both the attempt and the
  // instrument still armed.
  if (!armed && gScript.disarmIgnored) return;
  gScript.armed = armed;
  // Arming forgets the last trigger. Disarming does not, so getTrigStatus can still answer true
  // afterwards.
  if (armed) gScript.triggered = false;
}

bool getArmState(void) {
  FAKE_LOCK;
  Log("getArmState()");
  return gScript.armed;
}

bool setTrigInputMode(unsigned mode, int* level) {
  FAKE_LOCK;
  Log("setTrigInputMode(%u, %d)", mode, level ? *level : -1);
  return mode < 6;
}

void setTrigAuxOutputMode(bool on) {
  FAKE_LOCK;
  Log("setTrigAuxOutputMode(%d)", on ? 1 : 0);
}

// Reloads the countdown from samplingPolls, so each trigger starts a full sampling period. Called
// with the mutex held.
static void Trigger() {
  gScript.triggered = true;
  gScript.samplingLeft = gScript.samplingPolls;
}

bool getTrigStatus(void) {
  FAKE_LOCK;
  Log("getTrigStatus()");
  // Polls count down only while armed and not yet triggered: trigAfterPolls = 2 gives false,
  // false, true. The counter then stays at 0, so after another arming the first poll triggers at
  // once unless the script is changed.
  if (!gScript.triggered && gScript.armed && gScript.trigAfterPolls >= 0) {
    if (gScript.trigAfterPolls == 0) {
      Trigger();
    } else {
      --gScript.trigAfterPolls;
    }
  }
  return gScript.triggered;
}

void trig(void) {
  FAKE_LOCK;
  Log("trig()");
  // A software trigger on a disarmed instrument is logged and otherwise ignored.
  if (gScript.armed) Trigger();
}

// Does not block: it reports the trigger state of the moment.
bool waitForTrig(void) {
  FAKE_LOCK;
  Log("waitForTrig()");
  return gScript.triggered;
}

void setNoisyTrigConfig(int t1_ms, int t2_ms, int level) {
  FAKE_LOCK;
  Log("setNoisyTrigConfig(%d, %d, %d)", t1_ms, t2_ms, level);
}

void setArmAuxInputMode(int mode, ExtArmCallback callback) {
  FAKE_LOCK;
  Log("setArmAuxInputMode(%d, %s)", mode, callback ? "callback" : "null");
  gScript.armInputMode = mode;
  // Kept but not called here. A test takes it from Current() and calls it itself, outside the
  // lock, so that the callback may use driver functions.
  gScript.armCallback = callback;
}

void setArmAuxOutputMode(bool on) {
  FAKE_LOCK;
  Log("setArmAuxOutputMode(%d)", on ? 1 : 0);
}

bool setInputProperties(int range, int gain, int mode) {
  FAKE_LOCK;
  Log("setInputProperties(%d, %d, %d)", range, gain, mode);
  return gScript.inputAccepted;
}

bool getChannelCalibration(int channel, int range, int gain, int* offset, double* scale) {
  FAKE_LOCK;
  Log("getChannelCalibration(%d, %d, %d)", channel, range, gain);
  // A failing channel leaves offset and scale unwritten. For channel 2 a success gives offset -12
  // and scale 3e-7.
  if (gScript.failingCalibration.count(channel)) return false;
  *offset = -(10 + channel);
  *scale = (1 + channel) * 1e-7;
  return true;
}

int getReferenceChannel(int n) {
  FAKE_LOCK;
  Log("getReferenceChannel(%d)", n);
  // Channels count on from the first: with referenceChannel 12, n = 1 gives 13. Without a trigger
  // board every n gives -1.
  return gScript.referenceChannel >= 0 ? gScript.referenceChannel + n : -1;
}

bool setChannelDCRemovalState(bool on) {
  FAKE_LOCK;
  Log("setChannelDCRemovalState(%d)", on ? 1 : 0);
  gScript.channelDCRemoval = on;
  return true;
}

bool getChannelDCRemovalState(void) {
  FAKE_LOCK;
  Log("getChannelDCRemovalState()");
  return gScript.channelDCRemoval;
}

bool setMeasuredDCRemovalState(bool on) {
  FAKE_LOCK;
  Log("setMeasuredDCRemovalState(%d)", on ? 1 : 0);
  gScript.measuredDCRemoval = on;
  return true;
}

bool getMeasuredDCRemovalState(void) {
  FAKE_LOCK;
  Log("getMeasuredDCRemovalState()");
  return gScript.measuredDCRemoval;
}

bool setFilterLowCut(bool enable, int* slope_db, int* cutoff_hz) {
  FAKE_LOCK;
  // A null pointer shows as -1 in the log, which tells it apart from a value passed as 0.
  Log("setFilterLowCut(%d, %d, %d)", enable ? 1 : 0, slope_db ? *slope_db : -1,
      cutoff_hz ? *cutoff_hz : -1);
  return true;
}

bool setFilterNotch(bool on) {
  FAKE_LOCK;
  Log("setFilterNotch(%d)", on ? 1 : 0);
  return true;
}

void setFilterNotchFrequency(int hz) {
  FAKE_LOCK;
  Log("setFilterNotchFrequency(%d)", hz);
}

void setGeophoneTestRelayState(int relay, int autoOff) {
  FAKE_LOCK;
  Log("setGeophoneTestRelayState(%d, %d)", relay, autoOff);
}

}  // extern "C"
