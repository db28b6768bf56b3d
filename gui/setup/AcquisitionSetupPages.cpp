// The four pages of the acquisition setup dialog: their controls and sizers, and the cut-off
// choice of the Filters page that follows the low-cut slope.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "display/AcquisitionSetupTables.h"
#include "display/NumberText.h"
#include "display/QuarloIds.h"
#include "gui/setup/AcquisitionSetupDialog.h"
#include "gui/setup/FieldCheck.h"
#include "records/SettingRanges.h"
#include "records/SystemConfig.h"
#include "records/TraceArray.h"

using namespace AcquisitionSetupTables;

namespace {

// Looks up each text when the page is built, so the language in force at that moment applies; a
// text without a translation comes back unchanged. The order of the table is kept, so an item's
// position in the control equals its position in the table.
wxArrayString Translated(std::span<const char* const> items) {
  wxArrayString texts;
  for (const char* item : items) texts.Add(wxGetTranslation(item));
  return texts;
}

// The same for lists that are computed at run time, such as the cut-off frequencies of a slope.
wxArrayString Translated(const std::vector<wxString>& items) {
  wxArrayString texts;
  for (const wxString& item : items) texts.Add(wxGetTranslation(item));
  return texts;
}

// The page owns the label. An id is passed only for labels that must be found again through
// FindWindow; the others take wxID_ANY.
wxStaticText* Label(wxWindow* page, const wxString& text, int id = wxID_ANY) {
  return new wxStaticText(page, id, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
}

// A choice `width` pixels wide, or wider where its longest item and GTK's arrow need more room
// (GTK draws the arrow inside the control and cuts a longer text off).
wxChoice* Choice(wxWindow* page, int id, int width) {
  // The item list of some controls may depend on this flag. It is read once, when the control is
  // made, so a later change does not reach a choice that already exists.
  const bool high = SystemConfig::GetInstance()->HighImpedanceEnable != 0;
  auto* choice = new wxChoice(page, id, wxDefaultPosition, wxDefaultSize,
                              Translated(ItemsOf(id, high)), 0, wxDefaultValidator, "choice");
  // Only ever widens: 80 against a best width of 60 gives 80, 80 against 120 stays at 120, and -1
  // always keeps the best size.
  if (width > choice->GetBestSize().GetWidth()) choice->SetInitialSize(wxSize(width, -1));
  return choice;
}

// A spin control `width` pixels wide where the toolkit allows it: GTK 3 draws its + and -
// buttons beside the entry and needs more than 80 pixels for them (a narrower control draws
// nothing and is refused with a critical warning), so it is never narrower than its best size.
wxSpinCtrl* Spin(wxWindow* page, int id, int width = -1) {
  // The id needs an entry in the range table, because the pointer is used without a test.
  const SpinRange* range = SpinRangeOf(id);
  // The delay takes decimals (milliseconds), every other field whole numbers.
  const auto kind =
      id == ID_ACQSETUP_DELAY ? TypedSpinCtrl::Kind::Decimal : TypedSpinCtrl::Kind::Whole;
  // The start text and the start value both come from the one table entry, so they cannot drift
  // apart when the table is edited.
  auto* spin = new TypedSpinCtrl(page, id, range->initialText, wxDefaultSize, range->min,
                                 range->max, ReadLeadingInt(range->initialText), "wxSpinCtrl",
                                 kind);
  if (width > spin->GetBestSize().GetWidth()) spin->SetInitialSize(wxSize(width, -1));
  return spin;
}

wxCheckBox* Check(wxWindow* page, int id, const wxString& label = wxEmptyString) {
  return new wxCheckBox(page, id, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                        "check");
}

// The id depends on the slope, which lets ReplaceLowcutChoice tell from the id alone which of the
// two lists is on the page.
wxChoice* LowcutChoice(wxWindow* page, int slope) {
  return new wxChoice(page, LowcutChoiceId(slope), wxDefaultPosition, wxDefaultSize,
                      Translated(LowcutFrequencyTexts(slope)), 0, wxDefaultValidator, "choice");
}

}  // namespace

// The grid fills from left to right, so each of the nine rows must add exactly three cells: label,
// control, and a remark or a spacer. A row with fewer cells would pull all later controls out of
// their columns.
bool AcquisitionSetupDialog::CreateSetupPage(wxWindow* page) {
  auto* grid = new wxGridSizer(9, 3, 0, 0);
  page->SetSizer(grid);
  // Returns the window so that samplingRow can add and enable it in one expression.
  auto add = [grid](wxWindow* window) {
    grid->Add(window, 0, wxALIGN_CENTER_VERTICAL);
    return window;
  };
  auto empty = [grid] { grid->Add(1, 1); };
  // Sample interval, sample count and delay stay fixed while a common-offset project has
  // stored traces.
  const bool samplingEnabled = SamplingRowsEnabled(
      m_layout.MeasureMode, m_traceArray != nullptr, m_traceArray ? m_traceArray->TraceFileCount : 0);
  // Label and control are enabled together, so a locked row is greyed as a whole.
  auto samplingRow = [&](wxWindow* label, wxWindow* control) {
    add(label)->Enable(samplingEnabled);
    add(control)->Enable(samplingEnabled);
  };

  // The label is made in a statement of its own. Were both created inside the samplingRow call,
  // C++ would leave the order of the two arguments open, and with it the order of the windows on
  // the page.
  wxWindow* label = Label(page, _("Sampling interval (us):"));
  samplingRow(label, Choice(page, ID_ACQSETUP_SAMPLE_INTERVAL, 80));
  empty();
  label = Label(page, _("No of samples:"));
  samplingRow(label, Choice(page, ID_ACQSETUP_NO_OF_SAMPLES, 80));
  add(Label(page, "Rec. time: 32768.0 ms", ID_ACQSETUP_REC_TIME));
  label = Label(page, _("Pretrig/delay [ms]:"));
  samplingRow(label, Spin(page, ID_ACQSETUP_DELAY, 80));
  // All cells of this sizer are as large as the largest one, so a long text here widens all three
  // columns.
  add(Label(page, "[-32768 ms, 131072 ms]", ID_ACQSETUP_DELAY_RANGE));
  add(Label(page, _("No of stacks:")));
  add(Spin(page, ID_ACQSETUP_NO_OF_STACKS, 80));
  empty();
  add(Label(page, _("Stack mode:")));
  add(Choice(page, ID_ACQSETUP_STACK_MODE, 80));
  empty();
  add(Label(page, _("Re-arm mode:")));
  add(Choice(page, ID_ACQSETUP_REARM_MODE, 80));
  empty();
  // Must come after the re-arm choice has been created, not before.
  UpdateRearmModeChoice();
  add(Label(page, _("Input voltage range:")));
  add(Choice(page, ID_ACQSETUP_VOLTAGE_RANGE, 80));
  empty();
  add(Label(page, _("Input gain (dB):")));
  add(Choice(page, ID_ACQSETUP_INPUT_GAIN, 80));
  empty();
  add(Label(page, _("Input impedance:")));
  add(Choice(page, ID_ACQSETUP_INPUT_IMPEDANCE, 80));
  empty();
  return true;
}

// Cells are placed by explicit position. `row` is shared by both lambdas: label() leaves it alone
// and control() advances it, so a label must be followed by exactly one control. Two labels in
// succession would claim the same cell.
bool AcquisitionSetupDialog::CreateTrigPage(wxWindow* page) {
  auto* grid = new wxGridBagSizer(0, 0);
  page->SetSizer(grid);
  int row = 0;
  // A row is its label (column 0), then its control (column 1); labels are made first, so
  // that the keyboard order runs row by row.
  auto label = [&](const wxString& text, int id = wxID_ANY) {
    grid->Add(Label(page, text, id), wxGBPosition(row, 0), wxDefaultSpan,
              wxALIGN_CENTER_VERTICAL | wxALL, 1);
  };
  auto control = [&](wxWindow* window) {
    grid->Add(window, wxGBPosition(row++, 1), wxDefaultSpan, wxALIGN_CENTER_VERTICAL | wxALL, 1);
  };

  label(_("Trig input mode:"));
  control(Choice(page, ID_ACQSETUP_TRIG_INPUT_MODE, 100));

  auto* levelBox = new wxStaticBoxSizer(wxVERTICAL, page, _(" Trig input level: "));
  // The limits are those of the stored setting, so the slider cannot deliver a level outside its
  // range. It starts at 50.
  levelBox->Add(new wxSlider(page, ID_ACQSETUP_TRIG_LEVEL, 50, SettingRanges::kTrigInputLevel.min,
                             SettingRanges::kTrigInputLevel.max, wxDefaultPosition,
                             wxDefaultSize, wxSL_HORIZONTAL | wxSL_LABELS, wxDefaultValidator,
                             "slider"),
                0, wxEXPAND | wxALL, 1);
  levelBox->Add(5, 5);
  // The dashes give the indicator its initial width.
  levelBox->Add(new wxStaticText(page, ID_ACQSETUP_TRIG_INDICATOR, "---------------------",
                                 wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL,
                                 "staticText"),
                0, wxALIGN_CENTER_HORIZONTAL | wxALL, 1);
  // The box spans both columns and uses neither lambda, so it advances `row` itself: the trig
  // input mode is in row 0, the box in row 1, and the next label lands in row 2.
  grid->Add(levelBox, wxGBPosition(row++, 0), wxGBSpan(1, 2), wxEXPAND | wxALL, 1);

  label(_("External trig out mode:"));
  control(Choice(page, ID_ACQSETUP_TRIG_OUTPUT_MODE, 100));
  label(_("External arm out mode:"));
  control(Choice(page, ID_ACQSETUP_ARM_OUTPUT_MODE, 100));
  label(_("External arm input mode:"));
  control(Choice(page, ID_ACQSETUP_ARM_INPUT_MODE, 100));
  // This label and the timeout's have ids, so they can be reached as well as their controls.
  label(_("  Ext. arm verify:"), ID_ACQSETUP_ARM_VERIFY_LABEL);
  control(Check(page, ID_ACQSETUP_ARM_VERIFY));
  label(_("  Verify timeout [ms]:"), ID_ACQSETUP_VERIFY_TIMEOUT_LABEL);
  control(Spin(page, ID_ACQSETUP_VERIFY_TIMEOUT));
  label(_("Warn for noisy trig:"));
  control(Check(page, ID_ACQSETUP_NOISY_TRIG_WARNING));
  label(_("  Evaluation time [ms]:"));
  control(Spin(page, ID_ACQSETUP_NOISY_TRIG_TIME1, 80));
  label(_("  Guard time [ms]:"));
  control(Spin(page, ID_ACQSETUP_NOISY_TRIG_TIME2, 80));
  label(_("  Noise warning level [%]:"));
  control(Spin(page, ID_ACQSETUP_NOISY_TRIG_LEVEL, 80));
  label(_("Warn for early trig:"));
  control(Check(page, ID_ACQSETUP_EARLY_TRIG_WARNING));
  return true;
}

// Cells come in pairs of label and control; a missing half is filled with a spacer, or the pairs
// after it would swap columns.
bool AcquisitionSetupDialog::CreateNoisePage(wxWindow* page) {
  // Two equal columns that grow by rows.
  auto* grid = new wxGridSizer(0, 2, 0, 0);
  page->SetSizer(grid);
  // Texts are centred on their controls' height.
  auto add = [grid](wxWindow* window) { grid->Add(window, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1); };
  auto empty = [grid] { grid->Add(1, 1); };

  // Two spacers make one blank row above the fields.
  empty();
  empty();
  add(Label(page, _("Noise monitor status:")));
  add(Choice(page, ID_ACQSETUP_NOISE_MONITOR_STATUS, -1));
  add(Label(page, _("Graph min [dB]:")));
  add(Spin(page, ID_ACQSETUP_NOISE_GRAPH_MIN, 80));
  add(Label(page, _("Graph max [dB]:")));
  add(Spin(page, ID_ACQSETUP_NOISE_GRAPH_MAX, 80));
  add(Label(page, _("Peak Hold time [s]:")));
  add(Spin(page, ID_ACQSETUP_NOISE_PEAK_HOLD, 80));
  add(Label(page, _("Threshold level [dB]:")));
  add(Spin(page, ID_ACQSETUP_NOISE_THRESHOLD, 80));
  // Fills the label column so that the button stands below the controls.
  empty();
  add(new wxButton(page, ID_ACQSETUP_SHOW_NOISE, _("Show noise")));
  empty();
  empty();
  return true;
}

// Stacks three boxes: notch, low cut and DC offset. The setup record must be set before this runs,
// as its slope decides which list of cut-off frequencies is built.
bool AcquisitionSetupDialog::CreateFiltersPage(wxWindow* page) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  page->SetSizer(column);
  column->Add(1, 1);

  auto* notchBox = new wxStaticBoxSizer(wxHORIZONTAL, page, _(" Notch filter "));
  notchBox->Add(Label(page, _("Status:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
  notchBox->Add(Choice(page, ID_ACQSETUP_NOTCH, -1), 0, wxALL, 1);
  column->Add(notchBox, 0, wxALL, 1);
  column->Add(5, 5);

  auto* lowcutBox = new wxStaticBoxSizer(wxVERTICAL, page, _(" Lowcut filter "));
  // Kept in a member because ReplaceLowcutChoice swaps a control in it later. The sizer belongs to
  // the page through lowcutBox, so it must not be deleted separately.
  m_lowcutSizer = new wxGridBagSizer(0, 0);
  auto cell = [this](wxWindow* window, int row, int col, int flags = 0) {
    m_lowcutSizer->Add(window, wxGBPosition(row, col), wxDefaultSpan, flags | wxALL, 1);
  };
  cell(Label(page, _("Status:")), 0, 0, wxALIGN_CENTER_VERTICAL);
  cell(Choice(page, ID_ACQSETUP_LOWCUT, -1), 0, 1);
  cell(Label(page, _("Slope:")), 1, 0, wxALIGN_CENTER_VERTICAL);
  cell(Choice(page, ID_ACQSETUP_LOWCUT_SLOPE, -1), 1, 1);
  cell(Label(page, _("Cutoff freq.:")), 2, 0, wxALIGN_CENTER_VERTICAL);
  // ReplaceLowcutChoice puts its new control into this same cell (2, 1); moving the row means
  // changing both places.
  cell(LowcutChoice(page, LowcutListOf(m_setup->LowcutFilterSlope)), 2, 1);
  lowcutBox->Add(m_lowcutSizer);
  column->Add(lowcutBox, 0, wxALL, 1);
  column->Add(5, 5);

  auto* dcBox = new wxStaticBoxSizer(wxVERTICAL, page, _(" DC offset correction "));
  // Without calibrated removal in the system configuration this check box is never created, so a
  // lookup by its id can come back null.
  if (SystemConfig::GetInstance()->CalibratedDCRemoveEnable != 0) {
    dcBox->Add(Check(page, ID_ACQSETUP_CALIBRATED_DC,
                     _("Remove calibrated DC offset during measurement")),
               0, wxALL, 1);
    dcBox->Add(1, 1);
  }
  dcBox->Add(Check(page, ID_ACQSETUP_MEASURED_DC, _("Remove calculated DC offset after measurement")),
             0, wxALL, 1);
  dcBox->Add(1, 1);
  column->Add(dcBox, 0, wxALL, 1);
  return true;
}

// Searches for the list of the other slope: for 24 dB the 12 dB one, for any other value the 24 dB
// one. If that list is not on the page, nothing needs replacing, so a repeated call with the same
// slope has no effect.
void AcquisitionSetupDialog::ReplaceLowcutChoice(int slope) {
  wxWindow* page = FindWindow(ID_SETUP_FILTERS);
  if (!page || !m_lowcutSizer) return;
  wxChoice* old = Find<wxChoice>(LowcutChoiceId(slope == LOWCUT_24DB ? LOWCUT_12DB : LOWCUT_24DB));
  if (!old) return;
  // Must be read before the old control is destroyed.
  const int index = old->GetSelection();
  // Detaching frees the cell for the new control but does not delete the window; Destroy does
  // that.
  m_lowcutSizer->Detach(old);
  old->Destroy();
  wxChoice* choice = LowcutChoice(page, slope);
  m_lowcutSizer->Add(choice, wxGBPosition(2, 1), wxGBSpan(1, 1), wxALL, 1);
  // Keeps its place after the slope in the keyboard order, and the page's read-only state.
  if (wxWindow* slopes = FindWindow(ID_ACQSETUP_LOWCUT_SLOPE)) choice->MoveAfterInTabOrder(slopes);
  // A new control starts enabled, so the read-only state has to be applied again.
  if (m_readOnly) choice->Disable();
  // The position is carried over, not the frequency: index 3 in the old list selects the fourth
  // item of the new one. Without a selection the first item is taken.
  choice->SetSelection(index != wxNOT_FOUND ? index : 0);
  // The new control gets its place and size only from a layout pass.
  m_lowcutSizer->Layout();
}
