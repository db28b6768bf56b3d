// Hardware set-up sequences of the controller: the acquisition parameters turned into driver
// calls in a fixed order, and the external-arm callback into the state machine.
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEventSink.h"
#include "acquisition/AcquisitionEvents.h"
#include "driver/kestrane.h"
#include "records/AcquisitionSetup.h"
#include "records/SystemConfig.h"

// Configures the boards from an AcquisitionSetup and routes external-arm signals to an event sink.
// Setup sends the sampling, noisy-trigger, input, trigger and filter settings; UpdateTrigSetup
// sends only trigger and arm settings, between a disarm and a re-arm. Both build on the smaller
// setters, which make no driver call unless IsAvailable holds, and SetInputProperties also brings
// the channel calibration back into SystemConfig. SetArmInputMode stores the receiver in armSink_
// and OnExternalArmInput loads it on the driver's polling thread, which is why it is atomic.
std::atomic<AcquisitionEventSink*> AcquisitionController::armSink_{nullptr};

namespace {

// The setup's trigger modes, in its numbering, with their log lines and the driver's modes.
struct TrigModeRow {
  const char* log;
  unsigned driverMode;
};
// SetTrigInputMode indexes this table with the setup's mode, so the row order must match that
// numbering and the limit of 5 there must match the last row. wxTRANSLATE only marks the texts;
// wxGetTranslation looks them up when they are logged.
constexpr TrigModeRow kTrigModes[] = {
    {wxTRANSLATE("Analog trig input"), TRIG_INPUT_ANALOG},
    {wxTRANSLATE("Make/break trig input"), TRIG_INPUT_MAKE_BREAK},
    {wxTRANSLATE("TTL rising edge trig input"), TRIG_INPUT_TTL_RISING},
    {wxTRANSLATE("TTL falling edge trig input"), TRIG_INPUT_TTL_FALLING},
    {wxTRANSLATE("Channel trig input"), TRIG_INPUT_CHANNEL},
    {wxTRANSLATE("Manual trig input"), TRIG_INPUT_MANUAL},
};

// Indexed by VoltageRange, as the gain lines are by InputGain; the limits 2 and 4 in
// ApplyInputSetup are the last indexes.
constexpr const char* kRangeLines[] = {wxTRANSLATE("Voltage range: 500mV"),
                                       wxTRANSLATE("Voltage range: 5.0V"),
                                       wxTRANSLATE("Voltage range: 12.5V")};
constexpr const char* kGainLines[] = {wxTRANSLATE("Input gain: 0dB"), wxTRANSLATE("Input gain: 12dB"),
                                      wxTRANSLATE("Input gain: 24dB"), wxTRANSLATE("Input gain: 36dB"),
                                      wxTRANSLATE("Input gain: 48dB")};
struct InputModeRow {
  const char* log;
  // In ohms. It ends in SystemConfig; the driver is given the mode's index instead.
  double impedance;
};
constexpr InputModeRow kInputModes[] = {{wxTRANSLATE("Input mode: 3kOhms"), 3000.0},
                                        {wxTRANSLATE("Input mode: 20kOhms"), 20000.0},
                                        {wxTRANSLATE("Input mode: high"), 10000000.0}};

// The trigger level the set-up sequences send with the setup's trigger mode.
int TrigLevel(const AcquisitionSetup& setup) {
  if (setup.TrigInputMode == SETUP_TRIG_ANALOG) return setup.TrigInputLevel;
  if (setup.TrigInputMode == SETUP_TRIG_CHANNEL) return setup.ChannelTrigInputLevel;
  // Modes other than analog and channel take no level from the setup.
  return 0;
}

}  // namespace

bool AcquisitionController::NoisyTrigStep(int time1, int time2, int level) {
  wxLogMessage("setTrigInputMode(%d, %d, %d)", time1, time2, level);
  // The level sent lies between 1 and 100: 0 becomes 1 and 250 becomes 100. A negative level such
  // as -5 also becomes 100, because the cast turns it into a huge unsigned number. The log line
  // above shows the level before this correction.
  if (level == 0) level = 1;
  if (static_cast<unsigned>(level) > 100u) level = 100;
  if (!IsAvailable()) return false;
  setNoisyTrigConfig(std::max(time1, 0), std::max(time2, 0), level);
  return true;
}

bool AcquisitionController::SetNoisyTrigConfig(int time1, int time2, int level) {
  return NoisyTrigStep(time1, time2, level);
}

bool AcquisitionController::SetNoisyTrigConfig(const AcquisitionSetup& setup) {
  return NoisyTrigStep(setup.NoisyTrigWarningTime1, setup.NoisyTrigWarningTime2,
                       setup.NoisyTrigWarningLevel);
}

bool AcquisitionController::SetupSampleAcquisition(int interval, int count, int delay, int time1,
                                                   int time2, int level) {
  if (!IsAvailable()) return false;
  // The driver gets the addresses of this method's own copies, so a value it adjusts does not
  // reach the caller.
  const bool ok = setupSampleAcquisition(&interval, &count, &delay);
  // Sent only after an accepted sampling set-up; its own result does not change the return value.
  if (ok) NoisyTrigStep(time1, time2, level);
  return ok;
}

bool AcquisitionController::SetupSampleAcquisition(const AcquisitionSetup& setup) {
  return SetupSampleAcquisition(setup.SampleInterval, setup.NoOfSamples, setup.GetDelayInSamples(),
                                setup.NoisyTrigWarningTime1, setup.NoisyTrigWarningTime2,
                                setup.NoisyTrigWarningLevel);
}

// False means that the controller is not usable or a value is out of range. A refusal by the
// driver still returns true, so the result does not tell whether the inputs changed.
bool AcquisitionController::SetInputProperties(int range, int gain, int mode, double impedance) {
  if (!IsAvailable()) return false;
  if (static_cast<unsigned>(range) > 2u || gain < 0 || gain > 4 || mode < 0 || mode > 2) return false;
  wxLogMessage("setInputProperties(%d, %d, %d)", range, gain, mode);
  // A refused setting keeps the calibration and impedance that go with the inputs in force.
  if (!setInputProperties(range, gain, mode)) return true;
  SystemConfig* config = SystemConfig::GetInstance();
  const int channels = ChannelCount();
  for (int i = 0; i < channels; ++i) {
    int offset = 0;
    double scale = 0.0;
    double factor = 1.0;
    // The calibration is asked for this range and gain, so it has to be read again after a change
    // of either.
    if (getChannelCalibration(i, range, gain, &offset, &scale)) {
      // For example, a scale of 0.00000025 volts per count is stored as 0.25 microvolts per count.
      // Without a calibration the channel gets factor 1.0 and offset 0, so no value from an
      // earlier range or gain stays behind.
      factor = scale * 1000000.0;  // volts per count -> microvolts per count
    } else {
      offset = 0;
    }
    config->SetChannelDCOffset(i, offset);
    config->SetChannelCalibration(i, factor);
  }
  config->InputImpedance = impedance;
  return true;
}

void AcquisitionController::UpdateGeophoneChannels() {
  // Tests DriverOpen, not IsAvailable: simulated data alone leave the stored count as it is.
  if (!DriverOpen) return;
  // The trigger board's first channel, counted from 0, is the count of channels before it.
  SystemConfig::GetInstance()->SetGeophoneChannels(getReferenceChannel(0));
}

// Checks each field just before using it as a table index, and sends nothing until all three have
// passed. With range 1 and gain 5 the 5.0V line is logged, then false is returned and the driver
// keeps its inputs.
bool AcquisitionController::ApplyInputSetup(const AcquisitionSetup& setup) {
  if (setup.VoltageRange < 0 || setup.VoltageRange > 2) return false;
  wxLogMessage("%s", wxGetTranslation(kRangeLines[setup.VoltageRange]));
  if (setup.InputGain < 0 || setup.InputGain > 4) return false;
  wxLogMessage("%s", wxGetTranslation(kGainLines[setup.InputGain]));
  if (setup.InputMode < 0 || setup.InputMode > 2) return false;
  const InputModeRow& mode = kInputModes[setup.InputMode];
  wxLogMessage("%s", wxGetTranslation(mode.log));
  return SetInputProperties(setup.VoltageRange, setup.InputGain, setup.InputMode, mode.impedance);
}

bool AcquisitionController::SetTrigInputMode(int mode, int level) {
  // The cast makes one test cover both ends: -1 becomes the largest unsigned value and is refused
  // like 6.
  if (static_cast<unsigned>(mode) > 5u) return false;
  const TrigModeRow& row = kTrigModes[mode];
  wxLogMessage("%s", wxGetTranslation(row.log));
  wxLogMessage("setTrigInputMode(%d, %d)", static_cast<int>(row.driverMode), level);
  // Comes after the log lines, so mode and level are logged even when nothing is sent.
  if (!IsAvailable()) return false;
  int copy = level;
  return setTrigInputMode(row.driverMode, &copy);
}

bool AcquisitionController::SetTrigInputMode(const AcquisitionSetup& setup) {
  return SetTrigInputMode(setup.TrigInputMode, TrigLevel(setup));
}

void AcquisitionController::SetTrigOutputMode(const AcquisitionSetup& setup) {
  if (!IsAvailable()) return;
  wxLogMessage("SetTrigOutputMode(%d);", setup.TrigOutputMode);
  // True selects the rising edge; any other TrigOutputMode value passes false.
  setTrigAuxOutputMode(setup.TrigOutputMode == SETUP_OUT_TTL_RISING);
}

void AcquisitionController::SetArmOutputMode(const AcquisitionSetup& setup) {
  if (!IsAvailable()) return;
  wxLogMessage("SetArmOutputMode(%d);", setup.ArmOutputMode);
  // UpdateTrigSetup sends this setting; Setup does not.
  setArmAuxOutputMode(setup.ArmOutputMode == SETUP_OUT_TTL_RISING);
}

void AcquisitionController::SetArmInputMode(int mode, AcquisitionEventSink* sink) {
  wxLogMessage("SetArmInputMode(%d);", mode);
  // Makes the controller, and so tries to open the driver, if there is none yet.
  AcquisitionController* controller = GetInstance();
  const bool switchOn = mode == SETUP_ARM_TTL_FALLING || mode == SETUP_ARM_TTL_RISING;
  if (!switchOn && !sink) {
    // The receiver goes away (its window closes): the sink is cleared and the driver's polling
    // thread stopped and joined even while the instrument is armed, so that no callback can
    // reach the receiver afterwards.
    armSink_.store(nullptr);
    if (!controller->IsAvailable()) return;
    wxLogMessage("External arm: OFF");
    setArmAuxInputMode(ARM_INPUT_OFF, nullptr);
    return;
  }
  // Otherwise the arm input is never changed while the instrument is armed.
  if (!controller->IsAvailable() || getArmState()) return;
  if (mode == SETUP_ARM_TTL_FALLING) {
    wxLogMessage("External arm: TTL Falling Edge");
    // Stored before the input is switched on, so that the first callback already finds its
    // receiver.
    armSink_.store(sink);
    setArmAuxInputMode(ARM_INPUT_TTL_FALLING, OnExternalArmInput);
  } else if (mode == SETUP_ARM_TTL_RISING) {
    wxLogMessage("External arm: TTL Rising Edge");
    armSink_.store(sink);
    setArmAuxInputMode(ARM_INPUT_TTL_RISING, OnExternalArmInput);
  } else {
    wxLogMessage("External arm: OFF");
    // Cleared before the library stops and joins its polling thread: no callback reaches a
    // sink after this returns.
    armSink_.store(nullptr);
    setArmAuxInputMode(ARM_INPUT_OFF, nullptr);
  }
}

void AcquisitionController::OnExternalArmInput(int state) {
  // Loaded once, so the null test and the post use the same pointer even if SetArmInputMode
  // changes armSink_ in between.
  AcquisitionEventSink* sink = armSink_.load();
  if (!sink) return;
  // Only the low byte counts: 0x101 arms, while 0x100 and 2 both cancel.
  if ((state & 0xFF) == 1) {
    sink->PostEvent(EVENT_EXTERNAL_ARM);
    wxLogMessage("%s", _("External ARM received..."));
  } else {
    sink->PostEvent(EVENT_CANCEL);
    wxLogMessage("%s", _("External CANCEL received..."));
  }
}

void AcquisitionController::SetFilters(const AcquisitionSetup& setup) {
  if (!IsAvailable()) return;
  // Any slope setting other than LOWCUT_12DB is sent as 24. The cutoff is looked up with the
  // setup's own slope value, not with the 12 or 24 sent to the driver.
  int slope = setup.LowcutFilterSlope == LOWCUT_12DB ? 12 : 24;
  int cutoff = setup.GetLowcutFrequency(setup.LowcutFilterSlope);
  // Slope and cutoff are passed even when the filter is switched off. The results of the filter
  // calls are not looked at, so Setup cannot report a refusal here.
  setFilterLowCut(setup.LowcutFilterEnabled != 0, &slope, &cutoff);
  if (setup.NotchFilter == NOTCH_50HZ || setup.NotchFilter == NOTCH_60HZ) {
    setFilterNotch(true);
    setFilterNotchFrequency(setup.NotchFilter == NOTCH_50HZ ? 50 : 60);
  } else {
    setFilterNotch(false);
  }
  setMeasuredDCRemovalState(setup.MeasuredDCRemoval);
  setChannelDCRemovalState(setup.ChannelCalibratedDCRemoval);
}

bool AcquisitionController::Setup(const AcquisitionSetup& setup) {
  bool result = true;
  int interval = setup.SampleInterval;
  int count = setup.NoOfSamples;
  int delay = setup.GetDelayInSamples();
  bool ok = false;
  // An unusable interval only skips the sampling call: ok stays false, which makes the final
  // result false.
  if (interval <= 0) {
    wxLogMessage("Setup: sample interval %d is not usable", interval);
  } else if (IsAvailable()) {
    ok = setupSampleAcquisition(&interval, &count, &delay);
    if (ok) {
      NoisyTrigStep(setup.NoisyTrigWarningTime1, setup.NoisyTrigWarningTime2,
                    setup.NoisyTrigWarningLevel);
    }
  }
  result = result && ok;
  // The rest is sent even when the sampling set-up failed.
  result = ApplyInputSetup(setup) && result;
  // The result is dropped, so a refused trigger mode does not make Setup return false.
  SetTrigInputMode(setup.TrigInputMode, TrigLevel(setup));
  SetTrigOutputMode(setup);
  SetFilters(setup);
  return result;
}

bool AcquisitionController::UpdateTrigSetup(const AcquisitionSetup& setup, AcquisitionEventSink* sink) {
  wxLogMessage("%s", _("Update arm/trig parameter setup"));
  if (!IsAvailable()) return false;
  const bool wasArmed = getArmState();
  // The disarm has to come before SetArmInputMode, which changes nothing on an armed instrument
  // when a sink is given.
  if (wasArmed) {
    wxLogMessage("setArmState(false);");
    setArmState(false);
    setSamplingState(false);
  }
  wxLogMessage("%s", _("AcquisitionController::UpdateTrigSetup()"));
  NoisyTrigStep(setup.NoisyTrigWarningTime1, setup.NoisyTrigWarningTime2, setup.NoisyTrigWarningLevel);
  SetTrigOutputMode(setup);
  SetArmOutputMode(setup);
  // Without a sink the external-arm input is left alone; passing null on could clear the receiver
  // in force.
  if (sink) SetArmInputMode(setup.ArmInputMode, sink);
  const bool result = SetTrigInputMode(setup.TrigInputMode, TrigLevel(setup));
  // Arms again only what was armed on entry, and only with a real driver, boards online and no arm
  // already held. It calls the driver directly instead of Arm, so armGiven_ is not touched.
  if (wasArmed && !Simulated && DriverOpen) {
    if ((getStatus(nullptr) & STATUS_BOARDS_ONLINE) != 0 && !getArmState()) {
      wxLogMessage("setArmState(true);");
      setArmState(true);
    }
  }
  // Reports the trigger input mode alone; neither the output settings nor the re-arm affects it.
  return result;
}
