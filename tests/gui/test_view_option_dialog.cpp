// The View Options dialog under Xvfb: which controls each mode enables, the time compression
// items, the common-offset controls (Cancel outside a common-offset survey still clears
// ShowLayoutGeometry), the traces value, the control that keeps the focus from one OK to the
// next dialog, and OK writing "/RecordView"; a screenshot per mode.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>

#include <memory>

#include "RecordWindowFixture.h"
#include "display/QuarloIds.h"
#include "gui/record/ViewOptionDialog.h"
#include "records/CableLayout.h"
#include "tests/gui/RefusedEntries.h"

using namespace quarlo_test;

namespace {

// Dialogs in one test share `options`, so each starts from what the one before it stored, and a
// test sets the members it depends on before calling Show. Calling TransferDataFromWindow stands
// for OK; letting the returned pointer go without that call stands for Cancel.
class ViewOptionDialogTest : public RecordWindowFixture {
 protected:
  // The dialog shown as ShowModal shows it: data in, then the idle update of its controls.
  std::unique_ptr<ViewOptionDialog> Show(int measureMode = MEASURE_STANDARD, int activeTraces = 4) {
    CableLayout layout(24);
    layout.MeasureMode = measureMode;
    layout.NrOfActiveTraces = static_cast<uint16_t>(activeTraces);
    auto dialog = std::make_unique<ViewOptionDialog>(parent, &options, layout);
    dialog->TransferDataToWindow();
    dialog->Show();
    PumpEvents(80);
    Update(*dialog);
    return dialog;
  }
  // Enabled states are read only after this pass: it runs the update handlers of the dialog and
  // its children at once instead of waiting for idle time.
  static void Update(ViewOptionDialog& dialog) {
    dialog.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    PumpEvents(30);
  }
  template <typename T>
  static T* Control(ViewOptionDialog& dialog, int id) {
    // A missing id and a control of another class both give null here; the failure message carries
    // the id.
    T* control = dynamic_cast<T*>(dialog.FindWindow(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  static bool Enabled(ViewOptionDialog& dialog, int id) { return dialog.FindWindow(id)->IsEnabled(); }

  // Kept in the fixture, so it outlives the dialogs that write to it, and a new test starts with a
  // new one.
  ViewOptions options{true};
};

}  // namespace

// First in this program: the first dialog of a run starts on View mode.
TEST_F(ViewOptionDialogTest, TheControlFocusedAtOkHasTheFocusInTheNextDialog) {
  {
    // The block destroys the first dialog before the second is built, so the remembered control
    // cannot live in the dialog itself.
    auto dialog = Show();
    // The start on the mode choice is checked first; without it, a dialog that began on the clip
    // control by itself would pass the end of the test too.
    EXPECT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == dialog->FindWindow(ID_VIEWOPT_MODE); }));
    Focus(dialog->FindWindow(ID_VIEWOPT_CLIP));
    ASSERT_TRUE(dialog->TransferDataFromWindow());
  }
  auto next = Show();
  wxWindow* clip = next->FindWindow(ID_VIEWOPT_CLIP);
  EXPECT_TRUE(RunUntil([&] {
    // The focus may sit on a window inside the spin control, so the search climbs from the focused
    // window through its parents.
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
      if (w == clip) return true;
    return false;
  }));
}

TEST_F(ViewOptionDialogTest, EachModeEnablesItsOwnControls) {
  struct Case {
    // The index selected in the mode choice.
    int mode;
    const char* name;
    bool average, attenuation, scaleFactor, globalScaling, agcWindow, logarithmic, linearRange;
  };
  const Case cases[] = {
      {0, "enhanced", true, true, false, false, false, false, false},
      {1, "normalize", false, false, true, true, false, false, false},
      {2, "agc", false, false, true, false, true, false, false},
      {3, "hyperbolic", false, false, false, false, false, true, true},
  };
  // One dialog serves all rows, so a row also proves that the controls of the mode before it are
  // switched off again: going from enhanced to normalize, the average control must turn from
  // enabled to disabled.
  auto dialog = Show();
  for (const Case& c : cases) {
    // SetSelection sends no event, so the new mode reaches the other controls only through the
    // Update that follows.
    Control<wxChoice>(*dialog, ID_VIEWOPT_MODE)->SetSelection(c.mode);
    Update(*dialog);
    EXPECT_EQ(Enabled(*dialog, ID_VIEWOPT_AVERAGE), c.average) << c.name;
    EXPECT_EQ(Enabled(*dialog, ID_VIEWOPT_ATTENUATION), c.attenuation) << c.name;
    EXPECT_EQ(Enabled(*dialog, ID_VIEWOPT_SCALE_FACTOR), c.scaleFactor) << c.name;
    EXPECT_EQ(Enabled(*dialog, ID_VIEWOPT_GLOBAL_SCALING), c.globalScaling) << c.name;
    EXPECT_EQ(Enabled(*dialog, ID_VIEWOPT_AGC_WINDOW), c.agcWindow) << c.name;
    EXPECT_EQ(Enabled(*dialog, ID_VIEWOPT_LOGARITHMIC), c.logarithmic) << c.name;
    EXPECT_EQ(Enabled(*dialog, ID_VIEWOPT_LINEAR_RANGE), c.linearRange) << c.name;
    // The controls every mode uses stay enabled.
    EXPECT_TRUE(Enabled(*dialog, ID_VIEWOPT_CLIP));
    EXPECT_TRUE(Enabled(*dialog, ID_VIEWOPT_MAX_FREQ));
    SaveScreenshot(dialog.get(), std::string("view_options_") + c.name);
  }
}

TEST_F(ViewOptionDialogTest, TimeCompressionShowsTheLargestPowerOfTwoAndOkStoresIt) {
  struct Case {
    int stored;
    // Item n of the choice stands for the factor 2^n, so 8 is item 3.
    int selection;
    int afterOk;
  };
  // 3 is no power of two: the choice shows 2 (item 1), and OK then replaces the 3 with 2. 0 is
  // shown and stored as 1. 16 has no item, so nothing is selected and OK leaves the 16 alone.
  for (const Case& c : {Case{1, 0, 1}, Case{2, 1, 2}, Case{3, 1, 2}, Case{8, 3, 8}, Case{0, 0, 1},
                        Case{16, wxNOT_FOUND, 16}}) {
    options.DecimationFactor = c.stored;
    auto dialog = Show();
    EXPECT_EQ(Control<wxChoice>(*dialog, ID_VIEWOPT_TIME_COMPRESSION)->GetSelection(), c.selection)
        << c.stored;
    ASSERT_TRUE(dialog->TransferDataFromWindow());
    EXPECT_EQ(options.DecimationFactor, c.afterOk) << c.stored;
  }
}

TEST_F(ViewOptionDialogTest, CommonOffsetControlsAndTheTracesValue) {
  initialSettings = "[NewAcquisitionSession]\nNoOfTraces=17\n";
  // The fixture was already set up when the test body began, so it is taken down and set up again
  // for the new settings to count.
  RecordWindowFixture::TearDown();
  RecordWindowFixture::SetUp();
  struct Case {
    int measureMode;
    bool enabled;
    int shown;           // the traces value
    bool layoutGeometry;  // after Cancel
  };
  for (const Case& c : {Case{MEASURE_STANDARD, false, 17, false}, Case{MEASURE_ROLL_ALONG, false, 17, false},
                        Case{MEASURE_COMMON_OFFSET, true, 24, true}}) {
    // Both values are set anew in each round, because the dialog of a round before may have
    // cleared the flag.
    options.ShowLayoutGeometry = true;
    options.NrOfTracesToDisplay = 24;
    {
      auto dialog = Show(c.measureMode);
      EXPECT_EQ(Enabled(*dialog, ID_VIEWOPT_LAYOUT_GEOMETRY), c.enabled) << c.measureMode;
      EXPECT_EQ(Enabled(*dialog, ID_VIEWOPT_TRACES_TO_DISPLAY), c.enabled) << c.measureMode;
      // The two sources hold different numbers to tell them apart: 17 comes from the settings, 24
      // from `options`, which is used only in the common-offset case.
      EXPECT_EQ(Control<wxSpinCtrl>(*dialog, ID_VIEWOPT_TRACES_TO_DISPLAY)->GetValue(), c.shown);
      // Cancel: the dialog goes without TransferDataFromWindow.
    }
    EXPECT_EQ(options.ShowLayoutGeometry, c.layoutGeometry) << c.measureMode;
    // Cancel may clear the flag, but it never writes the trace count, even where the control
    // showed 17.
    EXPECT_EQ(options.NrOfTracesToDisplay, 24);
  }
  // OK outside a common-offset survey writes the value shown, disabled as it is.
  auto dialog = Show(MEASURE_STANDARD);
  ASSERT_TRUE(dialog->TransferDataFromWindow());
  // The loop left 24 here, so the 17 can only have come from the disabled control.
  EXPECT_EQ(options.NrOfTracesToDisplay, 17);
}

TEST_F(ViewOptionDialogTest, WithoutAStoredTraceCountTheRangeStartShows) {
  // No NoOfTraces is put into the settings here, unlike in the test above; the 6 that shows is the
  // number of active traces given to the layout.
  auto dialog = Show(MEASURE_STANDARD, 6);
  EXPECT_EQ(Control<wxSpinCtrl>(*dialog, ID_VIEWOPT_TRACES_TO_DISPLAY)->GetValue(), 6);
  ASSERT_TRUE(dialog->TransferDataFromWindow());
  EXPECT_EQ(options.NrOfTracesToDisplay, 6);
}

TEST_F(ViewOptionDialogTest, OkWritesTheGroupEvenWhenNothingChanged) {
  options.MaxFreq = 300;  // not an item: the choice shows nothing and OK keeps the value
  auto dialog = Show();
  EXPECT_EQ(Control<wxChoice>(*dialog, ID_VIEWOPT_MAX_FREQ)->GetSelection(), wxNOT_FOUND);
  // Still empty with the dialog open, which proves that the entries below are written by OK and
  // not by showing the dialog.
  EXPECT_TRUE(Setting("/RecordView", "Mode").empty());
  ASSERT_TRUE(dialog->TransferDataFromWindow());
  EXPECT_EQ(Setting("/RecordView", "Mode"), "1");
  EXPECT_EQ(Setting("/RecordView", "MaxFreq"), "300");
  EXPECT_EQ(Setting("/RecordView", "FFTDynamicRange"), "120");
  EXPECT_EQ(Setting("/RecordView", "ShowLayoutGeometry"), "0");
}

TEST_F(ViewOptionDialogTest, TypedNumbersStayAsTypedAndOkRefusesAllButAWholeNumberByName) {
  struct Field {
    int id;
    const char* name;
    // A pointer to member, so that one loop can set and check either field through
    // `options.*field.value`.
    int ViewOptions::*value;
  };
  const Field fields[] = {{ID_VIEWOPT_SCALE_FACTOR, "Scale factor", &ViewOptions::ScaleFactor},
                          {ID_VIEWOPT_CLIP, "Trace clip", &ViewOptions::Clipping}};
  for (const Field& field : fields) {
    // Only "12" is a whole number. The others hold digits that a lenient parser would accept in
    // part: reading up to the first odd character would make 1 of "1-2" and 2 of "2,5".
    for (const std::string typed : {"1-2", "e5", "0x10", "2,5", "12"}) {
      SCOPED_TRACE(testing::Message() << field.name << " \"" << typed << '"');
      // 3 differs from the 12 that is accepted, so a refused entry that was stored after all, or
      // an accepted one that was not, shows up below.
      options.*field.value = 3;
      auto dialog = Show();
      auto* spin = Control<wxSpinCtrl>(*dialog, field.id);
      ASSERT_TRUE(TypeInto(spin, typed));
      EXPECT_EQ(spin->GetTextValue(), wxString(typed));
      // Made after the typing and anew for each entry, so it holds only the messages that this OK
      // raises.
      RefusalCatcher catcher;
      const bool stored = typed == "12";
      EXPECT_EQ(dialog->TransferDataFromWindow(), stored);
      if (stored) {
        EXPECT_TRUE(catcher.messages.empty());
        EXPECT_EQ(options.*field.value, 12);
      } else {
        // An ASSERT, since the next line reads the first message and needs it to exist.
        ASSERT_EQ(catcher.messages.size(), 1u);
        EXPECT_TRUE(catcher.messages[0].Contains(field.name)) << catcher.messages[0];
        EXPECT_EQ(options.*field.value, 3);
      }
    }
  }
}
