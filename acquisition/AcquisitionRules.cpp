// The rules' shared data, the hardware set-up before an arm, and the rules factory.
#include "acquisition/AcquisitionRules.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/CommonOffsetRules.h"
#include "acquisition/OptimumOffsetRules.h"
#include "acquisition/RollAlongRules.h"
#include "acquisition/StandardRules.h"
#include "acquisition/StatusMessage.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SeismicRecordManager.h"

// Holds what the survey types share and builds the class that fits the layout.
// CreateAcquisitionRules finds the mode in a table of log texts and maker functions, and the maker
// passes its five pointers through the chosen class to this constructor. They are kept as raw
// pointers, so the objects behind them must outlive the rules. Without a repaint target the frame
// is tried by dynamic_cast; if that gives null, Repaint() does nothing.
AcquisitionRules::AcquisitionRules(wxEvtHandler* frame, AcquisitionSetup* setup, CableLayout* layout,
                                   SeismicRecord* record, AcquisitionRepaint* repaint)
    : frame_(frame),
      setup_(setup),
      layout_(layout),
      manager_(std::make_unique<SeismicRecordManager>(record)),
      controller_(AcquisitionController::GetInstance()),
      repaint_(repaint ? repaint : dynamic_cast<AcquisitionRepaint*>(frame)) {}

// Defined here because unique_ptr can only delete a complete SeismicRecordManager, which the
// header merely declares.
AcquisitionRules::~AcquisitionRules() = default;

SeismicRecord* AcquisitionRules::Record() const { return manager_->Record; }

void AcquisitionRules::QueueEvent(int code, int value) {
  if (!frame_) return;
  wxCommandEvent event = MakeAcquisitionEvent(code, value);
  // The queue takes ownership of the heap copy and delivers it later from the event loop, so the
  // local event may end here.
  wxQueueEvent(frame_, event.Clone());
}

void AcquisitionRules::Repaint() {
  if (repaint_) repaint_->Repaint();
}

bool SetupHardwareForArm(AcquisitionController& controller, AcquisitionSetup& setup) {
  // Every record is labelled with the anti-alias filter the instrument applies at the interval it
  // samples now, whether or not the setup dialog asked for it in this run; 0 without an answer.
  int cutoff = 0;
  int slope = 0;
  if (setup.SampleInterval > 0) {
    controller.GetSampleIntervalInfo(setup.SampleInterval, &cutoff, &slope, nullptr, nullptr);
  }
  // Runs before Setup(), so that the set-up handed to the controller already holds this filter.
  setup.SetSampleInterval(setup.SampleInterval, cutoff, slope);
  if (controller.Setup(setup)) return true;
  // Both conditions count: with a driver open, a refusal stops the arm even for simulated data.
  if (controller.Simulated && !controller.DriverOpen) {
    wxLogMessage("Simulated data: no driver to set up, arming without it");
    return true;
  }
  wxLogMessage("%s", _("Calling Setup() to set up hardware properties failed"));
  return false;
}

namespace {

struct RulesRow {
  int mode;
  // Stays untranslated in the compile-time table; wxGetTranslation looks it up when the row is
  // chosen.
  const char* log;
  std::unique_ptr<AcquisitionRules> (*make)(wxEvtHandler*, AcquisitionSetup*, CableLayout*, SeismicRecord*,
                                            AcquisitionRepaint*);
};

// One signature for all rules classes lets the table hold plain function pointers; a class listed
// there needs this five-argument constructor.
template <typename Rules>
std::unique_ptr<AcquisitionRules> Make(wxEvtHandler* frame, AcquisitionSetup* setup, CableLayout* layout,
                                       SeismicRecord* record, AcquisitionRepaint* repaint) {
  return std::make_unique<Rules>(frame, setup, layout, record, repaint);
}

// The survey types with rules of their own; any other mode gets the standard rules.
constexpr RulesRow kRules[] = {
    {MEASURE_STANDARD, wxTRANSLATE("Creating StandardRules"), Make<StandardRules>},
    {MEASURE_ROLL_ALONG, wxTRANSLATE("Creating RollAlongRules"), Make<RollAlongRules>},
    {MEASURE_OPTIMUM_OFFSET, wxTRANSLATE("Creating OptimumOffsetRules"), Make<OptimumOffsetRules>},
    {MEASURE_COMMON_OFFSET, wxTRANSLATE("Creating CommonOffsetRules"), Make<CommonOffsetRules>},
};

}  // namespace

std::unique_ptr<AcquisitionRules> CreateAcquisitionRules(wxEvtHandler* frame, AcquisitionSetup* setup,
                                                         CableLayout* layout, SeismicRecord* record,
                                                         AcquisitionRepaint* repaint) {
  // No layout means MEASURE_STANDARD, which has its own row, so the log then lacks "(default)".
  const int mode = layout ? layout->MeasureMode : MEASURE_STANDARD;
  for (const RulesRow& row : kRules) {
    if (row.mode != mode) continue;
    wxLogMessage("%s", wxGetTranslation(row.log));
    return row.make(frame, setup, layout, record, repaint);
  }
  wxLogMessage("%s", _("Creating StandardRules (default)"));
  return Make<StandardRules>(frame, setup, layout, record, repaint);
}
