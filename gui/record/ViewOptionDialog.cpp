// ViewOptionDialog: layout, transfers and the enabling of the View Options dialog.
#include "gui/record/ViewOptionDialog.h"

#include <wx/config.h>
#include <wx/gbsizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>

#include "display/ViewOptions.h"
#include "display/ViewOptionsForm.h"
#include "display/QuarloIds.h"
#include "gui/setup/FieldCheck.h"
#include "records/CableLayout.h"
#include "records/SystemConfig.h"

// Shows one ViewOptions record as titled boxes of controls and writes it back on OK. The
// constructor builds the controls, TransferDataToWindow fills them from a ViewOptionsForm, and
// TransferDataFromWindow checks the numbers, reads the controls into a new form, applies it to the
// record and saves it. Between the two, OnUpdateUI keeps the enabled controls in step with the
// chosen mode and the kind of survey. The static id below outlives the dialog, which is how the
// next one finds the control to focus.
int ViewOptionDialog::lastFocusId_ = wxID_NONE;

// clang-format off
wxBEGIN_EVENT_TABLE(ViewOptionDialog, wxDialog)
  EVT_UPDATE_UI(ID_VIEWOPT_MODE, ViewOptionDialog::OnUpdateUI)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// A least width in pixels; AddSpin takes the control's own best width when that is larger.
constexpr int kSpinWidth = 80;

// A static box holding a two-column grid of labels and controls.
struct Box {
  // Plain pointers, owned by the window and sizer hierarchy once the box is added to it; copying a
  // Box copies no controls.
  wxStaticBoxSizer* sizer;
  wxFlexGridSizer* grid;
  // Controls of a box are created as children of its static box, not of the dialog.
  wxWindow* window() const { return sizer->GetStaticBox(); }
};

// The title comes in untranslated, only marked by wxTRANSLATE at the call, and is looked up here
// in the language of the running program.
Box MakeBox(wxWindow* parent, const char* title) {
  auto* sizer = new wxStaticBoxSizer(wxVERTICAL, parent, wxGetTranslation(title));
  auto* grid = new wxFlexGridSizer(2, 1, 1);
  // The label column takes spare width, which pushes the controls to the right edge of the box.
  grid->AddGrowableCol(0);
  sizer->Add(grid, 1, wxEXPAND | wxALL, 1);
  return {sizer, grid};
}

}  // namespace

// Adds a label and a choice as one grid row. The order of the items matters, because the transfers
// exchange selections as list indices. Pass false for translate when the items are to appear
// exactly as listed, as the number lists do.
wxChoice* ViewOptionDialog::AddChoice(wxWindow* box, wxSizer* grid, int id, const char* label,
                                      std::span<const char* const> items, bool translate) {
  wxArrayString texts;
  for (const char* item : items) texts.Add(translate ? wxGetTranslation(item) : wxString(item));
  grid->Add(new wxStaticText(box, wxID_ANY, wxGetTranslation(label)), 0,
            wxALL | wxALIGN_CENTER_VERTICAL, 1);
  auto* choice = new wxChoice(box, id, wxDefaultPosition, wxDefaultSize, texts);
  grid->Add(choice, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 1);
  return choice;
}

// Adds a label and a number field as one grid row. The initial value stands only until
// TransferDataToWindow writes the record's value.
wxSpinCtrl* ViewOptionDialog::AddSpin(wxWindow* box, wxSizer* grid, int id, const char* label,
                                      int min, int max, int initial) {
  grid->Add(new wxStaticText(box, wxID_ANY, wxGetTranslation(label)), 0,
            wxALL | wxALIGN_CENTER_VERTICAL, 1);
  auto* spin = new TypedSpinCtrl(box, id, wxEmptyString, wxDefaultSize, min, max, initial);
  // 80 pixels, or what the toolkit's spin control needs for its text and both buttons.
  spin->SetMinSize(wxSize(std::max(kSpinWidth, spin->GetBestSize().x), -1));
  grid->Add(spin, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 1);
  return spin;
}

wxCheckBox* ViewOptionDialog::AddCheck(wxWindow* box, wxSizer* grid, int id, const char* label) {
  auto* check = new wxCheckBox(box, id, wxGetTranslation(label));
  grid->Add(check, 0, wxALL | wxALIGN_CENTER_VERTICAL, 1);
  // A check box carries its own label and uses one cell. The empty spacer fills the second, so the
  // next control's label starts in the first column again.
  grid->AddSpacer(0);
  return check;
}

// The layout is copied, so the caller's may go away while the dialog is open; the options are
// edited through the caller's pointer. The channel count is held at 0 or more before the cast,
// because -1 as unsigned would ask for 4294967295 channels.
ViewOptionDialog::ViewOptionDialog(wxWindow* parent, ViewOptions* options, const CableLayout& source)
    : wxDialog(parent, wxID_ANY, _("View Options"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      options(options),
      layout(new CableLayout(static_cast<unsigned>(
          std::max(SystemConfig::GetInstance()->NumberOfChannels, 0)))) {
  *layout = source;
  using namespace ViewOptionsChoices;
  const int channels = SystemConfig::GetInstance()->NumberOfChannels;
  const bool commonOffset = layout->MeasureMode == MEASURE_COMMON_OFFSET;

  auto* boxes = new wxGridBagSizer(0, 0);

  const Box general = MakeBox(this, wxTRANSLATE(" General "));
  // Controls are created in reading order within each box, and the Tab key follows the order of
  // creation.
  mode_ = AddChoice(general.window(), general.grid, ID_VIEWOPT_MODE, wxTRANSLATE("View mode:"),
                    Modes(), true);
  traceStyle_ = AddChoice(general.window(), general.grid, ID_VIEWOPT_TRACE_STYLE,
                          wxTRANSLATE("Trace style:"), TraceStyles(), true);
  timeCompression_ = AddChoice(general.window(), general.grid, ID_VIEWOPT_TIME_COMPRESSION,
                               wxTRANSLATE("Time compression:"), TimeCompressions(), false);
  scaleFactor_ = AddSpin(general.window(), general.grid, ID_VIEWOPT_SCALE_FACTOR,
                         wxTRANSLATE("Scale factor:"), 1, 1000, 2);
  clipping_ = AddSpin(general.window(), general.grid, ID_VIEWOPT_CLIP, wxTRANSLATE("Trace clip:"),
                      1, 24, 2);
  removeDC_ = AddCheck(general.window(), general.grid, ID_VIEWOPT_REMOVE_DC,
                       wxTRANSLATE("Remove DC offset"));
  ticLines_ = AddCheck(general.window(), general.grid, ID_VIEWOPT_TIC_LINES,
                       wxTRANSLATE("Show tic lines"));
  adcUnit_ = AddChoice(general.window(), general.grid, ID_VIEWOPT_ADC_UNIT,
                       wxTRANSLATE("A/D conv. units:"), AdcUnits(), true);
  // The left column has General over three rows, then Normalize and AGC. The right column has
  // three single boxes and Frequency Analysis over the last two rows, so both columns end on row
  // 4.
  boxes->Add(general.sizer, wxGBPosition(0, 0), wxGBSpan(3, 1), wxEXPAND | wxALL, 1);

  const Box normalize = MakeBox(this, wxTRANSLATE(" Normalize "));
  globalScaling_ = AddCheck(normalize.window(), normalize.grid, ID_VIEWOPT_GLOBAL_SCALING,
                            wxTRANSLATE("Global scaling"));
  boxes->Add(normalize.sizer, wxGBPosition(3, 0), wxDefaultSpan, wxEXPAND | wxALL, 1);

  const Box agc = MakeBox(this, wxTRANSLATE(" AGC "));
  agcWindow_ = AddSpin(agc.window(), agc.grid, ID_VIEWOPT_AGC_WINDOW,
                       wxTRANSLATE("AGC window (ms):"), 1, 32000, 20);
  boxes->Add(agc.sizer, wxGBPosition(4, 0), wxDefaultSpan, wxEXPAND | wxALL, 1);

  const Box enhanced = MakeBox(this, wxTRANSLATE(" Enhanced "));
  average_ = AddCheck(enhanced.window(), enhanced.grid, ID_VIEWOPT_AVERAGE, wxTRANSLATE("Average"));
  attenuation_ = AddSpin(enhanced.window(), enhanced.grid, ID_VIEWOPT_ATTENUATION,
                         wxTRANSLATE("Attenuation (dB):"), 0, 140, 72);
  boxes->Add(enhanced.sizer, wxGBPosition(0, 1), wxDefaultSpan, wxEXPAND | wxALL, 1);

  const Box hyperbolic = MakeBox(this, wxTRANSLATE(" Hyperbolic "));
  logarithmic_ = AddCheck(hyperbolic.window(), hyperbolic.grid, ID_VIEWOPT_LOGARITHMIC,
                          wxTRANSLATE("Logarithmic"));
  linearRange_ = AddSpin(hyperbolic.window(), hyperbolic.grid, ID_VIEWOPT_LINEAR_RANGE,
                         wxTRANSLATE("Linearity range (dB):"), 0, 140, 10);
  boxes->Add(hyperbolic.sizer, wxGBPosition(1, 1), wxDefaultSpan, wxEXPAND | wxALL, 1);

  const Box common = MakeBox(this, wxTRANSLATE(" Common offset "));
  layoutGeometry_ = AddCheck(common.window(), common.grid, ID_VIEWOPT_LAYOUT_GEOMETRY,
                             wxTRANSLATE("Show layout geometry"));
  // The lower bound is the number of active traces. The upper bound is never below it: a channel
  // limit of 24 with 48 active traces gives the range 48 to 48 instead of an inverted one.
  tracesToDisplay_ = AddSpin(common.window(), common.grid, ID_VIEWOPT_TRACES_TO_DISPLAY,
                             wxTRANSLATE("Number of traces to display:"),
                             // Until the boards answer the channel count, any an instrument may
                             // have: a stored count is never cut to the stand-in.
                             layout->NrOfActiveTraces,
                             std::max<int>(SystemConfig::GetInstance()->ChannelLimit(),
                                           layout->NrOfActiveTraces),
                             commonOffset ? channels : GetNoOfTraces());
  boxes->Add(common.sizer, wxGBPosition(2, 1), wxDefaultSpan, wxEXPAND | wxALL, 1);

  const Box frequency = MakeBox(this, wxTRANSLATE(" Frequency Analysis "));
  windowFunction_ = AddChoice(frequency.window(), frequency.grid, ID_VIEWOPT_WINDOW_FUNC,
                              wxTRANSLATE("Windowing function:"), WindowFunctions(), true);
  maxFrequency_ = AddChoice(frequency.window(), frequency.grid, ID_VIEWOPT_MAX_FREQ,
                            wxTRANSLATE("Max frequency [Hz]:"), MaxFrequencies(), false);
  dynamicRange_ = AddChoice(frequency.window(), frequency.grid, ID_VIEWOPT_DYNAMIC_RANGE,
                            wxTRANSLATE("Dynamic range [dB]:"), DynamicRanges(), false);
  boxes->Add(frequency.sizer, wxGBPosition(3, 1), wxGBSpan(2, 1), wxEXPAND | wxALL, 1);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(boxes, 1, wxEXPAND | wxALL, 5);
  top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 5);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER | wxALL, 5);
  // Fitting comes before centring, because the position is worked out from the final size.
  SetSizerAndFit(top);
  CentreOnParent();

  // The remembered id is looked up in this new dialog. The mode choice takes the focus when
  // nothing was remembered or no control has that id.
  wxWindow* focus = lastFocusId_ != wxID_NONE ? FindWindow(lastFocusId_) : nullptr;
  if (!focus) focus = mode_;
  focus->SetFocus();
  // GTK drops a focus given before the window is on screen: give it again once it is.
  Bind(wxEVT_SHOW, [this, focus](wxShowEvent& event) {
    // Skip lets the toolkit's own handling of the show event go on.
    event.Skip();
    // CallAfter puts the focus call off until the show event has been handled. Hiding the dialog
    // also sends this event, hence the test.
    if (event.IsShown()) CallAfter([focus] { focus->SetFocus(); });
  });
}

// Only the copied layout belongs to the dialog; the options stay the caller's.
ViewOptionDialog::~ViewOptionDialog() { delete layout; }

// Get(false) does not create a configuration when none has been set, so the pointer passed on may
// be null.
int ViewOptionDialog::GetNoOfTraces() const {
  return TracesToDisplayShown(layout->MeasureMode, *options, wxConfigBase::Get(false));
}

bool ViewOptionDialog::TransferDataToWindow() {
  // The form holds list indices and plain numbers, so the lines below copy values without
  // converting them. ApplyForm is the way back.
  const ViewOptionsForm form = FormOf(*options, GetNoOfTraces());
  mode_->SetSelection(form.mode);
  traceStyle_->SetSelection(form.traceStyle);
  windowFunction_->SetSelection(form.windowFunction);
  adcUnit_->SetSelection(form.adcUnit);
  timeCompression_->SetSelection(form.timeCompression);
  maxFrequency_->SetSelection(form.maxFrequency);
  dynamicRange_->SetSelection(form.dynamicRange);
  scaleFactor_->SetValue(form.scaleFactor);
  clipping_->SetValue(form.clipping);
  agcWindow_->SetValue(form.agcWindow);
  attenuation_->SetValue(form.attenuation);
  linearRange_->SetValue(form.linearRange);
  tracesToDisplay_->SetValue(form.tracesToDisplay);
  removeDC_->SetValue(form.removeDCOffset);
  ticLines_->SetValue(form.ticLines);
  globalScaling_->SetValue(form.globalScaling);
  average_->SetValue(form.average);
  logarithmic_->SetValue(form.logarithmic);
  layoutGeometry_->SetValue(form.layoutGeometry);
  return true;
}

bool ViewOptionDialog::TransferDataFromWindow() {
  // The number fields first: one that is not a whole number of its range is refused by name
  // and the options stay as they were.
  const std::pair<wxSpinCtrl*, const char*> spins[] = {
      {scaleFactor_, wxTRANSLATE("Scale factor")},
      {clipping_, wxTRANSLATE("Trace clip")},
      {agcWindow_, wxTRANSLATE("AGC window (ms)")},
      {attenuation_, wxTRANSLATE("Attenuation (dB)")},
      {linearRange_, wxTRANSLATE("Linearity range (dB)")},
      {tracesToDisplay_, wxTRANSLATE("Number of traces to display")}};
  for (const auto& [spin, name] : spins) {
    if (!spin) continue;
    // SpinNumber puts the number that the field's text stands for into value, which may differ
    // from what the control last took over. It is then written into the control, because the form
    // below reads GetValue.
    int value = spin->GetValue();
    if (!FieldCheck::SpinNumber(this, spin->GetId(), wxGetTranslation(name), &value)) return false;
    if (spin->GetValue() != value) spin->SetValue(value);
  }
  // A choice without a selection gives wxNOT_FOUND, -1, and ApplyForm receives that value as it
  // is.
  ViewOptionsForm form;
  form.mode = mode_->GetSelection();
  form.traceStyle = traceStyle_->GetSelection();
  form.windowFunction = windowFunction_->GetSelection();
  form.adcUnit = adcUnit_->GetSelection();
  form.timeCompression = timeCompression_->GetSelection();
  form.maxFrequency = maxFrequency_->GetSelection();
  form.dynamicRange = dynamicRange_->GetSelection();
  form.scaleFactor = scaleFactor_->GetValue();
  form.clipping = clipping_->GetValue();
  form.agcWindow = agcWindow_->GetValue();
  form.attenuation = attenuation_->GetValue();
  form.linearRange = linearRange_->GetValue();
  form.tracesToDisplay = tracesToDisplay_->GetValue();
  form.removeDCOffset = removeDC_->GetValue();
  form.ticLines = ticLines_->GetValue();
  form.globalScaling = globalScaling_->GetValue();
  form.average = average_->GetValue();
  form.logarithmic = logarithmic_->GetValue();
  form.layoutGeometry = layoutGeometry_->GetValue();
  ApplyForm(form, options);
  // The focus can be in another window or nowhere, so the parents are walked up and the id is kept
  // only when this dialog is among them. If OK itself has the focus, its id is the one remembered.
  wxWindow* focus = FindFocus();
  for (wxWindow* w = focus; w; w = w->GetParent()) {
    if (w == this) {
      lastFocusId_ = focus->GetId();
      break;
    }
  }
  // Saved after ApplyForm, so the configuration receives the new values.
  options->Save(wxConfigBase::Get(false));
  return true;
}

// The event table ties this to the mode choice alone, yet each call sets the state of the whole
// dialog. It runs again and again while the dialog is open, so it must stay cheap and give the
// same result when repeated.
void ViewOptionDialog::OnUpdateUI(wxUpdateUIEvent&) {
  // For a mode without an entry the controls keep the state they had.
  if (const auto controls = ModeControlsOf(mode_->GetSelection())) {
    average_->Enable(controls->average);
    attenuation_->Enable(controls->attenuation);
    scaleFactor_->Enable(controls->scaleFactor);
    globalScaling_->Enable(controls->globalScaling);
    agcWindow_->Enable(controls->agcWindow);
    logarithmic_->Enable(controls->logarithmic);
    linearRange_->Enable(controls->linearRange);
  }
  if (layout->MeasureMode == MEASURE_COMMON_OFFSET) {
    layoutGeometry_->Enable(true);
    tracesToDisplay_->Enable(true);
  } else {
    layoutGeometry_->Enable(false);
    tracesToDisplay_->Enable(false);
    // Both the box and the record are cleared here, so a stored true does not stay on screen after
    // TransferDataToWindow has shown it.
    layoutGeometry_->SetValue(false);
    options->ShowLayoutGeometry = false;
  }
}
