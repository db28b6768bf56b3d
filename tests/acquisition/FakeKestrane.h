// A scriptable stand-in for libkestrane.so: every driver function the acquisition controller
// calls, defined against the real driver/kestrane.h, with a call log. Unit tests link it in place
// of the library. All state sits behind one mutex, so the polling threads and the external-arm
// thread of a test may call the functions while the test changes the script.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/kestrane.h"

namespace fake_kestrane {

struct Script {
  bool openSucceeds = true;
  bool serverAnswers = true;  // false: version questions get the library's neutral 0.0.0.0
  int statusFlags = STATUS_BOARDS_ONLINE;  // getStatus result
  int boardCount = 3;                      // written by getStatus
  int channels = 24;                       // getNumberOfChannels
  int referenceChannel = -1;  // getReferenceChannel(0): the trigger board's first channel; -1 none
  int sampleCount = 1000;                  // samples per channel of the next transfer
  // When set, getMinimumDataBufferSizeForAllChannels answers this instead of channels x count x 4.
  std::optional<int> bufferSize;
  bool transferFails = false;   // getDataForAllChannels answers 0 bytes
  // Sample j of channel c (from 0) in a transfer; default (c + 1) * 1000 + j.
  std::function<int(int c, int j)> sample;

  bool setupAccepted = true;       // setupSampleAcquisition keeps the values
  bool inputAccepted = true;       // setInputProperties
  std::set<int> failingCalibration;  // channels whose getChannelCalibration fails
  // Calibration of a channel: offset -(10 + channel), scale (1 + channel) * 1e-7 V per count.
  bool channelDCRemoval = false;
  bool measuredDCRemoval = false;
  bool powerSave = false;

  bool armed = false;
  bool disarmIgnored = false;  // setArmState(0) leaves the instrument armed
  int trigAfterPolls = -1;     // getTrigStatus true from this poll after arming (-1 never)
  int samplingPolls = 0;       // getSamplingState true this many polls after a trigger (-1 ever)
  bool triggered = false;      // a trigger is pending
  int samplingLeft = 0;        // polls of sampling still to come

  float batteryVoltage = 12.5f;      // getBatteryVoltage
  float auxBatteryVoltage = 13.25f;  // getAuxiliaryBatteryVoltage
  bool auxPower = true;              // isAuxPower
  bool charging = true;              // isCharging
  // The noise monitor: getChannelSample's reading of a channel (from 0); default 100 + channel.
  std::function<int(int channel)> channelSample;
  bool samplingOn = false;  // setSamplingState: getSamplingState answers true while it is on

  bool gpsAnswers = false;
  int gpsFix = 0, gpsInUse = 0, gpsInView = 0;
  double latitude = 0, longitude = 0, altitude = 0;

  ExtArmCallback armCallback = nullptr;  // kept by setArmAuxInputMode
  int armInputMode = 0;
};

// Back to the default script and an empty call log.
void Reset();
// Changes the script under the lock.
void Configure(const std::function<void(Script&)>& change);
// The instrument on its internal battery alone at `volts`: no auxiliary battery (it reads 99.9 V,
// shown as not there), no auxiliary power, not charging.
inline void InternalBatteryAlone(float volts) {
  Configure([volts](Script& s) {
    s.batteryVoltage = volts;
    s.auxBatteryVoltage = 99.9f;
    s.auxPower = false;
    s.charging = false;
  });
}
// A copy of the script.
Script Current();
// The calls so far, one text each ("setArmState(1)").
std::vector<std::string> Calls();
void ClearCalls();
// The calls whose name (the text before '(') is `name`.
std::vector<std::string> CallsNamed(const std::string& name);

}  // namespace fake_kestrane
