// GeophoneTester: the test shot and its analysis.
#include "gui/record/GeophoneTester.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "acquisition/AcquisitionController.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/record/TextfileViewer.h"
#include "records/AcquisitionSetup.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"
#include "records/TraceArray.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>


namespace {

// The report in the text viewer, modal, without a parent.
void ShowReport(const wxString& fileName, const std::string& text) {
  TextfileViewer viewer(nullptr, fileName, text);
  viewer.ShowModal();
}

}  // namespace

GeophoneTester::GeophoneTester(AcquisitionViewFrame* window, AcquisitionSetup* setup,
                               CableLayout* layout, SeismicRecord* record, TraceArray* traces)
    : window(window),
      controller(AcquisitionController::GetInstance()),
      setup(setup),
      layout(layout),
      record(record),
      traces(traces),
      results(traces ? traces->GetCount() : 0) {
  setup->VoltageRange = 1;
  setup->InputGain = 0;
}

double GeophoneTester::SampleIntervalSeconds() const {
  return setup->SampleIntervalSeconds();
}

bool GeophoneTester::Run() {
  if (!traces || traces->GetCount() == 0) return false;
  const double dt = SampleIntervalSeconds();
  for (unsigned i = 0; i < traces->GetCount(); ++i) traces->Item(i)->SampleInterval = dt;
  const int n = static_cast<int>(traces->Item(traces->GetCount() - 1)->GetSampleCount());
  if (!controller->GeophoneTest(*setup, n, *traces)) return false;
  // Each trace scales to volts as an acquisition record's does: by its channel's calibration at
  // the test's input range and gain, which the test's set-up has just given.
  const SystemConfig* config = SystemConfig::GetInstance();
  for (unsigned i = 0; i < traces->GetCount(); ++i) {
    Trace* trace = traces->Item(i);
    const int channel = trace->MapItem.channel;
    trace->DescalingFactor = config->GetChannelCalibration(channel > 0 ? channel - 1 : -1);
  }
  return true;
}

bool GeophoneTester::Analyze() {
  if (!AnalyzeChannels() || !ComputeStatistics()) return false;
  if (!record || record->RecordName.empty()) {
    WriteReport();
    return true;
  }
  // Written once the record is: the operator reads it meanwhile.
  const wxString name = record->RecordName + ".LOG";
  ShowReport(name, GeophoneAnalysis::ReportText(name, statistics, results));
  return true;
}

bool GeophoneTester::SaveReport(const wxString& recordPath, wxString* reportPath, int* error) {
  wxFileName path(recordPath);
  path.SetExt("LOG");
  *reportPath = path.GetFullPath();
  // The report names itself as the viewer showed it.
  const wxString name = record && !record->RecordName.empty() ? record->RecordName + ".LOG"
                                                              : path.GetFullName();
  return GeophoneAnalysis::WriteReportFile(
      *reportPath, GeophoneAnalysis::ReportText(name, statistics, results), error);
}

bool GeophoneTester::AnalyzeChannels() {
  std::vector<GeophoneAnalysis::ChannelSamples> channels(results.size());
  for (unsigned i = 0; i < results.size(); ++i) {
    const Trace* trace = traces->Item(i);
    channels[i] = {trace->Samples, trace->SampleInterval};
  }
  // The channels are analysed on the machine's processors. Meanwhile the windows repaint and
  // this one shows how far the analysis has come; the operator's keys and the program's own
  // events wait for its end, so nothing changes the traces under the analysis. Called outside
  // an event loop, the analysis repaints through a loop of its own.
  std::unique_ptr<wxEventLoopBase> ownLoop;
  std::optional<wxEventLoopActivator> activator;
  if (window && !wxEventLoopBase::GetActive() && wxTheApp && wxTheApp->GetTraits()) {
    ownLoop.reset(wxTheApp->GetTraits()->CreateEventLoop());
    if (ownLoop) activator.emplace(ownLoop.get());
  }
  results = GeophoneAnalysis::AnalyzeChannels(channels, 0, [this](std::size_t finished) {
    if (!window || results.empty()) return;
    const Trace* trace = traces->Item(static_cast<unsigned>(std::min(finished, results.size() - 1)));
    const wxString progress = wxString::Format(_("Analyzing trace #%d"), int(trace->Number));
    window->SetStatusText(progress, 0);
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
    // A view repainted meanwhile may have written its own line there.
    window->SetStatusText(progress, 0);
  });
  for (unsigned i = 0; i < results.size(); ++i) results[i].channel = traces->Item(i)->MapItem.channel;
  if (window) window->SetStatusText(wxString(), 0);
  return true;
}

bool GeophoneTester::ComputeStatistics() {
  statistics = GeophoneAnalysis::ComputeStatistics(results);
  return true;
}

wxString GeophoneTester::WriteReport() {
  // The report is named as its test record: the pair keeps one suffix.
  const wxString name = record && !record->RecordName.empty() ? record->RecordName + ".LOG"
                                                              : SystemConfig::GetTestLogFileName();
  std::string text = GeophoneAnalysis::ReportText(name, statistics, results);
  if (name.empty() || !GeophoneAnalysis::WriteReportFile(name, text)) {
    // The operator sees this test's results, never an older report under the same name.
    wxLogMessage("Could not write %s", name);
    const wxString notice =
        name.empty() ? _("This report was not saved: no free report name.")
                     : wxString::Format(_("This report was not saved: %s could not be written."),
                                        name);
    text = TextCodec::Encode(notice) + "\r\n\r\n" + text;
  }
  ShowReport(name, text);
  return name;
}
