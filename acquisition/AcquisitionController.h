// The operator program's one door to the instrument: a process-wide facade over the kestrane
// driver library that sets the boards up, arms, triggers, fetches a shot and stacks it into the
// record, makes simulated shots and runs the geophone test. Without an open driver (and with
// simulated data off) every operation calls nothing in the library and gives a neutral value.
#pragma once

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "records/TraceArray.h"

class AcquisitionEventSink;
class AcquisitionSetup;
class SeismicRecord;

class AcquisitionController {
 public:
  // The controller, made on the first call, which also opens the driver and, when that
  // succeeded, switches power save on. CheckConnection opens it again when it is lost.
  static AcquisitionController* GetInstance();
  // Test hook: deletes the controller and forgets the external-arm sink, so that the next
  // GetInstance makes a fresh one (simulated data off, the driver opened again).
  static void DestroyInstanceForTests();

  virtual ~AcquisitionController();
  AcquisitionController(const AcquisitionController&) = delete;
  AcquisitionController& operator=(const AcquisitionController&) = delete;

  // Simulated data are on or the driver is open: operations reach the driver library.
  bool IsAvailable() const { return Simulated || DriverOpen; }

  // What CheckConnection found.
  enum class Connection { Open, Reopened, Closed };
  // Asks the acquisition server for its version. With no answer the connection is lost (the
  // server restarted) or was never made (it started after the program): the driver is closed
  // and opened again. Open when it answered, Reopened when a new connection answers now, Closed
  // when the server cannot be reached. The library never reconnects by itself; call this only
  // while nothing is armed or transferring (GUI thread).
  Connection CheckConnection();
  // The channel count the boards report (0 to 60); 0 without an open driver.
  int GetChannelCount() { return DriverOpen ? ChannelCount() : 0; }
  // Asks the instrument where its trigger board's channels begin and keeps the geophone
  // channels before them in SystemConfig; nothing without an open driver. The surveys that
  // stay on the geophones (roll-along, optimum offset) ask when they prepare a record and arm.
  void UpdateGeophoneChannels();

  // Versions, boards, power and GPS. Neutral values: "Not available", "Not installed", 0,
  // empty texts, false, 99.9 V.
  wxString GetApiVersion();
  wxString GetDriverVersion();
  int GetBoardCount();
  // The board's flag word; ch, err and trig as the driver writes them (each may be null; set
  // to 0 when the controller is not usable).
  int GetBoardStatus(int board, int* ch, int* err, int* trig);
  wxString GetBoardSerial(int board);
  wxString GetBoardSWVersion(int board);
  wxString GetBoardFPGAVersion(int board);
  bool IsGPSAvailable();
  bool GetGPSLocation(double* latitude, double* longitude, double* altitude);
  // Fix 1, 2 or 3 is passed on, any other value as 0; every output 0 when the driver has no
  // valid answer. Null outputs are skipped.
  bool GetGPSQuality(int* fix, int* inUse, int* inView);
  bool GetGPSSNR(double* snr, int* ids, int count);
  bool IsAuxPower();
  bool IsCharging();
  float GetAuxiliaryBatteryVoltage();
  float GetBatteryVoltage();
  bool GetLcdBacklight();
  void SetLcdBacklight(bool on);
  void SetPowerSave(bool on);
  bool GetPowerSave();  // true when not usable

  // Instrument status. IsOnline, IsNoisyTrig and IsEarlyTrig are true in simulation.
  bool IsOnline();
  bool IsNoisyTrig();
  bool IsEarlyTrig();
  bool GetTrigStatus();
  bool GetSamplingState();
  bool WaitForTrig();
  void SetArmState(bool armed);
  bool CancelDataTransfer();

  // DC corrections, noise monitor sampling and the geophone test relay.
  bool SetChannelDCRemovalState(bool on);
  bool GetChannelDCRemovalState();
  bool SetMeasuredDCRemovalState(bool on);
  bool GetMeasuredDCRemovalState();
  bool GetChannelSample(int channel, int* value);
  bool StartSampling();
  bool StopSampling();
  void SetGeophoneTestRelayState(bool relay, bool autoOff);
  void GetSampleIntervalInfo(int interval, int* cutoff, int* slope, float* gain, int* delay);
  bool SetAnalogTrigLevel(int level);
  bool SetChannelTrigLevel(int level);

  // Places in the cycle; they do nothing.
  void BeforeSampling() {}
  void OnArmed() {}
  void OnDataAcquired() {}

  // Hardware set-up. Setup sends the whole set-up (sampling, input, trigger input and output,
  // filters); false when the sampling set-up failed, the sample interval is not positive, an
  // input field lies outside its values or the controller is not usable.
  bool Setup(const AcquisitionSetup& setup);
  // Re-sends the trigger and arm settings, disarming and re-arming around them.
  bool UpdateTrigSetup(const AcquisitionSetup& setup, AcquisitionEventSink* sink);
  bool SetupSampleAcquisition(int interval, int count, int delay, int time1, int time2, int level);
  bool SetupSampleAcquisition(const AcquisitionSetup& setup);
  bool SetNoisyTrigConfig(int time1, int time2, int level);
  bool SetNoisyTrigConfig(const AcquisitionSetup& setup);
  bool SetInputProperties(int range, int gain, int mode, double impedance);
  bool ApplyInputSetup(const AcquisitionSetup& setup);
  bool SetTrigInputMode(int mode, int level);
  bool SetTrigInputMode(const AcquisitionSetup& setup);
  void SetTrigOutputMode(const AcquisitionSetup& setup);
  void SetArmOutputMode(const AcquisitionSetup& setup);
  void SetFilters(const AcquisitionSetup& setup);
  // Switches the external arm input (setup modes 1 falling, 2 rising edge; anything else off)
  // unless the instrument is armed; its events go to `sink`. Off with no sink (the receiver
  // closes) clears the sink and stops the driver's polling also while armed.
  static void SetArmInputMode(int mode, AcquisitionEventSink* sink);
  // The driver library's external-arm callback (its polling thread): queues EVENT_EXTERNAL_ARM
  // (state 1) or EVENT_CANCEL on the stored sink.
  static void OnExternalArmInput(int state);

  // Arming, transfer and stacking.
  bool Arm();
  void Disarm();
  // Whether the instrument still holds the arm Arm gave it: its arm bit, or the trigger that
  // took it. True when there is nothing to hold (no arm given since the last Disarm, simulated
  // data, no driver). Boards that were reset or reconnected come back unarmed.
  bool HoldsArm();
  // The boards that refused or lost the arm given last, from that arm up to the end of its shot's
  // transfer (the instrument keeps them until the next arm); empty with simulated data.
  std::vector<int> ArmLostBoards();
  // Disarms an arm the boards kept although the program holds none (the server restarted under
  // an armed instrument), so that the next arm is not refused; whether there was one.
  bool ReleaseKeptArm();
  bool Trig();
  // Makes the raw buffer of the next transfer's size ready, its pages resident, so that the shot
  // after the trigger writes into memory already had. Called when the instrument is armed;
  // nothing while a previewed shot waits for its answer, and a buffer of the right size (the
  // last shot's) is kept as it is.
  void PrepareTransfer();
  bool TransferData();
  bool StackData(TraceArray& traces);
  bool DeleteFromStack(TraceArray& traces);
  void SetRecord(const AcquisitionSetup& setup, SeismicRecord* record);
  // Preview stacking, with no second copy of the stack: the stack of the accepted shots stays
  // in the traces. SaveStack, just before a shot is stacked, makes that StackData show the shot
  // alone: each trace takes the shot's samples while the raw buffer takes the trace's stack in
  // their place (a stack of 32-bit samples is whole numbers, exact in both). Where the stack
  // does not fit 32 bits the shot is stacked onto it and shown so, and the raw buffer keeps the
  // shot's own samples to take it off again. AddToSavedStack accepts the shot shown;
  // RestoreStack gives the answer: the stack comes back into the traces, with the shot when it
  // was accepted (stack counts and notes without it when not), and the raw buffer is freed.
  void SaveStack(TraceArray& traces);
  void RestoreStack(TraceArray& traces);
  void AddToSavedStack(TraceArray& traces);
  // Whether a previewed shot waits for its answer, and whether it is shown alone.
  bool IsPreviewPending() const { return preview_ == Preview::Alone || preview_ == Preview::OnTop; }
  bool IsPreviewShownAlone() const { return preview_ == Preview::Alone; }

  // Simulated shot into RawBuffer (bytes written) and the geophone test's whole sequence.
  int GenerateSimulatedData(SeismicRecord* record);
  // The test traces carry the anti-alias filter the instrument reports for the interval.
  bool GeophoneTest(const AcquisitionSetup& setup, int sampleCount, TraceArray& traces);

  // The waits of the geophone test (milliseconds); tests replace it. Null restores the real one.
  void SetSleepFunction(std::function<void(int)> sleep);

  std::atomic<bool> DriverOpen{false};
  bool LastShotDeletable = false;
  int32_t* RawBuffer = nullptr;  // owned mapping; channel after channel
  uint32_t RawBufferSize = 0;    // bytes at RawBuffer
  uint32_t ShotCount = 0;
  std::atomic<bool> Simulated{false};
  SeismicRecord* Record = nullptr;  // not owned

 private:
  AcquisitionController() = default;
  // Logs the noisy-trigger line, corrects the level and sends when usable; whether it sent.
  bool NoisyTrigStep(int time1, int time2, int level);
  // The channel count of the instrument, 0 to 60.
  int ChannelCount();
  void Sleep(int ms);
  // Frees the last shot's samples; it can no longer be taken off the stack.
  void ReleaseRawBuffer();
  // The bytes of the next transfer: in simulation the record's traces and the samples a shot
  // gives each, else the instrument's answer. False when refused (logged when `log`) or, for
  // the instrument, without an open driver.
  bool TransferBytes(uint64_t* needed, bool log);
  // The raw buffer made `needed` bytes long (a buffer of another size is freed first); false
  // when it cannot be had.
  bool SizeRawBuffer(uint64_t needed);

  // Preview stacking: stacks the shot of RawBuffer into the traces for the operator's answer.
  void StackPreview(TraceArray& traces, int channels);

  std::function<void(int)> sleep_;
  bool armGiven_ = false;    // Arm sent the arm and no Disarm followed
  int stackedChannels_ = 0;  // channels in the buffer when the last shot was stacked

  // Where a previewed shot stands: Armed by SaveStack for the next StackData; Alone, the traces
  // hold the shot and RawBuffer their stacks; OnTop, the traces hold stack and shot and
  // RawBuffer the shot.
  enum class Preview { None, Armed, Alone, OnTop };
  struct PreviewTrace {
    unsigned index;        // in the traces
    int64_t block;         // first sample of its block in RawBuffer, -1 without one
    bool subtract;         // negative polarity: the shot was subtracted
    wxString note;         // the note before the shot
  };
  Preview preview_ = Preview::None;
  bool previewAccepted_ = false;
  const TraceArray* previewTraces_ = nullptr;  // the traces the shot is shown in
  std::vector<PreviewTrace> previewed_;        // the traces the shot was counted in
  // The event sink of the external-arm callback; read on the driver library's polling thread.
  static std::atomic<AcquisitionEventSink*> armSink_;
};
