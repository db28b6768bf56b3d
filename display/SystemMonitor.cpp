// One tick of the system monitor.
#include "display/SystemMonitor.h"

#include <wx/intl.h>

#include <algorithm>

#include "display/NamedColours.h"
#include "display/NumberText.h"
#include "display/TranslatedFormat.h"

namespace {

// These numbers are the values of FieldWrite::field, so they must match the status bar's field
// order; the header's note on countdownEnded also names field 2 by number.
constexpr int kProjectField = 0;
constexpr int kSurveyField = 1;
constexpr int kCountdownField = 2;
constexpr int kAuxBatteryField = 3;
constexpr int kBatteryField = 4;
constexpr int kReferenceField = 5;
constexpr int kWarningField = 6;
constexpr int kGpsField = 7;

// An empty optional leaves that half of the field as it is, which differs from writing an empty
// text.
void Write(MonitorTick& tick, int field, std::optional<RgbColour> background,
           std::optional<wxString> text) {
  tick.writes.push_back(FieldWrite{field, background, std::move(text)});
}

// The project number of a project file name: the leading number of the five characters that start
// eight before the end ("co0012.prj" gives "0012." and 12); 0 for a shorter name.
int ProjectNumber(const wxString& projectName) {
  // The length is unsigned: without this check, subtracting 8 from a shorter one would wrap
  // around.
  if (projectName.length() < 8) return 0;
  return ReadLeadingInt(projectName.Mid(projectName.length() - 8, 5));
}

}  // namespace

std::optional<wxString> MonitorTick::TextOf(int field) const {
  std::optional<wxString> text;
  for (const FieldWrite& write : writes) {
    // A later write wins, but one that sets just the background does not hide an earlier text.
    if (write.field == field && write.text) text = write.text;
  }
  return text;
}

std::optional<RgbColour> MonitorTick::BackgroundOf(int field) const {
  std::optional<RgbColour> background;
  for (const FieldWrite& write : writes) {
    if (write.field == field && write.background) background = write.background;
  }
  return background;
}

wxString SystemMonitor::GpsField(MonitorReadings& instrument, RgbColour* background) {
  const bool available = instrument.IsGPSAvailable();
  int fix = 0;
  int inUse = 0;
  const bool answered = instrument.GetGPSQuality(&fix, &inUse);
  if (fix < 1 || fix > 3) fix = 0;
  if (!available) {
    *background = NamedColours::kRed;
    return _("No GPS device");
  }
  if (!answered || fix == 0 || inUse <= 0) {
    *background = NamedColours::kOrange;
    return _("No GPS signal");
  }
  // Entries the driver leaves unfilled (it fills at most one per satellite in view) count as 0.
  double snr[kSnrEntries] = {};
  instrument.GetGPSSNR(snr, kSnrEntries);
  // The receiver may report more satellites in use than the array has entries.
  const int n = std::min(inUse, kSnrEntries);
  double sum = 0.0;
  int received = 0;
  for (int i = 0; i < n; ++i) {
    sum += snr[i];
    if (snr[i] > 0.0) ++received;
  }
  // Silent satellites do not pull the mean down: 40, 30, 0 and 0 give 70 / 2 = 35.0 dB. With none
  // received the division is skipped.
  const double mean = received >= 1 ? sum / received : sum;
  *background = NamedColours::kGreen;
  return TranslatedFormat("GPS %.1fdB", {mean});
}

void SystemMonitor::PollBoards(MonitorReadings& instrument) {
  // The counter starts at 20, so the first tick polls at once; after the reset to 0, every
  // twentieth tick does. Between polls boardFault keeps its last result.
  if (++boardPollCounter <= 19) return;
  boardPollCounter = 0;
  boardFault = false;
  const int boards = instrument.GetBoardCount();
  for (int board = 0; board < boards; ++board) {
    int badChannels = 0;
    const int flags = instrument.GetBoardStatus(board, &badChannels);
    // A board that did not answer has flag word 0 and is not counted as a fault here. The first
    // faulty board settles the result, so the rest are not asked.
    if (flags != 0 && badChannels != 0) {
      boardFault = true;
      return;
    }
  }
}

// Both battery fields call this and share the latch, the beeps and the blink phase, so either
// voltage can set or release the alarm. The phase flips on each call while latched: with one
// battery read, the low text shows on every other tick.
bool SystemMonitor::Alarm(double volts, int* beeps) {
  // The gap between the two thresholds keeps the alarm from flickering: 9.95 V sets it, 10.1 V
  // leaves it on, and it takes more than 10.2 V to end it.
  if (!lowBatteryLatch && volts < kAlarmOn) {
    lowBatteryLatch = true;
    lowBatteryBeeps = kAlarmBeeps;
  }
  if (!lowBatteryLatch) return false;
  blinkPhase = blinkPhase ? 0 : 1;
  const bool lowShown = blinkPhase == 1;
  // Release waits for the beeps: the call that latches and the next two each sound one, and the
  // fourth is the first that can clear the latch.
  if (lowBatteryBeeps != 0) {
    --lowBatteryBeeps;
    ++*beeps;
  } else if (volts > kAlarmOff) {
    lowBatteryLatch = false;
  }
  return lowShown;
}

MonitorTick SystemMonitor::Tick(MonitorReadings& instrument, const MonitorWindows& windows,
                                double& auxBatteryVoltage, double& batteryVoltage) {
  MonitorTick tick;

  RgbColour gpsBackground;
  // GpsField also fills the background, so it runs in its own statement; as arguments of one call,
  // the two would have no fixed order.
  const wxString gps = GpsField(instrument, &gpsBackground);
  Write(tick, kGpsField, gpsBackground, gps);

  const bool noisy = windows.activeRecordWindow && windows.noisyTrigWarning &&
                     (windows.activeRecordFlags & 2u) != 0;
  const bool early = windows.activeRecordWindow && windows.earlyTrigWarning &&
                     (windows.activeRecordFlags & 1u) != 0;
  PollBoards(instrument);
  // Boards offline show at once, not at the next board poll.
  const bool online = instrument.AreBoardsOnline();
  // Armed, the instrument holds the arm: boards reset or reconnected between two ticks are
  // online again but no longer armed.
  const bool armLost = windows.acquisitionArmed && online && !instrument.HoldsArm();
  // Going offline is reported once, on the change, so the old state must be compared before it is
  // replaced. A lost arm is reported on each tick while it lasts.
  tick.boardsLost = (boardsOnline && !online) || armLost;
  boardsOnline = online;
  const bool boards = boardFault || !online;
  Write(tick, kWarningField, std::nullopt,
        TranslatedFormat("%s-%s-%s", {noisy ? "N" : "-", early ? "E" : "-", boards ? "B" : "-"}));

  // The auxiliary (external) battery: its raw reading.
  {
    wxString text;
    bool lowShown = false;
    const double volts = instrument.GetAuxiliaryBatteryVoltage();
    // Without a reading Alarm is not called, so this field neither sets, releases nor blinks the
    // shared alarm.
    if (volts >= kNoReading) {
      auxBatteryVoltage = 99.91;
      text = " ";
    } else {
      auxBatteryVoltage = volts;
      // The latch is read before Alarm can change it. In alarm the voltage is left out, so the
      // field alternates between the low text and an empty one.
      const bool latched = lowBatteryLatch || volts < kAlarmOn;
      if (!latched) text = TranslatedFormat("Aux: %.2fV", {volts});
      lowShown = Alarm(volts, &tick.beeps);
      if (lowShown) text = TranslatedFormat("Aux: %s", {_("LOW!")});
    }
    Write(tick, kAuxBatteryField, lowShown ? NamedColours::kRed : NamedColours::kLightGrey, text);
  }

  // The internal battery: smoothed by at most 0.5 V a tick.
  {
    const bool charging = instrument.IsCharging();
    const double volts = instrument.GetBatteryVoltage();
    if (volts < kLowestReading || volts >= kNoReading) {
      batteryVoltage = 13.0;
      Write(tick, kBatteryField, std::nullopt, _("Int: N/A"));
    } else {
      if (batteryVoltage > 0.1) {
        // One bad sample cannot trigger the shutdown: from 12.0 V, steady readings of 9.0 give
        // 11.5, 11.0, 10.5, 10.0 and 9.5, so the limit of 9.7 is passed on the fifth tick.
        batteryVoltage += std::clamp(volts - batteryVoltage, -0.5, 0.5);
      } else {
        // A held value of 0.1 or less counts as no earlier reading, so the first one is taken
        // whole.
        batteryVoltage = volts;
      }
      wxString text = batteryVoltage >= 99.9 ? _("Int: N/A")
                                             : TranslatedFormat("Int: %.2fV", {batteryVoltage});
      // The alarm follows the smoothed voltage here, and the text between blinks is the voltage,
      // not an empty one.
      const bool lowShown = Alarm(batteryVoltage, &tick.beeps);
      if (lowShown) text = TranslatedFormat("Int: %s", {_("LOW!")});
      if (charging) {
        // The phase runs 1, 2, 3, 4, and at 4 the low two bits are 0 again, so the charging text
        // returns on every fourth tick. It replaces even the low text, while the background stays.
        if ((chargingPhase & 3) != 0) {
          ++chargingPhase;
        } else {
          text = _("Charging...");
          chargingPhase = 1;
        }
      }
      Write(tick, kBatteryField, lowShown ? NamedColours::kRed : NamedColours::kLightGrey, text);
    }
  }

  // The countdown on internal power below the shutdown voltage.
  if (!instrument.IsAuxPower() && batteryVoltage < kShutdownBelow) {
    ++tick.beeps;
    const RgbColour background = blinkPhase == 1 ? NamedColours::kRed : NamedColours::kLightGrey;
    // The counter is unsigned and must not step below 0; while the voltage stays low at 0, each
    // tick asks for the shutdown again.
    if (shutdownCountdown != 0) {
      --shutdownCountdown;
      // From 16, the thirteenth tick reaches 3 and asks once for the save, leaving three more
      // ticks before the shutdown request.
      if (shutdownCountdown == 3 && windows.acquisitionWindow) tick.stopAndSave = true;
    }
    Write(tick, kCountdownField, background,
          TranslatedFormat("Shutdown in %u s", {unsigned(shutdownCountdown)}));
    if (shutdownCountdown == 0) {
      tick.autoShutdown = true;
      // The record, survey and reference fields are not written on a shutdown tick.
      return tick;
    }
  } else if (shutdownCountdown < kCountdownStart) {
    // Called off: the field is the acquisition's again, its state shows as it stands.
    shutdownCountdown = kCountdownStart;
    tick.countdownEnded = true;
  }

  switch (windows.acquisitionRecord) {
    case MonitorWindows::Record::Project:
      // The shot shown is the one to come: "co0012.prj" with 7 trace files reads "PRJ #[12], SHOT
      // 8". The count is widened before adding 1 so that its highest value cannot overflow.
      Write(tick, kProjectField, std::nullopt,
            TranslatedFormat("PRJ #[%i], SHOT %i",
                             {ProjectNumber(windows.projectName),
                              static_cast<long long>(windows.traceFileCount) + 1}));
      break;
    case MonitorWindows::Record::Record:
      Write(tick, kProjectField, std::nullopt, TranslatedFormat("Rec: #%04d", {windows.recordNumber}));
      break;
    case MonitorWindows::Record::None:
      Write(tick, kProjectField, std::nullopt,
            TranslatedFormat("Next: #%04d", {windows.nextRecordNumber}));
      break;
  }
  if (windows.acquisitionWindow) {
    Write(tick, kSurveyField, std::nullopt, windows.measureModeName);
    // Any channel but 1 or 2 writes an empty text, which clears an earlier reference.
    wxString reference;
    if (windows.referenceChannel == 1) reference = _("Ref: Ch.A");
    if (windows.referenceChannel == 2) reference = _("Ref: Ch.B");
    Write(tick, kReferenceField, std::nullopt, reference);
  } else {
    Write(tick, kSurveyField, std::nullopt, wxString());
  }
  return tick;
}
