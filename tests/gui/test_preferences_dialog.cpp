// The preferences dialog under Xvfb over a stand-in main window: SystemConfig and the exit
// prompt into the pages and back on OK only, the number fields' typed characters, the project
// record's fixed record number, the colour buttons (working colours on the buttons, stored only
// by OK), the page setup that takes effect at once, the main window's own wiring, the control
// tree and the four pages' screenshots.
#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/cmndata.h>
#include <wx/colordlg.h>
#include <wx/frame.h>
#include <wx/printdlg.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "MainWindowFixture.h"
#include "RefusedEntries.h"
#include "display/PreferencesRules.h"
#include "display/QuarloIds.h"
#include "gui/setup/PreferencesDialog.h"
#include "records/SeismicRecord.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "support/DialogTest.h"
#include "support/FileBytes.h"
#include "support/GuiTest.h"
#include "support/TempHome.h"

using quarlo_test::ClickButton;
using quarlo_test::PumpEvents;
using quarlo_test::ShowModalWith;

namespace {

// The SystemConfig fields the dialog shows or stores.
struct Preferences {
  // Of() and kEdited fill these members by position, so a member added, removed or moved here has
  // to be changed in both places too.
  int recordNumber;
  int projectNumber;
  bool saveDataAsFloat;
  // In the order of PreferencesRules::kColourFields: 0 active background, 1 background, 2
  // foreground, 3 marker. GetWorkingColour() and the button list of the default colours test use
  // the same indexes.
  std::array<RgbColour, 4> colours;
  int printoutStretching;
  double receiverImpedance;
  double receiverSensitivity;

  // Takes a snapshot by value, so later changes to the configuration do not reach it. The colours
  // start empty in the initialiser and are copied afterwards through the pointers to members in
  // kColourFields.
  static Preferences Of(const SystemConfig& config) {
    Preferences p{config.RecordNumber, config.ProjectNumber, config.SaveDataAsFloat, {},
                  config.PrintoutStretching, config.ReceiverImpedance, config.ReceiverSensitivity};
    for (size_t i = 0; i < 4; ++i) p.colours[i] = config.*PreferencesRules::kColourFields[i];
    return p;
  }
  // The reverse of Of(). It changes the configuration in memory only; the tests use it both to set
  // a known start and to put the old values back.
  void ApplyTo(SystemConfig& config) const {
    config.RecordNumber = recordNumber;
    config.ProjectNumber = projectNumber;
    config.SaveDataAsFloat = saveDataAsFloat;
    for (size_t i = 0; i < 4; ++i) config.*PreferencesRules::kColourFields[i] = colours[i];
    config.PrintoutStretching = printoutStretching;
    config.ReceiverImpedance = receiverImpedance;
    config.ReceiverSensitivity = receiverSensitivity;
  }
  // Compares every member, the doubles exactly. A receiver sensitivity of 12.7 that came back from
  // the dialog as the displayed 13 would therefore count as a difference.
  bool operator==(const Preferences&) const = default;
};

// GoogleTest finds this overload by argument type and uses it when an EXPECT_EQ on two Preferences
// fails; without it the message would show raw bytes.
void PrintTo(const Preferences& p, std::ostream* out) {
  *out << "record " << p.recordNumber << " project " << p.projectNumber << " float "
       << p.saveDataAsFloat << " stretch " << p.printoutStretching << " impedance "
       << p.receiverImpedance << " sensitivity " << p.receiverSensitivity << " colours";
  // The casts print each channel as a number whatever its integer type; a byte-sized one would
  // come out as a character.
  for (const RgbColour& c : p.colours) {
    *out << " (" << int(c.red) << "," << int(c.green) << "," << int(c.blue) << ")";
  }
}

// Values other than the built-in ones in every field.
const Preferences kEdited{7, 12345, true,
                          {RgbColour(1, 2, 3), RgbColour(4, 5, 6), RgbColour(7, 8, 9),
                           RgbColour(10, 11, 12)},
                          5, 375.4, 12.7};

// The smallest host the dialog can be opened on. Its fields are public so that a test can set them
// before opening and read them after closing.
class StandInMainWindow : public PreferencesHost {
 public:
  StandInMainWindow() {
    frame = new wxFrame(nullptr, wxID_ANY, "Main window", wxPoint(40, 40), wxSize(700, 500));
    frame->Show();
  }
  // Destroy() only schedules the deletion of a top-level window, so events are pumped to let it
  // happen before the next test starts. The fixture's TearDown has deleted the dialog by then.
  ~StandInMainWindow() override {
    frame->Destroy();
    PumpEvents(10);
  }
  wxWindow* GetWindow() override { return frame; }
  bool GetPromptBeforeExit() override { return prompt; }
  void SetPromptBeforeExit(bool value) override { prompt = value; }
  // This and the page setup data are handed out by reference, so what the dialog changes is seen
  // directly in the fields below.
  wxPrintData& GetPrintData() override { return printData; }
  wxPageSetupDialogData& GetPageSetupData() override { return pageSetupData; }
  bool HasProjectRecord() override { return project; }

  wxFrame* frame;
  bool prompt = true;
  wxPrintData printData;
  wxPageSetupDialogData pageSetupData;
  bool project = false;
};

// Reaches the colour dialog's own copy of its data into the GTK chooser.
struct ColourDialogAccess : wxColourDialog {
  // ColourDataToDialog is protected in wxColourDialog. Naming it through the derived class
  // satisfies the access rule, while the resulting member pointer still has the base type and can
  // be called on any wxColourDialog; no ColourDialogAccess object is ever created.
  static void PushData(wxColourDialog* dialog) {
    (dialog->*&ColourDialogAccess::ColourDataToDialog)();
  }
};

void SetChooserColour(wxColourDialog* dialog) { ColourDialogAccess::PushData(dialog); }

// The colour dialog: it must open on `expected` with the full dialog asked for; it answers
// `result`, with `chosen` as the colour on OK.
class ExpectColourDialog : public wxExpectModalBase<wxColourDialog, ExpectColourDialog> {
 public:
  // `chosen` is used only when `result` is wxID_OK; with wxID_CANCEL it just states a colour that
  // must not turn up afterwards.
  ExpectColourDialog(const wxColour& expected, const wxColour& chosen, int result)
      : expected_(expected), chosen_(chosen), result_(result) {}

 protected:
  // Called by the modal hook in place of showing the dialog; the value returned becomes the result
  // of ShowModal().
  int OnInvoked(wxColourDialog* dialog) const override {
    // A reference to the dialog's own data, not a copy: the colour set below is the one PushData
    // then sends to the chooser.
    wxColourData& data = dialog->GetColourData();
    EXPECT_EQ(data.GetColour(), expected_);
    EXPECT_TRUE(data.GetChooseFull());
    if (result_ == wxID_OK) {
      data.SetColour(chosen_);
      // GTK's dialog hands back its chooser's colour after the test hook: put ours there.
      SetChooserColour(dialog);
    }
    return result_;
  }

 private:
  wxColour expected_, chosen_;
  int result_;
};

// The page setup dialog answered with A5 paper and 7 mm margins, and `result`.
class ExpectPageSetup : public wxExpectModalBase<wxPageSetupDialogBase, ExpectPageSetup> {
 public:
  explicit ExpectPageSetup(int result) : result_(result) {}

 protected:
  // The data is changed whatever the answer is. With Cancel the caller has to ignore the A5 paper
  // and the margins, and the tests can tell whether it did.
  int OnInvoked(wxPageSetupDialogBase* dialog) const override {
    wxPageSetupDialogData& data = dialog->GetPageSetupDialogData();
    data.SetPaperId(wxPAPER_A5);
    data.GetPrintData().SetPaperId(wxPAPER_A5);
    data.SetMarginTopLeft(wxPoint(7, 7));
    return result_;
  }

 private:
  int result_;
};

// The dialog writes into the SystemConfig singleton, which all tests of the process share, so each
// test works between a snapshot taken in SetUp and its restoration in TearDown.
class PreferencesDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { saved = Preferences::Of(*SystemConfig::GetInstance()); }
  // The dialog goes first, while the host it was built on still exists; the host is a member and
  // is destroyed only after TearDown. The settings are put back last, once no dialog is left.
  void TearDown() override {
    delete dialog;
    dialog = nullptr;
    PumpEvents(10);
    saved.ApplyTo(*SystemConfig::GetInstance());
  }

  // Replaces the dialog of an earlier round, so a test may call it in a loop. Control pointers
  // taken from the former dialog are dangling after this call. Tests set SystemConfig and the host
  // before they call it.
  PreferencesDialog* Open() {
    delete dialog;
    dialog = new PreferencesDialog(&host);
    return dialog;
  }

  // Gives null when the id is not in the dialog or its control has another class. The callers
  // dereference the result at once, so the id and the type must fit.
  template <typename T>
  T* Get(int id) {
    return dynamic_cast<T*>(dialog->FindWindow(id));
  }
  wxString Text(int id) { return Get<wxTextCtrl>(id)->GetValue(); }
  // ChangeValue sends no text event and passes by the filter for typed characters, so any text can
  // be set. Tests of the filter itself must send key strokes instead.
  void SetText(int id, const char* text) { Get<wxTextCtrl>(id)->ChangeValue(text); }
  // The pumped events let the new page be laid out and painted before a test clicks on it or
  // captures it.
  void ShowPage(int page) {
    dialog->GetBookCtrl()->SetSelection(page);
    PumpEvents(50);
  }

  // The colour button `id` shows `colour`: its background and its pixels on the screen.
  void ExpectButtonShows(int id, const wxColour& colour) {
    wxWindow* button = dialog->FindWindow(id);
    // The background property alone would not prove a repaint, so it is awaited here and the
    // screen is checked after it. The button's page must be in front for that.
    EXPECT_TRUE(quarlo_test::RunUntil([&] { return button->GetBackgroundColour() == colour; }))
        << "button " << id;
    PumpEvents(50);
    const wxImage image = quarlo_test::CaptureWindow(button);
    const wxSize size = button->GetClientSize();
    // The centre of the button is sampled, which keeps clear of its border.
    EXPECT_EQ(quarlo_test::PixelAt(image, size.x / 2, size.y / 2), colour) << "button " << id;
  }

  StandInMainWindow host;
  PreferencesDialog* dialog = nullptr;
  Preferences saved{};
};

TEST_F(PreferencesDialogTest, ShowsTheSettingsAndOkStoresTheEditedPages) {
  kEdited.ApplyTo(*SystemConfig::GetInstance());
  host.prompt = false;
  Open();
  const int result = ShowModalWith(dialog, [&] {
    // The record number is padded to four digits, 7 becoming "0007", while the five digits of the
    // project number are shown whole.
    EXPECT_EQ(Text(ID_PREFS_NEXT_RECORD), "0007");
    EXPECT_EQ(Text(ID_PREFS_NEXT_PROJECT), "12345");
    EXPECT_EQ(Get<wxRadioBox>(ID_PREFS_SAVE_FORMAT)->GetSelection(), 1);
    EXPECT_FALSE(Get<wxCheckBox>(ID_PREFS_PROMPT_BEFORE_EXIT)->GetValue());
    EXPECT_EQ(Get<wxSpinCtrl>(ID_PREFS_PRINTOUT_STRETCH)->GetValue(), 5);
    EXPECT_EQ(Text(ID_PREFS_RECEIVER_IMPEDANCE), "375");
    EXPECT_EQ(Text(ID_PREFS_RECEIVER_SENSITIVITY), "13");  // shown rounded
    for (int i = 0; i < 4; ++i) {
      const RgbColour& c = kEdited.colours[size_t(i)];
      EXPECT_EQ(dialog->GetWorkingColour(i), wxColour(c.red, c.green, c.blue)) << i;
    }

    SetText(ID_PREFS_NEXT_RECORD, "0042");
    SetText(ID_PREFS_NEXT_PROJECT, "0");
    Get<wxRadioBox>(ID_PREFS_SAVE_FORMAT)->SetSelection(0);
    Get<wxCheckBox>(ID_PREFS_PROMPT_BEFORE_EXIT)->SetValue(true);
    quarlo_test::SetSpin(dialog, ID_PREFS_PRINTOUT_STRETCH, 8);
    SetText(ID_PREFS_RECEIVER_IMPEDANCE, "999");
    // An exponent is accepted: 12.7e1 is stored as 127.
    SetText(ID_PREFS_RECEIVER_SENSITIVITY, "12.7e1");
    ClickButton(dialog, wxID_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  // Starting from kEdited also checks what was not edited: the four colours have to come through
  // OK unchanged.
  Preferences expected = kEdited;
  expected.recordNumber = 42;
  expected.projectNumber = 0;
  expected.saveDataAsFloat = false;
  expected.printoutStretching = 8;
  expected.receiverImpedance = 999;
  expected.receiverSensitivity = 127;
  EXPECT_EQ(Preferences::Of(*SystemConfig::GetInstance()), expected);
  EXPECT_TRUE(host.prompt);

  // The stored sensitivity is what the dialog shows the next time.
  Open();
  ShowModalWith(dialog, [&] {
    EXPECT_EQ(Text(ID_PREFS_RECEIVER_SENSITIVITY), "127");
    ClickButton(dialog, wxID_CANCEL);
  });
}

TEST_F(PreferencesDialogTest, TypedNumbersAreStoredOrRefusedByNameWithTheOldValueKept) {
  // What the operator types, what the field's character filter lets through, and what OK
  // stores (nothing: refused with a message naming the field).
  using Case = quarlo_test::TypedCase<double>;
  // One field with its cases. Exactly one of `real` and `whole` is set and names the member the
  // field is stored in; the other is null and is skipped when the expected values are built.
  struct Field {
    int id;
    const char* name;
    std::vector<Case> cases;
    double Preferences::*real;
    int Preferences::*whole;
  };
  const auto& t = quarlo_test::kTypedTexts;
  // Each case holds the typed text, the text left by the filter and the stored value, where {}
  // means refused. The same t[4] leaves "25" in the record number, which drops the comma, but
  // "2,5" in the sensitivity, where the comma is read as a decimal point and 2.5 is stored.
  const Field fields[] = {
      {ID_PREFS_NEXT_RECORD,
       "Next record number",
       {{t[0], "", {}}, {t[1], "", {}}, {t[2], "12", 12}, {t[3], "5", 5}, {t[4], "25", 25},
        {t[5], "999", 999}, {t[6], "", {}}},
       nullptr,
       &Preferences::recordNumber},
      {ID_PREFS_RECEIVER_SENSITIVITY,
       "Receiver sensitivity",
       {{t[0], "", {}}, {t[1], "-", {}}, {t[2], "1-2", {}}, {t[3], "e5", {}},
        {t[4], "2,5", 2.5}, {t[5], "999", 999}, {t[6], "", {}}, {"0", "0", {}}},
       &Preferences::receiverSensitivity,
       nullptr},
  };
  for (const Field& field : fields) {
    for (const Case& c : field.cases) {
      SCOPED_TRACE(testing::Message() << field.name << " \"" << c.typed << '"');
      // An accepted case has changed the settings, so every case starts again from kEdited.
      kEdited.ApplyTo(*SystemConfig::GetInstance());
      Open();
      quarlo_test::RefusalCatcher catcher;
      const int result = ShowModalWith(dialog, [&] {
        auto* text = Get<wxTextCtrl>(field.id);
        // Key strokes need a visible control that can take the focus, so the page that contains
        // the field is found and brought to the front first.
        for (size_t page = 0; page < dialog->GetBookCtrl()->GetPageCount(); ++page) {
          if (dialog->GetBookCtrl()->GetPage(page)->IsDescendant(text)) ShowPage(int(page));
        }
        ASSERT_TRUE(quarlo_test::TypeInto(text, c.typed));
        EXPECT_EQ(text->GetValue(), c.shown);
        // The last argument is true for the cases that expect a refusal, those without a stored
        // value.
        quarlo_test::ClickOkAfterTyping(dialog, text, !c.stored);
      });
      ASSERT_NO_FATAL_FAILURE(quarlo_test::ExpectOkOrRefusedByName(c, result, catcher, field.name));
      // A refused case adds nothing to kEdited, so the comparison then demands that every setting
      // kept its old value.
      Preferences expected = kEdited;
      if (c.stored && field.real) expected.*field.real = *c.stored;
      if (c.stored && field.whole) expected.*field.whole = static_cast<int>(*c.stored);
      EXPECT_EQ(Preferences::Of(*SystemConfig::GetInstance()), expected);
    }
  }
}

TEST_F(PreferencesDialogTest, OkWithoutAChangeLeavesTheSettingsFileByteIdentical) {
  // The receiver figures are shown rounded (12.7 as "13"); an OK that edits nothing keeps them.
  kEdited.ApplyTo(*SystemConfig::GetInstance());
  const std::string dir = quarlo_test::MakeTempDir("prefs_unchanged");
  // Saves the current settings to a new file and returns its bytes. The name hides the fixture's
  // `saved` within this test; TearDown still uses the member.
  const auto saved = [&](const std::string& name) {
    const std::string path = dir + "/" + name;
    {
      // The inner block ends the settings object before the file is read, so that nothing it still
      // holds can be missing from the bytes.
      auto config = OpenSettingsFile(path);
      SystemConfig::GetInstance()->Save(config.get());
      config->Flush();
    }
    return quarlo_test::ReadBytes(path);
  };
  const std::string before = saved("before.txt");
  Open();
  EXPECT_EQ(ShowModalWith(dialog, [&] { ClickButton(dialog, wxID_OK); }), wxID_OK);
  EXPECT_EQ(saved("after.txt"), before);
  EXPECT_EQ(Preferences::Of(*SystemConfig::GetInstance()), kEdited);
}

// The refused entry is an empty sensitivity field. The refusal leaves the dialog open, which is
// why Cancel has to end it afterwards.
TEST_F(PreferencesDialogTest, TheRefusalOfALetterSensitivityOnScreen) {
  kEdited.ApplyTo(*SystemConfig::GetInstance());
  Open();
  ShowModalWith(dialog, [&] {
    SetText(ID_PREFS_RECEIVER_SENSITIVITY, "");
    EXPECT_TRUE(quarlo_test::CaptureRefusal("refusal_preferences",
                                            [&] { ClickButton(dialog, wxID_OK); }));
    ClickButton(dialog, wxID_CANCEL);
  });
  EXPECT_EQ(Preferences::Of(*SystemConfig::GetInstance()), kEdited);
}

TEST_F(PreferencesDialogTest, SaveFormatChoiceSetsOrClearsFloatSamples) {
  for (int selection : {1, 0}) {
    SCOPED_TRACE(selection);
    // The setting starts as the opposite of the choice: for selection 1 it is false and must
    // become true. A dialog that stored nothing would fail in both rounds.
    SystemConfig::GetInstance()->SaveDataAsFloat = selection == 0;
    Open();
    ShowModalWith(dialog, [&] {
      Get<wxRadioBox>(ID_PREFS_SAVE_FORMAT)->SetSelection(selection);
      ClickButton(dialog, wxID_OK);
    });
    EXPECT_EQ(SystemConfig::GetInstance()->SaveDataAsFloat, selection == 1);
  }
}

TEST_F(PreferencesDialogTest, CancelEscapeAndTheCloseBoxStoreNothingAndHelpDoesNotClose) {
  struct Case {
    const char* name;
    std::function<void(PreferencesDialog*)> close;
  };
  // Three ways out of the dialog that must all end the modal loop with wxID_CANCEL.
  const Case cases[] = {
      {"Cancel", [](PreferencesDialog* d) { ClickButton(d, wxID_CANCEL); }},
      {"Escape", [](PreferencesDialog* d) { quarlo_test::PressEscape(d); }},
      {"close box", [](PreferencesDialog* d) { EXPECT_TRUE(quarlo_test::ClickCloseBox(d)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kEdited.ApplyTo(*SystemConfig::GetInstance());
    host.prompt = true;
    Open();
    const int result = ShowModalWith(dialog, [&] {
      SetText(ID_PREFS_NEXT_RECORD, "0099");
      SetText(ID_PREFS_RECEIVER_SENSITIVITY, "50");
      Get<wxCheckBox>(ID_PREFS_PROMPT_BEFORE_EXIT)->SetValue(false);
      // This changes all four working colours, so the comparison with kEdited also shows that they
      // are dropped with the dialog.
      ClickButton(dialog, ID_PREFS_DEFAULT_COLOURS);
      ClickButton(dialog, wxID_HELP);
      PumpEvents(20);
      EXPECT_TRUE(dialog->IsModal()) << "Help closed the dialog";
      c.close(dialog);
      PumpEvents(50);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(Preferences::Of(*SystemConfig::GetInstance()), kEdited);
    EXPECT_TRUE(host.prompt);
  }
}

TEST_F(PreferencesDialogTest, ChosenColoursShowOnTheirButtonsAndOnlyOkStoresThem) {
  const wxColour red(255, 0, 0);
  // Both rounds make the same choices and differ only in the closing button, so a difference in
  // the stored colours can come only from OK.
  for (int close : {wxID_CANCEL, wxID_OK}) {
    SCOPED_TRACE(close == wxID_OK ? "OK" : "Cancel");
    kEdited.ApplyTo(*SystemConfig::GetInstance());
    Open();
    ShowModalWith(dialog, [&] {
      ShowPage(1);
      // A colour dialog cancelled changes nothing; one answered with OK sets the working colour.
      wxTEST_DIALOG(ClickButton(dialog, ID_PREFS_MARKER_COLOUR),
                    ExpectColourDialog(wxColour(10, 11, 12), red, wxID_CANCEL));
      // Index 3 is the marker colour, still the (10, 11, 12) of kEdited although the cancelled
      // dialog was given red.
      EXPECT_EQ(dialog->GetWorkingColour(3), wxColour(10, 11, 12));
      wxTEST_DIALOG(ClickButton(dialog, ID_PREFS_ACTIVE_BACKGROUND_COLOUR),
                    ExpectColourDialog(wxColour(1, 2, 3), red, wxID_OK));
      EXPECT_EQ(dialog->GetWorkingColour(0), red);
      ExpectButtonShows(ID_PREFS_ACTIVE_BACKGROUND_COLOUR, red);
      // A neighbouring button is checked too: the new colour must reach its own button and no
      // other.
      ExpectButtonShows(ID_PREFS_FOREGROUND_COLOUR, wxColour(7, 8, 9));
      ClickButton(dialog, close);
    });
    Preferences expected = kEdited;
    if (close == wxID_OK) {
      expected.colours[0] = RgbColour(255, 0, 0);
    }
    EXPECT_EQ(Preferences::Of(*SystemConfig::GetInstance()), expected);
  }
}

TEST_F(PreferencesDialogTest, DefaultColoursAreShownAtOnceAndStoredByOk) {
  // Written out as numbers to pin the colours the user sees. The stored ones are compared with
  // PreferencesRules::kDefaultColours below, so changing a default means changing this list as
  // well.
  const wxColour defaults[] = {wxColour(190, 230, 230), wxColour(192, 192, 192),
                               wxColour(0, 0, 100), wxColour(65, 230, 230)};
  const int buttons[] = {ID_PREFS_ACTIVE_BACKGROUND_COLOUR, ID_PREFS_BACKGROUND_COLOUR,
                         ID_PREFS_FOREGROUND_COLOUR, ID_PREFS_MARKER_COLOUR};
  kEdited.ApplyTo(*SystemConfig::GetInstance());
  Open();
  ShowModalWith(dialog, [&] {
    ShowPage(1);
    ClickButton(dialog, ID_PREFS_DEFAULT_COLOURS);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(dialog->GetWorkingColour(i), defaults[i]) << i;
      ExpectButtonShows(buttons[i], defaults[i]);
    }
    EXPECT_EQ(Preferences::Of(*SystemConfig::GetInstance()), kEdited) << "stored before OK";
    ClickButton(dialog, wxID_OK);
  });
  Preferences expected = kEdited;
  for (size_t i = 0; i < 4; ++i) expected.colours[i] = PreferencesRules::kDefaultColours[i];
  EXPECT_EQ(Preferences::Of(*SystemConfig::GetInstance()), expected);
}

// The preferences dialog is cancelled in both rounds, so an A5 paper found in the host afterwards
// can have been put there only by the page setup. The paper is checked in the page setup data and
// in the print data, since the host holds both.
TEST_F(PreferencesDialogTest, PageSetupTakesEffectAtOnceAndOutlivesCancel) {
  for (int answer : {wxID_CANCEL, wxID_OK}) {
    SCOPED_TRACE(answer == wxID_OK ? "page setup OK" : "page setup Cancel");
    // Both objects are renewed in each round, so that neither the margins nor the paper of one
    // answer can be taken for the result of the next.
    host.pageSetupData = wxPageSetupDialogData();
    host.printData = wxPrintData();
    host.pageSetupData.SetPaperId(wxPAPER_A4);
    host.printData.SetPaperId(wxPAPER_A4);
    Open();
    const int result = ShowModalWith(dialog, [&] {
      ShowPage(2);
      wxTEST_DIALOG(ClickButton(dialog, wxID_PRINT_SETUP), ExpectPageSetup(answer));
      ClickButton(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    const wxPaperSize paper = answer == wxID_OK ? wxPAPER_A5 : wxPAPER_A4;
    EXPECT_EQ(host.pageSetupData.GetPaperId(), paper);
    EXPECT_EQ(host.printData.GetPaperId(), paper);
    EXPECT_EQ(host.pageSetupData.GetMarginTopLeft(),
              answer == wxID_OK ? wxPoint(7, 7) : wxPageSetupDialogData().GetMarginTopLeft());
  }
}

TEST_F(PreferencesDialogTest, AProjectRecordFixesTheNextRecordNumber) {
  for (bool project : {false, true}) {
    SCOPED_TRACE(project ? "project record" : "no project");
    kEdited.ApplyTo(*SystemConfig::GetInstance());
    host.project = project;
    Open();
    ShowModalWith(dialog, [&] {
      EXPECT_EQ(Get<wxTextCtrl>(ID_PREFS_NEXT_RECORD)->IsEnabled(), !project);
      EXPECT_TRUE(Get<wxTextCtrl>(ID_PREFS_NEXT_PROJECT)->IsEnabled());
      // With a project the field is disabled and left alone, and the record number must stay the 7
      // of kEdited; without one the typed 0100 is stored as 100.
      if (!project) SetText(ID_PREFS_NEXT_RECORD, "0100");
      SetText(ID_PREFS_NEXT_PROJECT, "0200");
      ClickButton(dialog, wxID_OK);
    });
    EXPECT_EQ(SystemConfig::GetInstance()->RecordNumber, project ? 7 : 100);
    EXPECT_EQ(SystemConfig::GetInstance()->ProjectNumber, 200);
  }
}

TEST_F(PreferencesDialogTest, NumberFieldsRefuseTypedCharactersOutsideTheirLists) {
  struct Case {
    int page;
    int id;
    const char* start;
    const char* typed;
    const char* result;
  };
  // The filter judges single characters, not the number they form. From "a-.5" only the 5 gets
  // into the record number, giving "00075", while the sensitivity takes all of ",2.5e-1x" but the
  // x and is left with "1,2.5e-1", which is no valid number.
  const Case cases[] = {
      {0, ID_PREFS_NEXT_RECORD, "0007", "a-.5", "00075"},
      {0, ID_PREFS_NEXT_PROJECT, "12", "+e3", "123"},
      {3, ID_PREFS_RECEIVER_SENSITIVITY, "1", ",2.5e-1x", "1,2.5e-1"},
      {3, ID_PREFS_RECEIVER_IMPEDANCE, "", "E+4a", "E+4"},
  };
  wxUIActionSimulator keyboard;
  Open();
  ShowModalWith(dialog, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.id << " typed " << c.typed);
      ShowPage(c.page);
      wxTextCtrl* field = Get<wxTextCtrl>(c.id);
      field->ChangeValue(c.start);
      field->SetFocus();
      ASSERT_TRUE(quarlo_test::RunUntil([field] { return wxWindow::FindFocus() == field; }));
      field->SetInsertionPointEnd();
      // The typed text must be added to the start value; text left selected when the field got the
      // focus would be replaced by the first key.
      field->SelectNone();
      ASSERT_TRUE(keyboard.Text(c.typed));
      EXPECT_TRUE(quarlo_test::RunUntil([&] { return field->GetValue() == c.result; }, 3000));
      // The expected text can be reached before the last key arrives, as with the final x of
      // ",2.5e-1x". The extra events give a refused character time to appear if the filter let it
      // through, and the value is checked again.
      PumpEvents(50);
      EXPECT_EQ(field->GetValue(), c.result);
    }
    ClickButton(dialog, wxID_CANCEL);
  });
}

// The dump is compared with a stored text file, so an intended change to the dialog's controls has
// to be made in that file as well.
TEST_F(PreferencesDialogTest, ControlTreeAsBuilt) {
  Open();
  quarlo_test::ExpectMatchesGolden(quarlo_test::DumpControls(dialog),
                                   std::string(QUARLO_TEST_DATA) + "/golden/preferences_dialog.txt");
}

TEST_F(PreferencesDialogTest, Screenshots) {
  // Only the colours differ from kEdited: the pictures show the default ones.
  Preferences shown = kEdited;
  shown.colours = PreferencesRules::kDefaultColours;
  shown.ApplyTo(*SystemConfig::GetInstance());
  const char* names[] = {"preferences_general", "preferences_colours", "preferences_printout",
                         "preferences_hardware"};
  Open();
  ShowModalWith(dialog, [&] {
    // Every page's tab is in view: GTK would scroll the tabs of a book too narrow for them.
    wxBookCtrlBase* book = dialog->GetBookCtrl();
    std::set<int> tabsInView;
    // Probes the top 40 pixels of the book in a grid of 4 by 3 pixels. HitTest gives the index of
    // the tab under a point, so a tab scrolled out of view never enters the set.
    for (int y = 0; y < 40; y += 4) {
      for (int x = 0; x < book->GetSize().x; x += 3) tabsInView.insert(book->HitTest(wxPoint(x, y)));
    }
    // Points beside the tabs give wxNOT_FOUND, which is no page and would spoil the comparison.
    tabsInView.erase(wxNOT_FOUND);
    EXPECT_EQ(tabsInView, (std::set<int>{0, 1, 2, 3}));
    for (int page = 0; page < 4; ++page) {
      ShowPage(page);
      if (page == 1) ExpectButtonShows(ID_PREFS_MARKER_COLOUR, wxColour(65, 230, 230));
      const std::string path = quarlo_test::SaveDialogScreenshot(dialog, names[page]);
      EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
    ClickButton(dialog, wxID_CANCEL);
  });
}

// The main window itself as the host: its exit prompt, page setup and acquisition record.
class PreferencesOverMainWindowTest : public quarlo_test::MainWindowFixture {
 protected:
  // The snapshot is taken after the base class has set up and is put back after it has torn down,
  // so settings changed during its TearDown do not outlast the test either.
  void SetUp() override {
    MainWindowFixture::SetUp();
    saved = Preferences::Of(*SystemConfig::GetInstance());
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    saved.ApplyTo(*SystemConfig::GetInstance());
  }
  Preferences saved{};
};

TEST_F(PreferencesOverMainWindowTest, EditsTheMainWindowsPromptAndPageSetup) {
  QuarloFrame* window = MakeFrame();
  window->promptBeforeExit = false;
  window->pageSetupData.SetPaperId(wxPAPER_A4);
  CableLayout layout(12);
  SeismicRecord record(&layout, 12, true);
  // With this record in place the main window has to report a project record, seen below as a
  // disabled record number field.
  window->currentAcqRecord = &record;

  PreferencesDialog dialog(window);
  EXPECT_EQ(dialog.GetParent(), window);
  ShowModalWith(&dialog, [&] {
    EXPECT_FALSE(dialog.FindWindow(ID_PREFS_NEXT_RECORD)->IsEnabled());
    auto* prompt = dynamic_cast<wxCheckBox*>(dialog.FindWindow(ID_PREFS_PROMPT_BEFORE_EXIT));
    EXPECT_FALSE(prompt->GetValue());
    prompt->SetValue(true);
    dialog.GetBookCtrl()->SetSelection(2);
    wxTEST_DIALOG(ClickButton(&dialog, wxID_PRINT_SETUP), ExpectPageSetup(wxID_OK));
    ClickButton(&dialog, wxID_OK);
  });
  // The record is a local of this test, so the window must not point to it any longer when the
  // test body ends.
  window->currentAcqRecord = nullptr;
  EXPECT_TRUE(window->promptBeforeExit);
  EXPECT_EQ(window->pageSetupData.GetPaperId(), wxPAPER_A5);
  EXPECT_EQ(window->printData.GetPaperId(), wxPAPER_A5);
}

// The preferences dialog, over `parent`, answered with `result`.
class ExpectPreferences : public wxExpectModalBase<PreferencesDialog, ExpectPreferences> {
 public:
  ExpectPreferences(wxWindow* parent, int result) : parent_(parent), result_(result) {}

 protected:
  // Answers without showing the dialog: no button is pressed, so its pages store nothing,
  // whichever result is returned.
  int OnInvoked(PreferencesDialog* dialog) const override {
    EXPECT_EQ(dialog->GetParent(), parent_);
    return result_;
  }

 private:
  wxWindow* parent_;
  int result_;
};

// The Preferences command: the dialog over the main window, and the main window's settings
// saved after it whichever button closed it.
TEST_F(PreferencesOverMainWindowTest, TheCommandSavesTheSettingsAfterOkAndCancelAlike) {
  QuarloFrame* window = MakeFrame();
  for (int answer : {wxID_CANCEL, wxID_OK}) {
    SCOPED_TRACE(answer == wxID_OK ? "OK" : "Cancel");
    // The values are set directly because the answered dialog stores none. Each round uses its own
    // pair, 0 with 123 and then 1 with 321, so a file left from the first round cannot satisfy the
    // second.
    window->promptBeforeExit = answer == wxID_OK;
    SystemConfig::GetInstance()->RecordNumber = answer == wxID_OK ? 321 : 123;
    wxCommandEvent command(wxEVT_MENU, ID_PREFERENCES);
    // The command goes through the window's own event handling, as from the menu, and the check
    // fails if no preferences dialog comes up.
    wxTEST_DIALOG(window->ProcessWindowEvent(command), ExpectPreferences(window, answer));
    const std::string text = quarlo_test::ReadBytes(settingsPath);
    EXPECT_NE(text.find(answer == wxID_OK ? "PromptBeforeExit=1" : "PromptBeforeExit=0"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(answer == wxID_OK ? "RecordNumber=321" : "RecordNumber=123"),
              std::string::npos)
        << text;
  }
}

}  // namespace
