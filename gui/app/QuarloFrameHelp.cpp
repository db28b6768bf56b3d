// The Help menu of the main window: the manual and the keyboard help (HTML pages of the
// installation in a modal dialog), System info (the GPS receiver's report) and About (program,
// instrument, versions, boards and position).
#include <wx/filename.h>
#include <wx/html/htmlfilt.h>
#include <wx/html/htmlwin.h>
#include <wx/msgdlg.h>
#include <wx/stream.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <string>

#include "acquisition/AcquisitionController.h"
#include "display/StartupPaths.h"
#include "display/SystemReports.h"
#include "gui/app/MessageBoxes.h"
#include "gui/app/ProgramWindows.h"
#include "gui/app/QuarloFrame.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"

namespace {

// The help pages are HTML whatever type the system's tables give ".htm": Debian's shared MIME
// database also lists it as XHTML, and the toolkit then shows the page's source as plain text.
class HelpPageFilter : public wxHtmlFilter {
 public:
  bool CanRead(const wxFSFile& file) const override {
    const wxString mime = file.GetMimeType().Lower();
    const wxString location = file.GetLocation().Lower();
    return mime.StartsWith("application/xhtml+xml") || location.EndsWith(".htm") ||
           location.EndsWith(".html");
  }
  wxString ReadFile(const wxFSFile& file) const override {
    wxInputStream* in = file.GetStream();
    if (!in) return wxString();
    std::string bytes;
    char buffer[4096];
    while (in->Read(buffer, sizeof buffer).LastRead() > 0) bytes.append(buffer, in->LastRead());
    return TextCodec::Decode(bytes);
  }
};

void AddHelpPageFilter() {
  static bool added = false;
  if (added) return;
  wxHtmlWindow::AddFilter(new HelpPageFilter);  // the toolkit's html module deletes it
  added = true;
}

std::optional<GpsPosition> ReadPosition(AcquisitionController* controller) {
  GpsPosition position;
  if (!controller->GetGPSLocation(&position.latitude, &position.longitude, &position.altitude)) {
    return std::nullopt;
  }
  return position;
}

GpsReport ReadGps(AcquisitionController* controller) {
  GpsReport report;
  report.available = controller->IsGPSAvailable();
  if (!report.available) return report;
  if (!controller->GetGPSQuality(&report.fix, &report.inUse, &report.inView)) report.fix = 0;
  report.position = ReadPosition(controller);
  if (report.inUse > 0) {
    const int count = std::min(report.inUse, 32);
    // Zeroed first: the driver fills at most one entry per satellite in view.
    report.snr.assign(static_cast<size_t>(count), 0.0);
    report.ids.assign(static_cast<size_t>(count), 0);
    report.satellitesRead = controller->GetGPSSNR(report.snr.data(), report.ids.data(), count);
  }
  return report;
}

AboutReport ReadAbout(AcquisitionController* controller) {
  SystemConfig* system = SystemConfig::GetInstance();
  AboutReport report;
  report.instrumentType = system->InstrumentType;
  report.serialNumber = system->SerialNumber;
  report.apiVersion = controller->GetApiVersion();
  report.driverVersion = controller->GetDriverVersion();
  const int boards = controller->GetBoardCount();
  for (int board = 0; board < boards; ++board) {
    BoardReport entry;
    entry.serial = controller->GetBoardSerial(board);
    entry.softwareVersion = controller->GetBoardSWVersion(board);
    entry.fpgaVersion = controller->GetBoardFPGAVersion(board);
    entry.flags = controller->GetBoardStatus(board, &entry.channels, &entry.badChannels, nullptr);
    report.boards.push_back(entry);
  }
  report.gpsAvailable = controller->IsGPSAvailable();
  if (report.gpsAvailable) report.position = ReadPosition(controller);
  return report;
}

}  // namespace

void QuarloFrame::ShowHtmlPage(const wxString& path, const wxString& title) {
  AddHelpPageFilter();
  auto* dialog = new wxDialog(this, wxID_ANY, title, wxPoint(0, 0), wxSize(640, 480),
                              wxDEFAULT_DIALOG_STYLE | wxMAXIMIZE_BOX | wxRESIZE_BORDER, "dialog");
  {
    wxBusyCursor busy;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* html = new wxHtmlWindow(dialog, wxID_ANY, wxDefaultPosition, wxSize(480, 380),
                                  wxHW_SCROLLBAR_AUTO, "htmlWindow");
    html->SetBorders(0);
    html->LoadFile(wxFileName(path));
    sizer->Add(html, 1, wxEXPAND | wxALL, 10);
    // The button row right-aligns its OK button itself.
    sizer->Add(dialog->CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, 10);
    dialog->SetSizerAndFit(sizer);
    dialog->Maximize(true);
    dialog->ShowModal();
  }
  dialog->Destroy();
}

void QuarloFrame::OnHelp(wxCommandEvent&) {
  ShowHtmlPage(StartupPaths::Join(installDirectory, "help/quarlo.htm"), _("Quarlo Manual"));
}

void QuarloFrame::OnKeyboardHelp(wxCommandEvent&) {
  ShowHtmlPage(StartupPaths::Join(installDirectory, "help/keyboard.htm"), _("Keyboard help"));
}

void QuarloFrame::OnSystemInfo(wxCommandEvent&) {
  const wxString text = SystemInfoText(ReadGps(AcquisitionController::GetInstance()));
  ShowMessageBox(ProgramWindows::BoxParent(), text, _("System information"), wxICON_INFORMATION);
}

void QuarloFrame::OnAbout(wxCommandEvent&) {
  const wxString text = AboutText(ReadAbout(AcquisitionController::GetInstance()));
  ShowMessageBox(ProgramWindows::BoxParent(), text, _("About"), wxICON_INFORMATION);
}
