// The texts of the Help menu's System info and About boxes, made from what the instrument
// reported: the GPS receiver's fix, position and satellites; the program's and the instrument's
// identity, the driver's versions and the measurement boards.
#pragma once

#include <wx/string.h>

#include <optional>
#include <vector>

// The program's version, as the window title and About show it ("2.4.2.2611").
wxString ProgramVersionText();

struct GpsPosition {
  double latitude = 0.0;
  double longitude = 0.0;
  double altitude = 0.0;  // metres
};

// What System info asks of the GPS receiver.
struct GpsReport {
  bool available = false;
  int fix = 0;  // 1 fix, 2 differential, 3 sensitive, anything else invalid
  int inUse = 0;
  int inView = 0;
  std::optional<GpsPosition> position;
  // The signal-to-noise ratios (dB) and satellite identifiers of the satellites in use, at most
  // 32 of them, when the receiver answered for them; unfilled entries are 0.
  bool satellitesRead = false;
  std::vector<double> snr;
  std::vector<int> ids;
};

// One measurement board as the driver reports it.
struct BoardReport {
  int flags = 0;  // BOARD_LINK_UP, BOARD_IS_TRIG_BOARD
  int channels = 0;
  int badChannels = 0;  // one bit per channel
  wxString serial;
  wxString softwareVersion;
  wxString fpgaVersion;
};

// What About shows.
struct AboutReport {
  wxString instrumentType;
  wxString serialNumber;
  wxString apiVersion;     // the driver library's version, "Not available" without a driver
  wxString driverVersion;  // the acquisition server's version, "Not installed" without a driver
  std::vector<BoardReport> boards;
  bool gpsAvailable = false;
  std::optional<GpsPosition> position;
};

// The System info text: the fix method and satellite counts, the position and one line per
// satellite in use; "GPS not available" without a receiver.
wxString SystemInfoText(const GpsReport& report);

// The About text: vendor, instrument, versions, the board and channel counts, one entry per board
// (counted from 0) and the GPS position.
wxString AboutText(const AboutReport& report);
