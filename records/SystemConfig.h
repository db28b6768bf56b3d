// What the operator's program knows about its instrument (identity and hardware switches from
// the registry group "/Config"), the per-channel calibration, the geophone constants, the plot
// colours, record and project numbering, and the record and test file names. One per process.
#pragma once

#include <algorithm>
#include <cstddef>

#include <wx/config.h>
#include <wx/string.h>

#include "records/RgbColour.h"

class SystemConfig {
 public:
  // The one object of the process, made (and the registry read) on the first call; never
  // destroyed. No lock: the first call comes during start-up, before any other thread runs.
  static SystemConfig* GetInstance();

  // Every field to its start value, then the registry values. Outside GetInstance only tests
  // make their own objects.
  SystemConfig();
  virtual ~SystemConfig();
  SystemConfig(const SystemConfig&) = delete;
  SystemConfig& operator=(const SystemConfig&) = delete;

  // The group "/System" of the given configuration, then ProjectNumber from the registry.
  // A null configuration does nothing. Load never writes or flushes.
  void Load(wxConfigBase* config);
  // Writes the group "/System", flushes, then writes ProjectNumber to the per-user registry.
  void Save(wxConfigBase* config);

  // Adds one and saves the whole object into the global configuration; returns the new number.
  // With no global configuration set nothing is saved (a log line says so) and none is made.
  // The next number, stored; after kMaxNumber the count starts again at 1.
  int NextRecordNumber();
  int NextProjectNumber();
  // The highest record and project number (eight digits).
  static constexpr int kMaxNumber = 99999999;

  // 12 up to 26 channels, else 24.
  int GetChannelsPerGroup() const;

  // Per-channel calibration (index = channel number - 1); out-of-range indexes are ignored by
  // the setters and answered with 1.0 and 0 by the getters.
  void SetChannelCalibration(int channel, double factor);
  double GetChannelCalibration(int channel) const;
  void SetChannelDCOffset(int channel, int offset);
  int GetChannelDCOffset(int channel) const;

  // The geophone channels 1 to this count: the channels before the trigger board's first
  // channel, as the instrument last answered (SetGeophoneChannels); NumberOfChannels - 2 (at
  // least 1) while no instrument has answered. Roll-along and optimum offset stay on them.
  int GetGeophoneChannels() const;
  // The instrument's answer: the trigger board's first channel counted from 0, which is the
  // number of channels before it. Only an answer within 1 .. NumberOfChannels is kept; any
  // other (no answer, no trigger board) leaves the count as it was. 0 forgets the answer.
  void SetGeophoneChannels(int channels);
  // The first channel after the geophone channels (the first aux channel), 0 when the
  // instrument has none.
  int GetFirstAuxChannel() const;

  // "DAT_%04d.SG2" of RecordNumber.
  static wxString GetRecordFileName();
  // "TEST_%04d-%d.sg2" / "TEST_%04d-%d.LOG", one suffix for both: the first of the suffixes 1
  // to 9 with neither file in the current directory, else the one whose newer file is oldest
  // (the lower suffix on a tie).
  static wxString GetTestRecordFileName();
  static wxString GetTestLogFileName();

  // Reads the registry group "/Config" again (the constructor's second step).
  void ReadRegistry();
  // Whether the registry's NumberOfChannels was there, readable and within 1..kMaxChannels.
  bool RegistryChannelCountUsable() const { return registryChannelCountUsable_; }
  // That count; 0 when it is not usable.
  int RegistryChannelCount() const { return registryChannelCountUsable_ ? registryChannels_ : 0; }
  // The boards' own channel count, answered once they all run: true the first time a count
  // within 1..kMaxChannels is offered (later calls change nothing), and NumberOfChannels becomes
  // it, whatever the registry holds; the caller tells the operator where the two differ
  // (RegistryChannelCount). The calibration arrays, made for the count before, are dropped when
  // it changes (the next set-up sets every channel).
  bool TakeInstrumentChannelCount(int channels);
  // Whether the boards have answered their channel count (TakeInstrumentChannelCount).
  bool BoardsAnswered() const { return boardsAnswered_; }
  // Whether NumberOfChannels is the instrument's: the registry's usable count or the boards'.
  // Until then it is only the stand-in 24.
  bool ChannelCountKnown() const { return registryChannelCountUsable_ || boardsAnswered_; }
  // The highest channel number (and channel count) the operator may choose in a dialog:
  // NumberOfChannels once the count is known, kMaxChannels until then.
  int ChannelLimit() const { return ChannelCountKnown() ? std::max(NumberOfChannels, 1) : kMaxChannels; }
  // The highest channel number (and channel count) a stored setting is judged against: the
  // boards' count once they have answered, kMaxChannels until then. The registry's number alone
  // replaces no stored setting: the boards may prove the setting right, and a replacement
  // written back would stay when the registry is mended.
  int SettingsChannelLimit() const { return boardsAnswered_ ? std::max(NumberOfChannels, 1) : kMaxChannels; }
  // Makes `channels` (1..kMaxChannels) the known channel count, as the boards answering it with
  // a registry holding it would (tests); 0 makes the count unknown again, NumberOfChannels as it
  // is. Other counts change nothing.
  void SetKnownChannelCount(int channels);
  // Makes `channels` (1..kMaxChannels) the registry's count with no answer from the boards yet
  // (tests); the boards' answer is forgotten.
  void SetRegistryChannelCount(int channels);

  int MaxSamplesPerTrace;
  int HighImpedanceEnable;
  int FullScreenModeEnable;
  int CalibratedDCRemoveEnable;
  wxString InstrumentType;
  wxString SerialNumber;
  int NumberOfChannels;
  double* ChannelCalibrationFactors;  // owned, NumberOfChannels entries; null until first set
  int* ChannelDCOffsets;              // owned, NumberOfChannels entries; null until first set
  double InputImpedance;
  double ReceiverSensitivity;
  double ReceiverImpedance;
  RgbColour PlotForegroundColour;
  RgbColour PlotBackgroundColour;
  RgbColour ActivePlotBackgroundColour;
  RgbColour PlotMarkerColour;
  int LCDTimeout;
  int RecordNumber;
  int ProjectNumber;
  bool SaveDataAsFloat;
  bool TimelineAcceleration;
  int AccelerationDelay;
  int PrintoutStretching;

  static constexpr int kMaxChannels = 60;  // five boards of twelve

 private:
  static wxString TestFileName(const char* extension);
  bool registryChannelCountUsable_ = false;
  int registryChannels_ = 0;
  int geophoneChannels_ = 0;  // 0: no instrument answered
  bool boardsAnswered_ = false;
  void ReadProjectNumber();

  // Entries actually allocated in the two calibration arrays.
  std::size_t calibrationSize_ = 0;
  std::size_t offsetSize_ = 0;
};
