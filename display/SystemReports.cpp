// System info and About texts.
#include "display/SystemReports.h"

#include <wx/intl.h>

#include <algorithm>

#include "common/KestraneConstants.h"
#include "display/TranslatedFormat.h"
#include "records/TextCodec.h"

namespace {

// "s" after a count above 1 (System info's satellites use their own rule).
wxString Ending(int count) { return count > 1 ? wxGetTranslation("s") : wxString(); }

// Codes outside 1 to 3, zero and negative ones included, read as "invalid". The words are plain
// literals that do not pass through wxGetTranslation here.
wxString FixMethodName(int fix) {
  switch (fix) {
    case 1:
      return "fix";
    case 2:
      return "differential";
    case 3:
      return "sensitive";
    default:
      return "invalid";
  }
}

}  // namespace

wxString ProgramVersionText() { return TextCodec::CFormat("%u.%u.%u.%u", 2u, 4u, 2u, 2611u); }

wxString SystemInfoText(const GpsReport& report) {
  if (!report.available) return _("GPS not available\n\n");
  // The satellite ending is dropped for exactly 1, so 0 gives "0 satellites"; Ending() would give
  // no "s" for 0.
  wxString text = TranslatedFormat(
      "GPS method: %s, %d satellite%s in use, %d in view.\n",
      {FixMethodName(report.fix), report.inUse,
       report.inUse == 1 ? wxString() : wxGetTranslation("s"), report.inView});
  if (report.position) {
    text += TranslatedFormat("Position: lat=%f, long=%f, alt=%f m.\n",
                             {report.position->latitude, report.position->longitude,
                              report.position->altitude});
  } else {
    text += _("GPS position not known\n");
  }
  // Satellite lines need both a nonzero count and an answer from the receiver. The count only
  // opens the list: its length comes from the two vectors, not from inUse.
  if (report.inUse > 0 && report.satellitesRead) {
    // The shorter vector sets the number of lines, so neither is read past its end: 12 ratios with
    // 10 identifiers give 10 lines.
    const size_t entries = std::min(report.snr.size(), report.ids.size());
    for (size_t i = 0; i < entries; ++i) {
      text += TranslatedFormat("Satellite %02d: Id %09d, %.1fdB\n",
                               {static_cast<int>(i + 1), report.ids[i], report.snr[i]});
    }
  }
  return text;
}

wxString AboutText(const AboutReport& report) {
  wxString text = TranslatedFormat(
      "Vendor:\t\t%s \nInstrument type:\t%s \nSerial number:\t%s \nAPI:\t\t%s \nDriver:\t\t%s "
      "\nSoftware:\t%s \nVersion:\t\t%s \n",
      {"IVAK Instrument AB", report.instrumentType, report.serialNumber, report.apiVersion,
       report.driverVersion, "Quarlo", ProgramVersionText()});
  text += wxGetTranslation("\n");

  // Channels are summed by board kind, whether or not a board's link is up. Two boards of 8
  // channels and a trig board of 4 give "3 boards, 16 measurement channels + 4 reference
  // channels".
  int measurement = 0;
  int reference = 0;
  for (const BoardReport& board : report.boards) {
    if (board.flags & BOARD_IS_TRIG_BOARD) {
      reference += board.channels;
    } else {
      measurement += board.channels;
    }
  }
  const int boards = static_cast<int>(report.boards.size());
  text += TranslatedFormat("%d board%s, %d measurement channel%s + %d reference channels\n\n",
                           {boards, Ending(boards), measurement, Ending(measurement), reference});

  for (int i = 0; i < boards; ++i) {
    const BoardReport& board = report.boards[static_cast<size_t>(i)];
    // Boards are numbered from 0 here, while the satellites of System info start at 01.
    text += TranslatedFormat("Board %d: ", {i});
    // Without the link flag the entry ends in "not available" and the board's kind, mask and
    // versions are not shown, though the totals above still include it.
    if (board.flags & BOARD_LINK_UP) {
      const wxString kind =
          (board.flags & BOARD_IS_TRIG_BOARD) ? wxGetTranslation("Trig") : wxGetTranslation("Channel");
      // The mask is padded to eight hex digits: bits 0 and 3 set give 0x00000009.
      text += TranslatedFormat(" %s board, %d channel%s, mask=0x%08x\n",
                               {kind, board.channels, Ending(board.channels), board.badChannels});
      text += TranslatedFormat("\tSerial: %s\n\tSW: %s, FPGA: %s\n",
                               {board.serial, board.softwareVersion, board.fpgaVersion});
    } else {
      text += _("not available\n");
    }
  }
  text += wxGetTranslation("\n");

  // A missing receiver and a receiver without a position get different texts; either way the
  // section ends with an empty line.
  if (report.gpsAvailable) {
    if (report.position) {
      text += TranslatedFormat("GPS: lat=%f, long=%f, alt=%f m\n",
                               {report.position->latitude, report.position->longitude,
                                report.position->altitude});
    } else {
      text += _("GPS position not known\n");
    }
    text += wxGetTranslation("\n");
  } else {
    text += _("GPS not available\n\n");
  }
  return text;
}
