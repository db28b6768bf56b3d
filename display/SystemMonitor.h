// The main window's one-second system monitor without its window. A tick reads the instrument
// (GPS, boards, batteries, power) and what the main window holds (acquisition and record windows,
// warnings switched on, record numbers, survey), and gives what the status bar shows (GPS, warning
// letters, both batteries, the low-battery countdown, record or project and shot, survey mode and
// reference channel), how often to beep, and whether to ask the acquisition window to stop and
// save or to shut the instrument down. Its state lives as long as the program.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "records/RgbColour.h"

// The instrument's readings a tick asks for, in this order; the SNR only with a fix and the boards
// only on poll ticks.
class MonitorReadings {
 public:
  virtual ~MonitorReadings() = default;
  virtual bool IsGPSAvailable() = 0;
  // The fix kind (1, 2, 3; anything else is no fix) and the satellites in use; false when the
  // receiver gave no answer.
  virtual bool GetGPSQuality(int* fix, int* inUse) = 0;
  // Up to `count` signal-to-noise ratios in dB; entries the driver does not fill stay as they are.
  virtual bool GetGPSSNR(double* snr, int count) = 0;
  virtual int GetBoardCount() = 0;
  // The board's flag word (0 when it did not answer) and its bad-channel mask.
  virtual int GetBoardStatus(int board, int* badChannels) = 0;
  // Volts; 99.89 or more is no reading.
  virtual double GetAuxiliaryBatteryVoltage() = 0;
  virtual bool IsCharging() = 0;
  // Volts; below 1.5 or 99.89 or more is no reading.
  virtual double GetBatteryVoltage() = 0;
  virtual bool IsAuxPower() = 0;
  // Whether every measurement board is online; an instrument without a driver has nothing to say.
  virtual bool AreBoardsOnline() { return true; }
  // Whether the instrument still holds the arm it was given (asked only while the acquisition
  // window is armed and the boards are online).
  virtual bool HoldsArm() { return true; }
};

// What a tick reads of the main window.
struct MonitorWindows {
  enum class Record { None, Record, Project };

  bool acquisitionWindow = false;   // a window named "AcquisitionViewFrame" exists
  bool acquisitionArmed = false;    // that window's acquisition is ARMED
  bool activeRecordWindow = false;  // the main window has an active record window with a record
  uint32_t activeRecordFlags = 0;   // that record's flags: bit 0 early, bit 1 noisy trigger
  bool noisyTrigWarning = false;    // the acquisition setup's warnings
  bool earlyTrigWarning = false;
  Record acquisitionRecord = Record::None;  // the acquisition window's record
  int recordNumber = 0;                     // its record number
  wxString projectName;                     // its project file name ("co0012.prj")
  int32_t traceFileCount = 0;               // its highest trace-file number
  int nextRecordNumber = 0;                 // the number the next record file gets
  wxString measureModeName;                 // the spread's survey mode name
  int referenceChannel = 0;                 // 1 channel A, 2 channel B, else none
};

// One change of a status-bar field: its background (the text colour is always black), its text,
// or both, the background first.
struct FieldWrite {
  int field = 0;
  std::optional<RgbColour> background;
  std::optional<wxString> text;
};

// What one tick asks of the window.
struct MonitorTick {
  std::vector<FieldWrite> writes;  // in the order they are made
  int beeps = 0;                   // system beeps to sound
  bool stopAndSave = false;        // post EVENT_STOP_AND_SAVE to the acquisition window
  bool autoShutdown = false;       // post ID_AUTO_SHUTDOWN to the main window
  bool countdownEnded = false;     // the countdown was called off: field 2 shows again what
                                   // the acquisition window (or the main window) wrote there
  bool boardsLost = false;         // the boards went offline since the last tick, or, armed,
                                   // they no longer hold the arm

  // The last text and background written into a field this tick, if any.
  std::optional<wxString> TextOf(int field) const;
  std::optional<RgbColour> BackgroundOf(int field) const;
};

class SystemMonitor {
 public:
  // The thresholds in volts and the countdown's length in ticks.
  static constexpr double kNoReading = 99.89;
  static constexpr double kLowestReading = 1.5;
  static constexpr double kAlarmOn = 10.0;
  static constexpr double kAlarmOff = 10.2;
  static constexpr double kShutdownBelow = 9.7;
  static constexpr uint16_t kCountdownStart = 16;
  static constexpr uint16_t kAlarmBeeps = 3;
  static constexpr int kSnrEntries = 32;

  // One tick. `auxBatteryVoltage` (99.91 while there is no reading) and `batteryVoltage` (the
  // smoothed internal voltage, 13.0 while there is no reading) are the main window's.
  MonitorTick Tick(MonitorReadings& instrument, const MonitorWindows& windows,
                   double& auxBatteryVoltage, double& batteryVoltage);

  uint32_t boardPollCounter = 20;  // ticks since the last board poll
  bool boardFault = false;         // a board reported bad channels at the last poll
  bool boardsOnline = true;        // every board was online at the last tick
  bool lowBatteryLatch = false;    // one alarm for both batteries
  uint16_t blinkPhase = 0;         // flipped by each battery field in alarm
  uint16_t lowBatteryBeeps = 0;    // alarm beeps still to sound
  uint16_t chargingPhase = 0;      // "Charging..." on one tick in four
  uint16_t shutdownCountdown = kCountdownStart;

 private:
  wxString GpsField(MonitorReadings& instrument, RgbColour* background);
  void PollBoards(MonitorReadings& instrument);
  // The alarm of one battery field on `volts`: true when this tick shows the low text.
  bool Alarm(double volts, int* beeps);
};
