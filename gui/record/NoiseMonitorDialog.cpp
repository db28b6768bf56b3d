// The noise monitor's dialog.
#include "gui/record/NoiseMonitorDialog.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/NoiseMonitorModel.h"
#include "acquisition/StatusMessage.h"
#include "display/QuarloIds.h"
#include "gui/record/NoiseMonitor.h"
#include "records/ErrorMessage.h"

namespace {

// The value labels keep the numbers of the setup dialog's Noise page controls they show.
constexpr int kGraphMinLabel = ID_ACQSETUP_NOISE_GRAPH_MIN;
constexpr int kGraphMaxLabel = ID_ACQSETUP_NOISE_GRAPH_MAX;
constexpr int kPeakHoldLabel = ID_ACQSETUP_NOISE_PEAK_HOLD;
constexpr int kThresholdLabel = ID_ACQSETUP_NOISE_THRESHOLD;

// In pixels; the monitor keeps this width for its graph.
constexpr int kMonitorWidth = 240;

// A function, not a constant, so that the text is translated when it is used and not at static
// initialisation, before a language is set.
wxString NoChannelsText() { return _("Open an acquisition"); }

}  // namespace

// The toolkit sends update events for the labels in idle time; each one of them refreshes all four
// values. The char hook reaches the dialog before the focused control gets the key.
wxBEGIN_EVENT_TABLE(NoiseMonitorDialog, wxDialog)
  EVT_UPDATE_UI(kGraphMinLabel, NoiseMonitorDialog::OnUpdateUI)
  EVT_UPDATE_UI(kGraphMaxLabel, NoiseMonitorDialog::OnUpdateUI)
  EVT_UPDATE_UI(kPeakHoldLabel, NoiseMonitorDialog::OnUpdateUI)
  EVT_UPDATE_UI(kThresholdLabel, NoiseMonitorDialog::OnUpdateUI)
  EVT_CHAR_HOOK(NoiseMonitorDialog::OnCharHook)
wxEND_EVENT_TABLE()

NoiseMonitorDialog::NoiseMonitorDialog(wxWindow* parent, TraceArray* traces, int* graphMin, int* graphMax,
                                       int* peakHoldSeconds, int* thresholdDb, CableLayout* layout,
                                       bool startSampling)
    : wxDialog(parent, wxID_ANY, _("Noise Monitor"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog"),
      ownsSampling_(startSampling),
      graphMin_(graphMin),
      graphMax_(graphMax),
      peakHold_(peakHoldSeconds),
      threshold_(thresholdDb),
      traces_(traces),
      layout_(layout) {
  Bind(EVT_ACQ_COMMAND, &NoiseMonitorDialog::OnAcqCommand, this);
  const unsigned bars = NoiseMonitorModel::BarCount(traces, layout);
  // Decided once, at construction; from then on SetAlert shows the no-channels text whatever it is
  // asked.
  noChannels_ = bars == 0;
  AcquisitionController* controller = AcquisitionController::GetInstance();
  // Sampling is started before the monitor is created, because the monitor's timer begins to poll
  // the sampling state at once.
  if (startSampling) {
    const NoiseSamplingFailure failure = StartNoiseSampling(*controller);
    if (failure.code != STATUS_OK) ShowErrorMessage(failure.code, wxGetTranslation(failure.text));
  }

  auto* top = new wxFlexGridSizer(1, 0, 0);
  auto* grid = new wxFlexGridSizer(2, 0, 0);
  const auto caption = [this, grid](const wxString& text) {
    grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
  };
  caption(_("Noise level:"));
  // Without auto-resizing the label keeps its size when its text changes, so the width has to fit
  // the longest text from the start.
  alertLabel_ = new wxStaticText(this, ID_NOISE_ALERT, _("Ok"), wxDefaultPosition, wxSize(100, -1),
                                 wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  wxFont bold = alertLabel_->GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  // Set before the texts are measured below, since bold text is wider.
  alertLabel_->SetFont(bold);
  // 100 pixels, or wider where the alert (or the word that nothing is measured) in the label's
  // bold font needs it.
  const int alertWidth =
      std::max(alertLabel_->GetTextExtent(_("Threshold alert!")).GetWidth(),
               noChannels_ ? alertLabel_->GetTextExtent(NoChannelsText()).GetWidth() : 0) +
      8;
  // A text of 80 pixels gives 88 and the label stays at 100; one of 110 gives 118.
  alertLabel_->SetMinSize(wxSize(std::max(100, alertWidth), -1));
  grid->Add(alertLabel_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
  // wxTRANSLATE only marks the strings for the catalogue; wxGetTranslation in the loop looks them
  // up.
  const std::pair<const char*, int> values[] = {{wxTRANSLATE("Graph min (dB):"), kGraphMinLabel},
                                                {wxTRANSLATE("Graph max (dB):"), kGraphMaxLabel},
                                                {wxTRANSLATE("Peak Hold time (s):"), kPeakHoldLabel},
                                                {wxTRANSLATE("Threshold level (dB):"), kThresholdLabel}};
  for (const auto& [text, id] : values) {
    caption(wxGetTranslation(text));
    // Left empty here; OnUpdateUI fills it in, as the shown values start at INT_MIN.
    grid->Add(new wxStaticText(this, id, wxEmptyString), 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
  }
  caption(controller->GetChannelDCRemovalState() ? _("Dc offset removed") : _("Dc offset included"));
  grid->AddSpacer(0);
  top->Add(grid, 0, wxALL, 5);

  // The monitor gets the same four pointers as the dialog, so a value changed by its keys reaches
  // the labels without a call between them. It works out its own height and takes only the width
  // from this size.
  monitor_ = new NoiseMonitor(this, traces, wxID_ANY, wxDefaultPosition,
                              wxSize(kMonitorWidth, static_cast<int>(bars) * 6 + 64), startSampling, graphMin,
                              graphMax, peakHoldSeconds, thresholdDb, layout);
  top->Add(monitor_, 0, wxALL, 10);

  SetSizer(top);
  top->Fit(this);
  top->SetSizeHints(this);
  CentreOnParent();
  // Forced, because alertShown_ is already false and an unforced call would return before setting
  // the colour.
  SetAlert(false, true);
}

NoiseMonitorDialog::~NoiseMonitorDialog() {
  // Left to the base class, the child would be destroyed only after sampling had stopped and this
  // class's members were gone.
  delete monitor_;
  monitor_ = nullptr;
  if (ownsSampling_) AcquisitionController::GetInstance()->StopSampling();
}

int NoiseMonitorDialog::ShowModal() {
  // Never cleared, so a cancel event still queued when the modal run ends is also kept from the
  // parent.
  shownModal_ = true;
  return wxDialog::ShowModal();
}

void NoiseMonitorDialog::SetAlert(bool alert, bool force) {
  if (noChannels_) {
    // Nothing is measured: no level is "Ok".
    alertLabel_->SetBackgroundColour(ColourOf(AcqColour::LightGrey));
    alertLabel_->SetLabel(NoChannelsText());
    alertLabel_->Refresh();
    alertShown_ = false;
    return;
  }
  // Measurements can ask for the same state many times a second; only a change repaints the label.
  if (!force && alert == alertShown_) return;
  alertLabel_->SetBackgroundColour(ColourOf(alert ? AcqColour::Red : AcqColour::Green));
  alertLabel_->SetLabel(alert ? _("Threshold alert!") : _("Ok"));
  alertLabel_->Refresh();
  alertShown_ = alert;
}

void NoiseMonitorDialog::EndWithCancel() {
  if (IsModal()) {
    EndModal(wxID_CANCEL);
  } else {
    // EndModal on a modeless dialog asserts and leaves it shown.
    Hide();
  }
}

void NoiseMonitorDialog::OnUpdateUI(wxUpdateUIEvent& event) {
  struct Value {
    int id;
    const int* value;
    int* shown;
  };
  const Value values[] = {{kGraphMinLabel, graphMin_, &shownGraphMin_},
                          {kGraphMaxLabel, graphMax_, &shownGraphMax_},
                          {kPeakHoldLabel, peakHold_, &shownPeakHold_},
                          {kThresholdLabel, threshold_, &shownThreshold_}};
  for (const Value& v : values) {
    // Update events come often, so the label is set only when its number differs; this avoids
    // needless repainting.
    if (*v.value == *v.shown) continue;
    *v.shown = *v.value;
    if (wxWindow* label = FindWindow(v.id)) label->SetLabel(wxString::Format("%d", *v.value));
  }
  event.Skip();
}

void NoiseMonitorDialog::OnCharHook(wxKeyEvent& event) {
  // Esc is the monitor's key wherever the focus is: it also stops measuring and queues the cancel.
  if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE && monitor_) {
    monitor_->Escape();
    // Returning without Skip ends the key here, so neither the monitor's own key handlers nor the
    // dialog's default Esc handling acts on it again.
    return;
  }
  event.Skip();
}

void NoiseMonitorDialog::OnAcqCommand(wxCommandEvent& event) {
  if (shownModal_ || !GetParent()) return;
  // Queued on the acquisition window itself, never through its pushed key handlers.
  wxQueueEvent(GetParent(), event.Clone());
}
