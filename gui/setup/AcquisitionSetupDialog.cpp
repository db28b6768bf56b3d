// The acquisition setup dialog: construction, the transfers between the record and the pages,
// the window-only updaters and handlers, and the Save, Load, Default, OK and Cancel buttons.
#include "gui/setup/AcquisitionSetupDialog.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "acquisition/AcquisitionController.h"
#include "acquisition/TrigTest.h"
#include "display/AcquisitionSetupTables.h"
#include "display/NumberText.h"
#include "gui/app/QuarloFrame.h"
#include "display/QuarloIds.h"
#include "gui/record/NoiseMonitorDialog.h"
#include "gui/setup/FieldCheck.h"
#include "gui/setup/NextShotTraces.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"

using namespace AcquisitionSetupTables;

namespace {

// Edits an AcquisitionSetup record on four pages and sends some choices to the instrument while
// the dialog is still open. The ToWindow methods show the record and the FromWindow methods read
// it back, with CheckNumberFields in front so that a refused number changes nothing in the record.
// Input and trigger choices go to the controller at once; m_inputSent and the last trigger mode
// note this, and OnCancel uses them to put the instrument back along with the record from
// m_backup. The running timer marks the trigger test as active, and StopTrigTest ends it and
// disarms.
constexpr int kPageIds[] = {ID_SETUP_SAMPLING, ID_SETUP_TRIG, ID_SETUP_NOISE_MONITOR,
                            ID_SETUP_FILTERS};
// The index of the trigger page in the book, which must match its place in kPageIds and in the
// titles.
constexpr unsigned kTrigPage = 1;
constexpr int kTrigTestInterval = 200;  // milliseconds
constexpr const char* kWildcard = "Acquisition settings files (*.acq)|*.acq";
// The level sent with a trigger mode that has none.
constexpr int kLevelWithoutLevel = 100;

}  // namespace

// Static, so the count outlives a single dialog; TrigTestTick is given it on each timer tick.
std::int16_t AcquisitionSetupDialog::s_trigTestCountdown = 0;

wxBEGIN_EVENT_TABLE(AcquisitionSetupDialog, wxPropertySheetDialog)
  EVT_BUTTON(wxID_OK, AcquisitionSetupDialog::OnOK)
  EVT_BUTTON(wxID_CANCEL, AcquisitionSetupDialog::OnCancel)
  EVT_BUTTON(ID_ACQSETUP_SHOW_NOISE, AcquisitionSetupDialog::OnShowNoise)
  EVT_BUTTON(ID_ACQSETUP_SAVE, AcquisitionSetupDialog::OnSave)
  EVT_BUTTON(ID_ACQSETUP_LOAD, AcquisitionSetupDialog::OnLoad)
  EVT_BUTTON(ID_ACQSETUP_DEFAULT, AcquisitionSetupDialog::OnDefault)
  EVT_CHOICE(ID_ACQSETUP_SAMPLE_INTERVAL, AcquisitionSetupDialog::OnSampleInterval)
  EVT_CHOICE(ID_ACQSETUP_NO_OF_SAMPLES, AcquisitionSetupDialog::OnNoOfSamples)
  EVT_CHOICE(ID_ACQSETUP_VOLTAGE_RANGE, AcquisitionSetupDialog::OnInputChoice)
  EVT_CHOICE(ID_ACQSETUP_INPUT_GAIN, AcquisitionSetupDialog::OnInputChoice)
  EVT_CHOICE(ID_ACQSETUP_INPUT_IMPEDANCE, AcquisitionSetupDialog::OnInputChoice)
  EVT_CHOICE(ID_ACQSETUP_LOWCUT_SLOPE, AcquisitionSetupDialog::OnLowcutSlope)
  EVT_CHOICE(ID_ACQSETUP_ARM_INPUT_MODE, AcquisitionSetupDialog::OnArmInputMode)
  EVT_CHOICE(ID_ACQSETUP_TRIG_INPUT_MODE, AcquisitionSetupDialog::OnTrigInputMode)
  EVT_SLIDER(ID_ACQSETUP_TRIG_LEVEL, AcquisitionSetupDialog::OnTrigLevelSlider)
  EVT_CHECKBOX(ID_ACQSETUP_NOISY_TRIG_WARNING, AcquisitionSetupDialog::OnNoisyTrigWarning)
  EVT_BOOKCTRL_PAGE_CHANGED(wxID_ANY, AcquisitionSetupDialog::OnPageChanged)
  EVT_TIMER(ID_ACQSETUP_TRIG_TEST_TIMER, AcquisitionSetupDialog::OnTrigTestTimer)
wxEND_EVENT_TABLE()

AcquisitionSetupDialog::AcquisitionSetupDialog(AcquisitionSetup* setup, TraceArray* traceArray,
                                               QuarloFrame* parent, unsigned initialPage,
                                               bool readOnly, const CableLayout& layout)
    : m_setup(setup),
      m_backup(),
      m_traceArray(traceArray),
      m_lowcutSizer(nullptr),
      m_frame(parent),
      m_layout(SystemConfig::GetInstance()->NumberOfChannels),
      m_readOnly(readOnly),
      m_controller(AcquisitionController::GetInstance()),
      m_trigTestTimer(this, ID_ACQSETUP_TRIG_TEST_TIMER),
      m_nextShotTraces(dynamic_cast<NextShotTraces*>(parent)) {
  // The base class was default constructed, so the window exists only from here on; the book and
  // the sizers used below come from this call.
  Create(parent, wxID_ANY, _("Acquisition setup"), wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE, "dialog");
  // Copied before any handler can change the record, since this is what OnCancel restores.
  m_backup.Assign(*m_setup);
  m_layout.Assign(layout);

  // Create has put the book into the inner box already (with stretch and a border); it stands
  // there without either, the rows below follow it.
  wxBookCtrlBase* book = GetBookCtrl();
  if (wxSizerItem* item = GetInnerSizer()->GetItem(book)) {
    item->SetProportion(0);
    item->SetBorder(0);
  }
  const wxString titles[] = {_("Setup"), _("Trig"), _("Noise"), _("Filters")};
  wxWindow* pages[4];
  for (int i = 0; i < 4; ++i) {
    // The panel ids let the read-only pass below and UpdateTimeLabels find a page by id instead of
    // by position.
    pages[i] = new wxPanel(book, kPageIds[i], wxDefaultPosition, wxDefaultSize,
                           wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    book->AddPage(pages[i], titles[i], i == 0);
  }
  // The pages must be filled before the size is worked out and before the read-only pass, which
  // disables the controls it finds at that moment.
  CreateSetupPage(pages[0]);
  CreateTrigPage(pages[1]);
  CreateNoisePage(pages[2]);
  CreateFiltersPage(pages[3]);

  // One row of buttons below a line: Save, Load and Default at the left, Cancel and OK at the
  // right. In two rows the dialog would pass the instrument's 600 pixels of screen height. The
  // keys still go from OK and Cancel on to Save, Load and Default, the order they are made in.
  wxSizer* box = GetInnerSizer();
  box->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                            "staticLine"),
           0, wxEXPAND | wxALL, 5);
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  wxSizer* okCancel = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
  auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
  fileRow->Add(new wxButton(this, ID_ACQSETUP_SAVE, _("&Save")), 0, wxALL, 1);
  fileRow->Add(new wxButton(this, ID_ACQSETUP_LOAD, _("&Load")), 0, wxALL, 1);
  fileRow->Add(new wxButton(this, ID_ACQSETUP_DEFAULT, _("&Default")), 0, wxALL, 1);
  buttonRow->Add(fileRow, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
  buttonRow->AddStretchSpacer(1);
  buttonRow->Add(okCancel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
  box->Add(buttonRow, 0, wxEXPAND | wxALL, 1);
  GetSizer()->SetSizeHints(this);
  Layout();

  if (m_readOnly) {
    // Only the Setup and Filters pages are locked. The Trig and Noise pages stay usable in a
    // read-only dialog.
    for (int id : {ID_SETUP_SAMPLING, ID_SETUP_FILTERS}) {
      for (wxWindow* control : FindWindow(id)->GetChildren()) control->Disable();
    }
    for (int id : {ID_ACQSETUP_SAVE, ID_ACQSETUP_LOAD, ID_ACQSETUP_DEFAULT}) {
      FindWindow(id)->Disable();
    }
  }

  // ChangeSelection: the page is chosen without a page-change event, so that opening the
  // dialog neither starts the trigger test nor disarms a second time.
  if (initialPage < 4) book->ChangeSelection(initialPage);
  // A page number of 4 or more leaves the first page shown and takes the branch that disarms.
  if (initialPage == kTrigPage) {
    m_trigTestTimer.Start(kTrigTestInterval, wxTIMER_CONTINUOUS);
  } else {
    m_controller->Disarm();
  }
}

// Covers a dialog destroyed without OK or Cancel. After either button the timer has already
// stopped and this does nothing.
AcquisitionSetupDialog::~AcquisitionSetupDialog() { StopTrigTest(); }

// The running timer is the only sign that the test is on, so a second call returns early and does
// not disarm again.
void AcquisitionSetupDialog::StopTrigTest() {
  if (!m_trigTestTimer.IsRunning()) return;
  m_trigTestTimer.Stop();
  m_controller->Disarm();
}

// ---- Transfers -------------------------------------------------------------------------------

bool AcquisitionSetupDialog::TransferDataToWindow() {
  SetupPageToWindow();
  TrigPageToWindow();
  NoiseAndFiltersToWindow();
  // Comes last, since the texts are made from the interval, the sample count and the delay range
  // set by the pages above.
  UpdateTimeLabels();
  return true;
}

// Checks the number fields and stops at the first one refused, with its page in front. Accepted
// numbers are written into their controls, so the page transfers can read the controls alone. The
// record is only read here, never changed.
bool AcquisitionSetupDialog::CheckNumberFields() {
  // Page by page in the order of the fields; a disabled field keeps its value unchecked.
  const std::pair<int, wxString> fields[] = {
      {ID_ACQSETUP_DELAY, _("Pretrig/delay [ms]")},
      {ID_ACQSETUP_NO_OF_STACKS, _("No of stacks")},
      {ID_ACQSETUP_VERIFY_TIMEOUT, _("Verify timeout [ms]")},
      {ID_ACQSETUP_NOISY_TRIG_TIME1, _("Evaluation time [ms]")},
      {ID_ACQSETUP_NOISY_TRIG_TIME2, _("Guard time [ms]")},
      {ID_ACQSETUP_NOISY_TRIG_LEVEL, _("Noise warning level [%]")},
      {ID_ACQSETUP_NOISE_GRAPH_MIN, _("Graph min [dB]")},
      {ID_ACQSETUP_NOISE_GRAPH_MAX, _("Graph max [dB]")},
      {ID_ACQSETUP_NOISE_PEAK_HOLD, _("Peak Hold time [s]")},
      {ID_ACQSETUP_NOISE_THRESHOLD, _("Threshold level [dB]")}};
  // The page of a field comes to the front so that the focus can be seen.
  const auto showPage = [this](wxWindow* field) {
    if (wxBookCtrlBase* book = GetBookCtrl()) {
      for (size_t page = 0; page < book->GetPageCount(); ++page) {
        if (book->GetPage(page)->IsDescendant(field) && book->GetSelection() != int(page)) {
          // SetSelection, unlike ChangeSelection, sends a page-change event, so OnPageChanged
          // starts or stops the trigger test to suit the page brought up. The focus is set after
          // it, because a control on a hidden page cannot take it.
          book->SetSelection(page);
          field->SetFocus();
        }
      }
    }
  };
  for (const auto& [id, name] : fields) {
    auto* spin = Find<wxSpinCtrl>(id);
    // Fields that are missing or disabled are passed over, so a number in a field switched off
    // cannot keep the user from pressing OK.
    if (!spin || !spin->IsEnabled()) continue;
    auto* typed = dynamic_cast<TypedSpinCtrl*>(spin);
    // Only a TypedSpinCtrl that takes decimals is read as a real number; other fields must hold a
    // whole one.
    const bool decimals = typed && typed->TakesDecimals();
    int value = 0;
    double real = 0;
    if (!(decimals ? FieldCheck::SpinReal(this, id, name, &real)
                   : FieldCheck::SpinNumber(this, id, name, &value))) {
      showPage(spin);
      return false;
    }
    // A delay field for whole numbers goes through the same sample check as one with decimals.
    if (id == ID_ACQSETUP_DELAY && !decimals) real = value;
    // The instrument delays by whole samples: a delay typed, or left at an interval chosen, that
    // lies between two is refused, not moved. The record's own, untouched, stays as it is.
    const bool untouched = real == m_setup->Delay && ChosenSampleInterval() == m_setup->SampleInterval;
    // The interval counts as well as the delay: choosing a new interval brings even an unedited
    // delay under the check.
    if (id == ID_ACQSETUP_DELAY && !untouched &&
        !AcquisitionSetup::IsWholeSampleDelay(real, ChosenSampleInterval())) {
      showPage(spin);
      const int interval = ChosenSampleInterval();
      // The delay is in ms and the interval in us. For 1.1 ms at 250 us, 1100 / 250 is 4.4
      // samples; rounding down to 4 gives 1 ms and rounding up to 5 gives 1.25 ms.
      const double below = std::floor(real * 1000.0 / interval) * interval / 1000.0;
      // A small negative delay rounds up to minus zero: -0.1 ms at 250 us is -0.4 samples. Adding
      // 0.0 in the message turns that into a plain 0.
      const double above = std::ceil(real * 1000.0 / interval) * interval / 1000.0;
      FieldCheck::Refuse(
          spin, wxString::Format(_("%s: %s ms is not a whole number of samples at the sampling "
                                   "interval of %d us.\nThe nearest delays are %s ms and %s ms."),
                                 name, TextCodec::FormatDouble(real), interval,
                                 TextCodec::FormatDouble(below + 0.0),
                                 TextCodec::FormatDouble(above + 0.0)));
      return false;
    }
    // The value the text stands for, before the transfers read it.
    if (decimals) {
      typed->SetNumber(real);
    } else if (spin->GetValue() != value) {
      spin->SetValue(value);
    }
  }
  return true;
}

// All fields are checked before the first page is read, so on false the record is as it was.
// Besides OK, this runs on Save and on a change of the arm input mode, so the record can change
// while the dialog stays open; Cancel undoes that from m_backup.
bool AcquisitionSetupDialog::TransferDataFromWindow() {
  if (!CheckNumberFields()) return false;
  SetupPageFromWindow();
  TrigPageFromWindow();
  NoiseAndFiltersFromWindow();
  return true;
}

// A missing control counts as one without a selection, and the stored value is then kept.
int AcquisitionSetupDialog::ChoiceIndex(int id, int stored) {
  const wxChoice* choice = Find<wxChoice>(id);
  return ReadBackIndex(choice ? choice->GetSelection() : wxNOT_FOUND, stored);
}

// The counterpart of ChoiceIndex. An index outside the list, such as 7 in a list of four, clears
// the selection, so the stored value comes back unchanged at the next transfer.
void AcquisitionSetupDialog::SelectIndex(int id, int index) {
  wxChoice* choice = Find<wxChoice>(id);
  if (!choice) return;
  const bool inList = index >= 0 && static_cast<unsigned>(index) < choice->GetCount();
  choice->SetSelection(inList ? index : wxNOT_FOUND);
}

// The interval shown on the page, which may be newer than the record's. It is read from the item's
// text, not from its index, and the record's value stands in when nothing is selected.
int AcquisitionSetupDialog::ChosenSampleInterval() {
  const wxChoice* choice = Find<wxChoice>(ID_ACQSETUP_SAMPLE_INTERVAL);
  if (!choice || choice->GetSelection() == wxNOT_FOUND) return m_setup->SampleInterval;
  return ReadLeadingInt(choice->GetStringSelection());
}

// Works like ChosenSampleInterval, for the sample count.
int AcquisitionSetupDialog::ChosenNoOfSamples() {
  const wxChoice* choice = Find<wxChoice>(ID_ACQSETUP_NO_OF_SAMPLES);
  if (!choice || choice->GetSelection() == wxNOT_FOUND) return m_setup->NoOfSamples;
  return ReadLeadingInt(choice->GetStringSelection());
}

// The order matters: interval and sample count first, then the delay, then UpdateDelayRange, which
// works from all three.
void AcquisitionSetupDialog::SetupPageToWindow() {
  // The two numbers are selected by their texts; a number not in the list leaves the choice
  // without a selection, so that the read-back keeps the record's value.
  for (const auto& [id, value] : {std::pair{ID_ACQSETUP_SAMPLE_INTERVAL, m_setup->SampleInterval},
                                  std::pair{ID_ACQSETUP_NO_OF_SAMPLES, m_setup->NoOfSamples}}) {
    if (wxChoice* choice = Find<wxChoice>(id)) {
      // FindString gives wxNOT_FOUND for a number not listed, and SetSelection takes that as no
      // selection.
      choice->SetSelection(choice->FindString(wxString::Format("%d", value), true));
    }
  }
  if (auto* delay = Find<wxSpinCtrl>(ID_ACQSETUP_DELAY)) {
    // Back to the control's whole range first: the range of the previous interval would clip a
    // loaded delay before the new range is known.
    const SpinRange* full = SpinRangeOf(ID_ACQSETUP_DELAY);
    delay->SetRange(full->min, full->max);
    // A delay that is not finite is shown as 0, because NaN compares false with both bounds and
    // clamp would let it through.
    const double shown = std::clamp(std::isfinite(m_setup->Delay) ? m_setup->Delay : 0.0,
                                    double(full->min), double(full->max));
    if (auto* typed = dynamic_cast<TypedSpinCtrl*>(delay)) {
      typed->SetNumber(shown);
    } else {
      // A plain spin control holds whole numbers, so 1.25 is shown as 1.
      delay->SetValue(static_cast<int>(shown));
    }
  }
  UpdateDelayRange();
  if (auto* stacks = Find<wxSpinCtrl>(ID_ACQSETUP_NO_OF_STACKS)) {
    // Only the value shown is clamped here; the record keeps its own until the next transfer from
    // the window.
    stacks->SetValue(ClampToSpin(ID_ACQSETUP_NO_OF_STACKS, m_setup->NoOfStacks));
  }
  SelectIndex(ID_ACQSETUP_STACK_MODE, m_setup->StackingMode);
  SelectIndex(ID_ACQSETUP_REARM_MODE, m_setup->RearmMode);
  // Has to follow the selection of the stored re-arm mode, because the survey's rule may replace
  // it with manual.
  UpdateRearmModeChoice();
  SelectIndex(ID_ACQSETUP_VOLTAGE_RANGE, m_setup->VoltageRange);
  SelectIndex(ID_ACQSETUP_INPUT_GAIN, m_setup->InputGain);
  SelectIndex(ID_ACQSETUP_INPUT_IMPEDANCE, m_setup->InputMode);
}

void AcquisitionSetupDialog::TrigPageToWindow() {
  SelectIndex(ID_ACQSETUP_TRIG_INPUT_MODE, m_setup->TrigInputMode);
  // Sets the slider's position and enables or disables it for the stored mode. The lines below
  // then set the position once more, within the slider's own limits, with 0 for a mode without a
  // level.
  UpdateTrigLevelSlider(m_setup->TrigInputMode);
  if (auto* slider = Find<wxSlider>(ID_ACQSETUP_TRIG_LEVEL)) {
    const int* level = TrigLevelOf(*m_setup, m_setup->TrigInputMode);
    slider->SetValue(level ? std::clamp(*level, slider->GetMin(), slider->GetMax()) : 0);
  }
  SelectIndex(ID_ACQSETUP_TRIG_OUTPUT_MODE, m_setup->TrigOutputMode);
  SelectIndex(ID_ACQSETUP_ARM_INPUT_MODE, m_setup->ArmInputMode);
  SelectIndex(ID_ACQSETUP_ARM_OUTPUT_MODE, m_setup->ArmOutputMode);
  if (auto* verify = Find<wxCheckBox>(ID_ACQSETUP_ARM_VERIFY)) {
    verify->SetValue(m_setup->ExternalArmVerify);
  }
  if (auto* timeout = Find<wxSpinCtrl>(ID_ACQSETUP_VERIFY_TIMEOUT)) {
    timeout->SetValue(ClampToSpin(ID_ACQSETUP_VERIFY_TIMEOUT, m_setup->VerifyTimeout));
  }
  if (auto* noisy = Find<wxCheckBox>(ID_ACQSETUP_NOISY_TRIG_WARNING)) {
    noisy->SetValue(m_setup->NoisyTrigWarning);
  }
  // The three values are filled in even while the warning is off, so they are already there when
  // OnNoisyTrigWarning enables the fields.
  for (const auto& [id, value] :
       {std::pair{ID_ACQSETUP_NOISY_TRIG_TIME1, m_setup->NoisyTrigWarningTime1},
        std::pair{ID_ACQSETUP_NOISY_TRIG_TIME2, m_setup->NoisyTrigWarningTime2},
        std::pair{ID_ACQSETUP_NOISY_TRIG_LEVEL, m_setup->NoisyTrigWarningLevel}}) {
    if (auto* spin = Find<wxSpinCtrl>(id)) {
      spin->SetValue(ClampToSpin(id, value));
      spin->Enable(m_setup->NoisyTrigWarning);
    }
  }
  if (auto* early = Find<wxCheckBox>(ID_ACQSETUP_EARLY_TRIG_WARNING)) {
    early->SetValue(m_setup->EarlyTrigWarning);
  }
}

void AcquisitionSetupDialog::NoiseAndFiltersToWindow() {
  SelectIndex(ID_ACQSETUP_NOISE_MONITOR_STATUS, m_setup->NoiseMonitorEnabled);
  // Each control id is paired with its value, so one loop serves the four fields; the way back
  // pairs the same ids with pointers to the fields.
  for (const auto& [id, value] :
       {std::pair{ID_ACQSETUP_NOISE_GRAPH_MIN, m_setup->NoiseMonitorGraphMin},
        std::pair{ID_ACQSETUP_NOISE_GRAPH_MAX, m_setup->NoiseMonitorGraphMax},
        std::pair{ID_ACQSETUP_NOISE_PEAK_HOLD, m_setup->NoiseMonitorPeakHoldTime},
        std::pair{ID_ACQSETUP_NOISE_THRESHOLD, m_setup->NoiseMonitorThreshold}}) {
    if (auto* spin = Find<wxSpinCtrl>(id)) spin->SetValue(ClampToSpin(id, value));
  }
  SelectIndex(ID_ACQSETUP_NOTCH, m_setup->NotchFilter);
  SelectIndex(ID_ACQSETUP_LOWCUT, m_setup->LowcutFilterEnabled);
  SelectIndex(ID_ACQSETUP_LOWCUT_SLOPE, m_setup->LowcutFilterSlope);
  // The list of the slope just selected; a slope outside the list keeps the builder's rule.
  const int slope = ChoiceIndex(ID_ACQSETUP_LOWCUT_SLOPE, LowcutListOf(m_setup->LowcutFilterSlope));
  // The choice for this slope must be in place before its frequency is selected, since the next
  // line looks it up by the id that belongs to the slope.
  ReplaceLowcutChoice(LowcutListOf(slope));
  SelectIndex(LowcutChoiceId(LowcutListOf(slope)), m_setup->LowcutFilterFreq);
  if (auto* calibrated = Find<wxCheckBox>(ID_ACQSETUP_CALIBRATED_DC)) {
    // This state is asked of the controller, while the measured one below comes from the record.
    calibrated->SetValue(m_controller->GetChannelDCRemovalState());
  }
  if (auto* measured = Find<wxCheckBox>(ID_ACQSETUP_MEASURED_DC)) {
    measured->SetValue(m_setup->MeasuredDCRemoval);
  }
}

void AcquisitionSetupDialog::SetupPageFromWindow() {
  const wxChoice* intervals = Find<wxChoice>(ID_ACQSETUP_SAMPLE_INTERVAL);
  // Without a selection the whole step is skipped, and the record keeps its interval together with
  // the filter figures that go with it.
  if (intervals && intervals->GetSelection() != wxNOT_FOUND) {
    const int interval = ReadLeadingInt(intervals->GetStringSelection());
    // Without an instrument the anti-alias figures stay 0.
    int cutoff = 0;
    int slope = 0;
    // The last two results are not needed here, hence the null pointers.
    m_controller->GetSampleIntervalInfo(interval, &cutoff, &slope, nullptr, nullptr);
    m_setup->SetSampleInterval(interval, cutoff, slope);
  }
  m_setup->NoOfSamples = ChosenNoOfSamples();
  if (const auto* delay = Find<wxSpinCtrl>(ID_ACQSETUP_DELAY)) {
    const auto* typed = dynamic_cast<const TypedSpinCtrl*>(delay);
    // GetNumber keeps the decimals of the delay, which GetValue as an integer cannot carry.
    m_setup->Delay = typed ? typed->GetNumber() : delay->GetValue();
  }
  if (const auto* stacks = Find<wxSpinCtrl>(ID_ACQSETUP_NO_OF_STACKS)) {
    m_setup->NoOfStacks = stacks->GetValue();
  }
  m_setup->StackingMode = ChoiceIndex(ID_ACQSETUP_STACK_MODE, m_setup->StackingMode);
  m_setup->RearmMode = ChoiceIndex(ID_ACQSETUP_REARM_MODE, m_setup->RearmMode);
  m_setup->VoltageRange = ChoiceIndex(ID_ACQSETUP_VOLTAGE_RANGE, m_setup->VoltageRange);
  m_setup->InputGain = ChoiceIndex(ID_ACQSETUP_INPUT_GAIN, m_setup->InputGain);
  m_setup->InputMode = ChoiceIndex(ID_ACQSETUP_INPUT_IMPEDANCE, m_setup->InputMode);
}

void AcquisitionSetupDialog::TrigPageFromWindow() {
  const wxChoice* modes = Find<wxChoice>(ID_ACQSETUP_TRIG_INPUT_MODE);
  const int selectedMode = modes ? modes->GetSelection() : wxNOT_FOUND;
  // Stored before the level is read. The level itself is looked up by the selection, so with
  // nothing selected the stored mode is not used to find a level.
  m_setup->TrigInputMode = ReadBackIndex(selectedMode, m_setup->TrigInputMode);
  // The slider's value is the level of the mode shown; no other mode's level changes.
  const auto* slider = Find<wxSlider>(ID_ACQSETUP_TRIG_LEVEL);
  if (int* level = TrigLevelOf(*m_setup, selectedMode); level && slider) {
    *level = slider->GetValue();
  }
  m_setup->TrigOutputMode = ChoiceIndex(ID_ACQSETUP_TRIG_OUTPUT_MODE, m_setup->TrigOutputMode);
  m_setup->ArmInputMode = ChoiceIndex(ID_ACQSETUP_ARM_INPUT_MODE, m_setup->ArmInputMode);
  m_setup->ArmOutputMode = ChoiceIndex(ID_ACQSETUP_ARM_OUTPUT_MODE, m_setup->ArmOutputMode);
  if (const auto* verify = Find<wxCheckBox>(ID_ACQSETUP_ARM_VERIFY)) {
    m_setup->ExternalArmVerify = verify->GetValue();
  }
  // A disabled field leaves the stored timeout alone, as CheckNumberFields has not checked its
  // number either.
  if (const auto* timeout = Find<wxSpinCtrl>(ID_ACQSETUP_VERIFY_TIMEOUT);
      timeout && timeout->IsEnabled()) {
    m_setup->VerifyTimeout = timeout->GetValue();
  }
  // The flag is read before the three values, because the test below has to see the new state of
  // the check box.
  if (const auto* noisy = Find<wxCheckBox>(ID_ACQSETUP_NOISY_TRIG_WARNING)) {
    m_setup->NoisyTrigWarning = noisy->GetValue();
  }
  // The three noisy-trigger values are taken only while the warning is on.
  if (m_setup->NoisyTrigWarning) {
    for (const auto& [id, field] :
         {std::pair{ID_ACQSETUP_NOISY_TRIG_TIME1, &m_setup->NoisyTrigWarningTime1},
          std::pair{ID_ACQSETUP_NOISY_TRIG_TIME2, &m_setup->NoisyTrigWarningTime2},
          std::pair{ID_ACQSETUP_NOISY_TRIG_LEVEL, &m_setup->NoisyTrigWarningLevel}}) {
      if (const auto* spin = Find<wxSpinCtrl>(id)) *field = spin->GetValue();
    }
  }
  if (const auto* early = Find<wxCheckBox>(ID_ACQSETUP_EARLY_TRIG_WARNING)) {
    m_setup->EarlyTrigWarning = early->GetValue();
  }
}

void AcquisitionSetupDialog::NoiseAndFiltersFromWindow() {
  m_setup->NoiseMonitorEnabled =
      ChoiceIndex(ID_ACQSETUP_NOISE_MONITOR_STATUS, m_setup->NoiseMonitorEnabled);
  // The pointers lead into the record, so each assignment in the loop changes the field paired
  // with that control.
  for (const auto& [id, field] :
       {std::pair{ID_ACQSETUP_NOISE_GRAPH_MIN, &m_setup->NoiseMonitorGraphMin},
        std::pair{ID_ACQSETUP_NOISE_GRAPH_MAX, &m_setup->NoiseMonitorGraphMax},
        std::pair{ID_ACQSETUP_NOISE_PEAK_HOLD, &m_setup->NoiseMonitorPeakHoldTime},
        std::pair{ID_ACQSETUP_NOISE_THRESHOLD, &m_setup->NoiseMonitorThreshold}}) {
    if (const auto* spin = Find<wxSpinCtrl>(id)) *field = spin->GetValue();
  }
  m_setup->NotchFilter = ChoiceIndex(ID_ACQSETUP_NOTCH, m_setup->NotchFilter);
  m_setup->LowcutFilterEnabled = ChoiceIndex(ID_ACQSETUP_LOWCUT, m_setup->LowcutFilterEnabled);
  m_setup->LowcutFilterSlope = ChoiceIndex(ID_ACQSETUP_LOWCUT_SLOPE, m_setup->LowcutFilterSlope);
  // The page holds the one cut-off choice that matches the slope shown.
  for (int id : {ID_ACQSETUP_LOWCUT_FREQ_12DB, ID_ACQSETUP_LOWCUT_FREQ_24DB}) {
    // Find gives null for the choice that is not on the page, so the frequency is read from the
    // other one alone.
    if (Find<wxChoice>(id)) m_setup->LowcutFilterFreq = ChoiceIndex(id, m_setup->LowcutFilterFreq);
  }
  // An empty optional means that there is no such check box, which is different from one that is
  // not ticked.
  std::optional<bool> calibrated;
  if (const auto* box = Find<wxCheckBox>(ID_ACQSETUP_CALIBRATED_DC)) calibrated = box->GetValue();
  const auto* measured = Find<wxCheckBox>(ID_ACQSETUP_MEASURED_DC);
  const DCRemovalStates sent = ReadBackDCRemoval(
      *m_setup, calibrated, measured ? measured->GetValue() : m_setup->MeasuredDCRemoval);
  // These two states go to the instrument with each successful transfer, so Save and a change of
  // the arm input mode send them as well, not only OK.
  m_controller->SetChannelDCRemovalState(sent.calibrated);
  m_controller->SetMeasuredDCRemovalState(sent.measured);
}

// ---- Updaters --------------------------------------------------------------------------------

void AcquisitionSetupDialog::UpdateRearmModeChoice() {
  // The rule comes from the measure mode in the dialog's copy of the layout. A forced manual mode
  // is only selected here; it enters the record when the page is read back.
  wxChoice* choice = Find<wxChoice>(ID_ACQSETUP_REARM_MODE);
  if (!choice) return;
  const RearmRule rule = RearmModeRule(m_layout.MeasureMode);
  if (rule.forceManual) choice->SetSelection(REARM_MANUAL);
  choice->Enable(rule.enabled);
}

// The mode is passed in because OnTrigInputMode calls this with a mode that the record does not
// hold yet. For a mode without a level the slider is disabled and keeps its position.
void AcquisitionSetupDialog::UpdateTrigLevelSlider(int mode) {
  wxSlider* slider = Find<wxSlider>(ID_ACQSETUP_TRIG_LEVEL);
  if (!slider) return;
  if (const int* level = TrigLevelOf(*m_setup, mode)) {
    slider->SetValue(std::clamp(*level, 0, 100));
    slider->Enable();
  } else {
    slider->Disable();
  }
}

void AcquisitionSetupDialog::UpdateDelayRange() {
  // The range depends on the interval and the sample count shown, so this method must run after
  // each change of either.
  const DelayRange range = AllowedDelayRange(ChosenSampleInterval(), ChosenNoOfSamples(),
                                             SystemConfig::GetInstance()->MaxSamplesPerTrace);
  if (auto* delay = Find<wxSpinCtrl>(ID_ACQSETUP_DELAY)) {
    const std::int64_t value = delay->GetValue();
    const std::int64_t clamped = ClampDelay(value, range);
    // Written only when the clamp moves it, so a delay inside the new range is not touched.
    if (clamped != value) delay->SetValue(static_cast<int>(clamped));
    delay->SetRange(static_cast<int>(range.lower), static_cast<int>(range.upper));
  }
  UpdateTimeLabels();
}

// The range text is read from the delay control itself, so UpdateDelayRange calls this only after
// it has set the new range.
void AcquisitionSetupDialog::UpdateTimeLabels() {
  if (auto* text = Find<wxStaticText>(ID_ACQSETUP_REC_TIME)) {
    text->SetLabel(RecordTimeText(ChosenSampleInterval(), ChosenNoOfSamples()));
  }
  const auto* delay = Find<wxSpinCtrl>(ID_ACQSETUP_DELAY);
  auto* rangeText = Find<wxStaticText>(ID_ACQSETUP_DELAY_RANGE);
  if (delay && rangeText) rangeText->SetLabel(DelayRangeText(delay->GetMin(), delay->GetMax()));
  // The new texts can be wider or narrower, so the dialog's size is worked out again, then the
  // page and the dialog are laid out.
  if (GetSizer()) {
    GetSizer()->SetSizeHints(this);
    if (wxWindow* page = FindWindow(ID_SETUP_SAMPLING)) page->Layout();
    Layout();
  }
}

// ---- Window-only handlers --------------------------------------------------------------------

void AcquisitionSetupDialog::OnSampleInterval(wxCommandEvent& event) {
  // Narrows or widens the delay range for the new interval. The record itself gets the interval
  // only at the next transfer.
  UpdateDelayRange();
  event.Skip();
}

void AcquisitionSetupDialog::OnNoOfSamples(wxCommandEvent& event) {
  UpdateDelayRange();
  event.Skip();
}

// Finds the slope by comparing the text shown with the translated list items, and the index of the
// match picks the cut-off list. When nothing matches, the present choice stays.
void AcquisitionSetupDialog::OnLowcutSlope(wxCommandEvent&) {
  const wxChoice* slopes = Find<wxChoice>(ID_ACQSETUP_LOWCUT_SLOPE);
  if (!slopes) return;
  const wxString shown = slopes->GetStringSelection();
  const auto items = ItemsOf(ID_ACQSETUP_LOWCUT_SLOPE);
  for (size_t slope = 0; slope < items.size(); ++slope) {
    if (shown == wxGetTranslation(items[slope])) {
      ReplaceLowcutChoice(static_cast<int>(slope));
      return;
    }
  }
}

// Changes only what can be edited; the flag reaches the record with the page transfer.
void AcquisitionSetupDialog::OnNoisyTrigWarning(wxCommandEvent& event) {
  for (int id : {ID_ACQSETUP_NOISY_TRIG_TIME1, ID_ACQSETUP_NOISY_TRIG_TIME2,
                 ID_ACQSETUP_NOISY_TRIG_LEVEL}) {
    if (wxWindow* spin = FindWindow(id)) spin->Enable(event.IsChecked());
  }
}

// ---- Buttons ---------------------------------------------------------------------------------

void AcquisitionSetupDialog::OnOK(wxCommandEvent& event) {
  // A refused number leaves the dialog open as it was, a running trigger test too.
  if (!CheckNumberFields()) return;
  // The test ends only after the numbers have passed. TransferDataFromWindow checks them once more
  // when the toolkit calls it, by then with the accepted values in the controls.
  StopTrigTest();
  // The toolkit's OK: validate, TransferDataFromWindow, end with wxID_OK.
  event.Skip();
}

// The test is stopped first, so no timer tick works on the instrument while its settings are being
// put back.
void AcquisitionSetupDialog::OnCancel(wxCommandEvent&) {
  StopTrigTest();
  // What the live controls, Save, Load and Default changed goes, and the instrument is given
  // back what the live controls sent it, so that it matches the record again.
  m_setup->Assign(m_backup);
  // Anything but -1 means that a trigger mode or level was handled while the dialog was open. The
  // mode is then sent with its stored level, held between 0 and 100.
  if (m_lastTrigMode != -1) {
    const int* level = TrigLevelOf(*m_setup, m_setup->TrigInputMode);
    m_controller->SetTrigInputMode(m_setup->TrigInputMode,
                                   level ? std::clamp(*level, 0, 100) : kLevelWithoutLevel);
  }
  // The record has been restored by now, so this sends the input settings from before the dialog
  // opened.
  if (m_inputSent) m_controller->ApplyInputSetup(*m_setup);
  EndDialog(wxID_CANCEL);
}

void AcquisitionSetupDialog::OnSave(wxCommandEvent&) {
  wxFileDialog dialog(this, _("Save acquisition settings"), wxEmptyString, wxEmptyString,
                      kWildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition,
                      wxDefaultSize, "filedlg");
  if (dialog.ShowModal() != wxID_OK) return;
  // The file gets what the pages show, by way of the record. A refused number ends the save before
  // anything is written.
  if (!TransferDataFromWindow()) return;
  // The group "/Acquisition" is replaced key by key; the file's other groups stay. A failed
  // write is reported by the configuration and leaves the old file as it was.
  m_setup->SaveFile(dialog.GetPath());
}

void AcquisitionSetupDialog::OnLoad(wxCommandEvent&) {
  wxFileDialog dialog(this, _("Load acquisition settings"), wxEmptyString, wxEmptyString,
                      kWildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                      wxDefaultSize, "filedlg");
  if (dialog.ShowModal() != wxID_OK) return;
  // The file goes straight into the record and the pages are refilled from it, so edits not yet
  // transferred are lost. Cancel can still undo the load, as m_backup is not touched.
  m_setup->LoadFile(dialog.GetPath());
  // The file's numbers that were not taken, told before the pages show what was.
  SettingsValues::ShowReplaced();
  TransferDataToWindow();
}

void AcquisitionSetupDialog::OnDefault(wxCommandEvent&) {
  // A newly constructed record supplies the defaults, and the pages are then refilled from it.
  m_setup->Assign(AcquisitionSetup());
  TransferDataToWindow();
}

// ---- Live settings and the trigger test -----------------------------------------------------

void AcquisitionSetupDialog::OnInputChoice(wxCommandEvent&) {
  // A missing choice stands for 5 V, 0 dB and 3 kOhm; a choice without a selection (a stored
  // value outside its list) for the record's own value.
  const auto chosen = [this](int id, int missing, int stored) {
    const wxChoice* choice = Find<wxChoice>(id);
    return choice ? ReadBackIndex(choice->GetSelection(), stored) : missing;
  };
  const int range = chosen(ID_ACQSETUP_VOLTAGE_RANGE, RANGE_5V, m_setup->VoltageRange);
  const int gain = chosen(ID_ACQSETUP_INPUT_GAIN, 0, m_setup->InputGain);
  const int impedance = chosen(ID_ACQSETUP_INPUT_IMPEDANCE, IMPEDANCE_3K, m_setup->InputMode);
  bool changed = false;
  for (const auto& [value, field] : {std::pair{range, &m_setup->VoltageRange},
                                     std::pair{gain, &m_setup->InputGain},
                                     std::pair{impedance, &m_setup->InputMode}}) {
    // Compared with the record, which this handler keeps up to date, so it holds the last values
    // sent from here.
    if (*field == value) continue;
    *field = value;
    changed = true;
  }
  // The item already shown, picked again, sends nothing. The instrument is not disarmed: the
  // input choices sit on the Setup page, where no trigger test runs.
  if (changed) {
    // The controller is given the whole record, so all three fields must be stored before this
    // call.
    m_controller->ApplyInputSetup(*m_setup);
    // Tells OnCancel that the instrument has to be given the old input settings again.
    m_inputSent = true;
  }
}

void AcquisitionSetupDialog::OnTrigInputMode(wxCommandEvent&) {
  const wxChoice* modes = Find<wxChoice>(ID_ACQSETUP_TRIG_INPUT_MODE);
  if (!modes || modes->GetSelection() == wxNOT_FOUND) return;
  const int mode = modes->GetSelection();
  // The level stored for the mode, not the slider's position; 100 for a mode without a level.
  const int* stored = TrigLevelOf(*m_setup, mode);
  const int level = stored ? std::clamp(*stored, 0, 100) : kLevelWithoutLevel;
  m_controller->SetTrigInputMode(mode, level);
  // Remembering the pair lets OnTrigLevelSlider recognise a position that the instrument already
  // has.
  m_lastTrigLevel = level;
  m_lastTrigMode = mode;
  // Moves the slider to the level just sent for this mode, or disables it when the mode has none.
  UpdateTrigLevelSlider(mode);
  m_controller->Disarm();
}

void AcquisitionSetupDialog::OnTrigLevelSlider(wxCommandEvent&) {
  const wxSlider* slider = Find<wxSlider>(ID_ACQSETUP_TRIG_LEVEL);
  const wxChoice* modes = Find<wxChoice>(ID_ACQSETUP_TRIG_INPUT_MODE);
  if (!slider || !modes) return;
  const int level = slider->GetValue();
  const int mode = modes->GetSelection();
  // A drag sends once per new position.
  if (level == m_lastTrigLevel && mode == m_lastTrigMode) return;
  m_lastTrigLevel = level;
  m_lastTrigMode = mode;
  // Only the analog and channel modes have a level to send; for others the position is noted and
  // nothing goes out.
  if (mode == SETUP_TRIG_ANALOG) {
    m_controller->SetAnalogTrigLevel(level);
  } else if (mode == SETUP_TRIG_CHANNEL) {
    m_controller->SetChannelTrigLevel(level);
  }
}

void AcquisitionSetupDialog::OnArmInputMode(wxCommandEvent&) {
  // This reads all pages into the record, not just the arm mode.
  TransferDataFromWindow();
  const wxChoice* modes = Find<wxChoice>(ID_ACQSETUP_ARM_INPUT_MODE);
  // The verify label and check box can be used only while an arm input is selected.
  const bool verify = modes && modes->GetSelection() != SETUP_ARM_OFF;
  for (int id : {ID_ACQSETUP_ARM_VERIFY_LABEL, ID_ACQSETUP_ARM_VERIFY}) {
    if (wxWindow* control = FindWindow(id)) control->Enable(verify);
  }
}

void AcquisitionSetupDialog::OnShowNoise(wxCommandEvent&) {
  const int ids[] = {ID_ACQSETUP_NOISE_GRAPH_MIN, ID_ACQSETUP_NOISE_GRAPH_MAX,
                     ID_ACQSETUP_NOISE_PEAK_HOLD, ID_ACQSETUP_NOISE_THRESHOLD};
  // The monitor works on this array through pointers, not on the record. A missing field leaves
  // its value at 0.
  int values[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (const auto* spin = Find<wxSpinCtrl>(ids[i])) values[i] = spin->GetValue();
  }
  int& graphMin = values[0];
  int& graphMax = values[1];
  // A reversed range is opened up to 10 dB above the minimum: with -20 and -40 the maximum becomes
  // -10. The corrected value also ends up in the field below.
  if (graphMax < graphMin) graphMax = graphMin + 10;
  // The pointer is null when the parent window does not offer this interface.
  if (m_nextShotTraces) m_nextShotTraces->ShowNextShotTraces();
  {
    // The monitor sets up and starts sampling itself and stops it when it is destroyed.
    NoiseMonitorDialog monitor(this, m_traceArray, &values[0], &values[1], &values[2], &values[3],
                               &m_layout, true);
    monitor.ShowModal();
  }
  // Values changed in the monitor come back into the fields however it was closed, and reach the
  // record at the next transfer.
  for (int i = 0; i < 4; ++i) {
    if (auto* spin = Find<wxSpinCtrl>(ids[i])) spin->SetValue(values[i]);
  }
  Refresh();
  Update();
}

void AcquisitionSetupDialog::OnPageChanged(wxBookCtrlEvent& event) {
  if (static_cast<unsigned>(event.GetSelection()) == kTrigPage) {
    // A timer already running is left alone, as starting it again would restart its interval.
    if (!m_trigTestTimer.IsRunning()) m_trigTestTimer.Start(kTrigTestInterval, wxTIMER_CONTINUOUS);
  } else {
    StopTrigTest();
  }
}

void AcquisitionSetupDialog::OnTrigTestTimer(wxTimerEvent&) {
  auto* indicator = Find<wxStaticText>(ID_ACQSETUP_TRIG_INDICATOR);
  // The tick does one step of the test with the controller and says what to show. The countdown
  // passed in carries its state from one tick to the next.
  switch (TrigTestTick(*m_controller, s_trigTestCountdown)) {
    case TrigTestShow::Triggered:
      if (indicator) indicator->SetLabel(_(" * * * TRIGGED * * * "));
      break;
    case TrigTestShow::Quiet:
      if (indicator) indicator->SetLabel(_("- - - - - - - - - - -"));
      break;
    case TrigTestShow::Unchanged:
      // Before the first trigger the indicator keeps the page's text.
      break;
  }
}
