// The new acquisition, header info and FIR filter dialogs under Xvfb: what each shows when it
// opens, what OK writes (the layout, the header, the filter and their settings groups) and that
// Cancel, Escape and the close box write nothing; the header's on-screen keyboard; and their
// screenshots.
#include <gtest/gtest.h>

#include <cmath>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RefusedEntries.h"
#include "display/ViewOptions.h"
#include "display/QuarloIds.h"
#include "gui/setup/FilterDialog.h"
#include "gui/app/VirtualKeyboard.h"
#include "gui/setup/HeaderInfoDialog.h"
#include "gui/setup/NewAcquisitionDialog.h"
#include "records/CableLayout.h"
#include "records/FirFilter.h"
#include "records/HeaderInfo.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "support/DialogTest.h"
#include "support/FileBytes.h"
#include "support/GuiTest.h"
#include "support/TempHome.h"

using quarlo_test::ClickButton;
using quarlo_test::PumpEvents;
using quarlo_test::RunUntil;
using quarlo_test::SelectChoice;
using quarlo_test::SetSpin;
using quarlo_test::ShowModalWith;

namespace {

// A settings file of its own as the global configuration.
class SettingsTest : public ::testing::Test {
 protected:
  // Puts a settings file of the test's own behind wxConfigBase::Get and fixes the channel count at
  // 24. Both are process-wide, so the values found here are kept for TearDown to put back.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The running test's name goes into the directory's name, so the settings of one test do not
    // reach another.
    path = quarlo_test::MakeTempDir(std::string("setup_dialogs_") + info->name()) + "/Quarlo.txt";
    // release() gives up the smart pointer's ownership: from here the object belongs to the
    // fixture, and TearDown deletes it.
    config = OpenSettingsFile(wxString::FromUTF8(path)).release();
    // Set returns the object it replaces, which may be null. The dialogs find their settings
    // through this global object, the tests through `config`; both are the same object.
    previous = wxConfigBase::Set(config);
    channels = SystemConfig::GetInstance()->NumberOfChannels;
    SystemConfig::GetInstance()->NumberOfChannels = 24;
  }
  // Undoes SetUp. A test that has taken the global configuration away must have set it again by
  // now, because the object deleted here is the one that Set hands back, not `config` itself.
  void TearDown() override {
    // Events still queued are handled while the configuration and the channel count of the test
    // are in place.
    PumpEvents(10);
    delete wxConfigBase::Set(previous);
    SystemConfig::GetInstance()->NumberOfChannels = channels;
  }
  // The settings file as it is on disk.
  std::string File() const {
    // Before the first write there is no file. That reads as empty text, so a search for an entry
    // finds nothing instead of failing on the open.
    return std::filesystem::exists(path) ? quarlo_test::ReadBytes(path) : std::string();
  }
  // Whether the FIR filter was saved.
  bool FirSaved() const { return config->Exists("/FIRFilter/Length"); }
  // The dialog shown modeless, initialised as ShowModal would.
  static void Show(wxDialog* dialog) {
    dialog->Show();
    // The window system maps the window some time after Show returns. The outcome of the wait is
    // not reported, so a dialog that stays hidden is noticed only by the caller's own
    // expectations.
    RunUntil([dialog] { return dialog->IsShownOnScreen(); });
    PumpEvents(30);
  }

  std::string path;
  // Valid from SetUp to TearDown. Tests write stored values through it before they open a dialog.
  wxConfigBase* config = nullptr;

 private:
  // The global configuration from before the test, null if there was none.
  wxConfigBase* previous = nullptr;
  int channels = 0;
};

// The control with this id, as a T. The cast gives null for an id that is missing or belongs to
// another class, and the callers use the result at once, so id and type have to match.
template <typename T>
T* Get(wxWindow* dialog, int id) {
  return dynamic_cast<T*>(dialog->FindWindow(id));
}

// ---- New acquisition --------------------------------------------------------------------------

// The instrument answers that its trigger board begins after channel 20 of 24: roll-along and
// optimum offset take at most the 20 geophone channels, a standard record all 24; the first use
// offers the 20 geophone channels.
class NewAcquisitionTest : public SettingsTest {
 protected:
  // Below the 24 channels of SetUp on purpose: a count of 20 or 24 tells which of the two limits a
  // mode has used.
  static constexpr int kGeophones = 20;
  // Runs before SetUp, as gtest constructs the fixture first; the destructor runs after TearDown.
  // The count lives in the SystemConfig singleton and would otherwise carry over into later tests.
  NewAcquisitionTest() { SystemConfig::GetInstance()->SetGeophoneChannels(kGeophones); }
  ~NewAcquisitionTest() override { SystemConfig::GetInstance()->SetGeophoneChannels(0); }
  // "/NewAcquisitionSession" as a settings file stores it; nothing for -1.
  void Store(int mode, int traces) {
    // The two keys below are written relative to this group.
    ConfigPathScope scope(*config, "/NewAcquisitionSession");
    // The key is spelled this way in the settings file too, as the OK test's search for it shows.
    // Correcting the spelling in one place would break the match.
    if (mode != -1) SettingsValues::WriteInt(*config, "AcquistionMode", mode);
    if (traces != -1) SettingsValues::WriteInt(*config, "NoOfTraces", traces);
  }
  // A dialog without a parent, working on the fixture's own layout and views through pointers, so
  // it has to be destroyed before the fixture. The stored values are taken up during construction:
  // call Store first.
  std::unique_ptr<NewAcquisitionDialog> Open() {
    return std::make_unique<NewAcquisitionDialog>(nullptr, &layout, &views);
  }
  static int Traces(wxWindow* dialog) { return Get<wxSpinCtrl>(dialog, ID_NEWACQ_TRACES)->GetValue(); }
  static bool TracesEnabled(wxWindow* dialog) { return Get<wxSpinCtrl>(dialog, ID_NEWACQ_TRACES)->IsEnabled(); }

  CableLayout layout{24};
  ViewOptions views{true};
};

}  // namespace

// The dialogs are built but not shown, so what is checked here is the work of the constructor
// alone.
TEST_F(NewAcquisitionTest, TheTraceCountFollowsTheStoredModeAndCount) {
  struct Case {
    const char* name;
    int mode, traces;  // stored; -1 none
    int shownMode, shownTraces;
    bool enabled;
  };
  // Two rows show how bad stored values end: mode 7 falls back to standard but keeps its valid
  // count of 10, while a count of 99 exceeds the 24 channels and is replaced by the 20 geophone
  // channels, not cut to 24.
  const Case cases[] = {
      {"first use: the geophone channels", -1, -1, MEASURE_STANDARD, kGeophones, true},
      {"standard", MEASURE_STANDARD, 10, MEASURE_STANDARD, 10, true},
      {"roll-along: the geophone channels, whatever count came before", MEASURE_ROLL_ALONG, 10,
       MEASURE_ROLL_ALONG, kGeophones, true},
      {"optimum offset: every geophone channel", MEASURE_OPTIMUM_OFFSET, 10, MEASURE_OPTIMUM_OFFSET, kGeophones, false},
      {"roll-along above the geophone channels", MEASURE_ROLL_ALONG, 24, MEASURE_ROLL_ALONG, kGeophones, true},
      {"common offset: one", MEASURE_COMMON_OFFSET, 10, MEASURE_COMMON_OFFSET, 1, false},
      {"a mode of no survey counts as standard", 7, 10, MEASURE_STANDARD, 10, true},
      {"a count above the channels: the geophone channels", MEASURE_STANDARD, 99, MEASURE_STANDARD, kGeophones, true},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Clears the previous case's entries. A -1 means that Store writes no entry, so a leftover
    // would make the "first use" row depend on the order of the table.
    config->DeleteAll();
    Store(tc.mode, tc.traces);
    auto dialog = Open();
    EXPECT_EQ(Get<wxChoice>(dialog.get(), ID_NEWACQ_MODE)->GetSelection(), tc.shownMode);
    EXPECT_EQ(Traces(dialog.get()), tc.shownTraces);
    EXPECT_EQ(TracesEnabled(dialog.get()), tc.enabled);
    // Roll-along alone lowers the upper limit to 20. The fixed counts of optimum and common offset
    // come from setting the value and disabling the field; their limit stays 24.
    EXPECT_EQ(Get<wxSpinCtrl>(dialog.get(), ID_NEWACQ_TRACES)->GetMax(),
              tc.shownMode == MEASURE_ROLL_ALONG ? kGeophones : 24);
  }
}

// Changing the mode reloads the count. With 12 stored and 10 typed, the walk gives 20, 1, 20 and,
// back in standard, 12: the typed 10 is gone.
TEST_F(NewAcquisitionTest, ChoosingAModeShowsTheStoredCountNotTheTypedOne) {
  Store(MEASURE_STANDARD, 12);
  auto dialog = Open();
  Show(dialog.get());
  // Differs from the stored 12, so that the last step can tell the two apart.
  SetSpin(dialog.get(), ID_NEWACQ_TRACES, 10);
  // Standard has to come last: it is the return to the starting mode that shows which count
  // survives.
  for (const auto& [mode, traces, enabled] : {std::tuple{MEASURE_ROLL_ALONG, kGeophones, true},
                                              std::tuple{MEASURE_COMMON_OFFSET, 1, false},
                                              std::tuple{MEASURE_OPTIMUM_OFFSET, kGeophones, false},
                                              std::tuple{MEASURE_STANDARD, 12, true}}) {
    SelectChoice(dialog.get(), ID_NEWACQ_MODE, mode);
    EXPECT_EQ(Traces(dialog.get()), traces) << mode;
    EXPECT_EQ(TracesEnabled(dialog.get()), enabled) << mode;
  }
  quarlo_test::SaveDialogScreenshot(dialog.get(), "new_acquisition");
}

// Runs a full OK for each mode and checks four places: the returned count, the cable layout, the
// file on disk and what the next dialog offers. A Cancel follows on an empty configuration.
TEST_F(NewAcquisitionTest, OkWritesTheLayoutAndTheSessionCancelWritesNothing) {
  // The count stored before: 7. Only a standard survey stores its count: a roll-along's window
  // and the fixed counts of optimum and common offset leave it to be offered for the next
  // standard survey.
  struct Case {
    const char* name;
    int mode, typed, display;
    int traces;  // GetNoOfTraces after OK
    int stored;  // "NoOfTraces" after OK
  };
  // A typed count of 0 means that the field is left alone, which the two offset modes need because
  // they disable it. Roll-along returns the typed 12 but leaves the stored 7; standard returns 9
  // and stores 9.
  const Case cases[] = {
      {"standard", MEASURE_STANDARD, 9, 24, 9, 9},
      {"roll-along", MEASURE_ROLL_ALONG, 12, 24, 12, 7},
      {"optimum offset", MEASURE_OPTIMUM_OFFSET, 0, 24, kGeophones, 7},
      {"common offset", MEASURE_COMMON_OFFSET, 0, 24, 1, 7},
      {"common offset, no trace shown: still one", MEASURE_COMMON_OFFSET, 0, 0, 1, 7},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    config->DeleteAll();
    Store(MEASURE_STANDARD, 7);
    // The file on disk starts with the count of 7, so the entry found in it after OK has either
    // been kept or replaced.
    config->Flush();
    // The roll-along fields start at 3, true, 5 and 8. A roll-along OK with 12 traces sets first
    // to 1 and last to 12; the other modes must leave 5 and 8. Step and direction stay as they are
    // in all cases.
    layout = CableLayout(24);
    layout.RollAlongStep = 3;
    layout.RollAlongReverse = true;
    layout.RollAlongFirst = 5;
    layout.RollAlongLast = 8;
    views.NrOfTracesToDisplay = tc.display;
    auto dialog = Open();
    const int result = ShowModalWith(dialog.get(), [&] {
      // The mode comes before the count, since choosing a mode overwrites the count field.
      SelectChoice(dialog.get(), ID_NEWACQ_MODE, tc.mode);
      if (tc.typed > 0) SetSpin(dialog.get(), ID_NEWACQ_TRACES, tc.typed);
      ClickButton(dialog.get(), wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog->GetNoOfTraces(), tc.traces);
    EXPECT_EQ(layout.MeasureMode, tc.mode);
    const bool rolls = tc.mode == MEASURE_ROLL_ALONG;
    EXPECT_EQ(layout.RollAlongFirst, rolls ? 1 : 5);
    EXPECT_EQ(layout.RollAlongLast, rolls ? tc.traces : 8);
    EXPECT_EQ(layout.RollAlongStep, 3);
    EXPECT_TRUE(layout.RollAlongReverse);
    // The test does not flush after OK, so the entries must have reached the disk by the time the
    // dialog is closed.
    const std::string file = File();
    EXPECT_NE(file.find("[NewAcquisitionSession]"), std::string::npos) << file;
    // The line end belongs to the search text: without it a stored 7 would also match a line that
    // says 70.
    EXPECT_NE(file.find("AcquistionMode=" + std::to_string(tc.mode) + "\n"), std::string::npos) << file;
    EXPECT_NE(file.find("NoOfTraces=" + std::to_string(tc.stored) + "\n"), std::string::npos) << file;
    // The next New offers the geophone channels for a roll-along, whatever it was before, and
    // the stored count for a standard survey.
    dialog.reset();
    // A second dialog reads what the first one left behind, as the next New would. After a common
    // offset, for example, choosing standard brings back the 7.
    auto next = Open();
    if (tc.mode == MEASURE_ROLL_ALONG) {
      EXPECT_EQ(Traces(next.get()), kGeophones);
    }
    SelectChoice(next.get(), ID_NEWACQ_MODE, MEASURE_STANDARD);
    EXPECT_EQ(Traces(next.get()), tc.stored);
  }

  // Cancel after a new mode: neither the layout nor the group changes.
  config->DeleteAll();
  // Empties the file on disk as well, so that the Cancel below starts from nothing stored.
  config->Flush();
  // A fresh layout, because the loop's last case left it in common offset; the expectations below
  // compare with the values of a new one.
  layout = CableLayout(24);
  auto dialog = Open();
  const int result = ShowModalWith(dialog.get(), [&] {
    // Mode and count both differ from what the dialog opened with, so a write on Cancel would show
    // in the layout or in the group.
    SelectChoice(dialog.get(), ID_NEWACQ_MODE, MEASURE_ROLL_ALONG);
    SetSpin(dialog.get(), ID_NEWACQ_TRACES, 5);
    ClickButton(dialog.get(), wxID_CANCEL);
  });
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_EQ(layout.MeasureMode, MEASURE_STANDARD);
  EXPECT_EQ(layout.RollAlongLast, CableLayout(24).RollAlongLast);
  EXPECT_FALSE(config->Exists("/NewAcquisitionSession/AcquistionMode"));
  EXPECT_FALSE(config->Exists("/NewAcquisitionSession/NoOfTraces"));
}

// With no global configuration the dialog must open on its first-use count of 20, accept OK and
// not bring a configuration into being.
TEST_F(NewAcquisitionTest, WithoutAGlobalConfigurationNoneIsMade) {
  // Keeps the fixture's object while there is no global one. It is set again at the end, otherwise
  // TearDown would not delete it.
  wxConfigBase* own = wxConfigBase::Set(nullptr);
  {
    auto dialog = Open();
    EXPECT_EQ(Traces(dialog.get()), kGeophones);
    Show(dialog.get());
    ClickButton(dialog.get(), wxID_OK);
    EXPECT_EQ(dialog->GetNoOfTraces(), kGeophones);
  }
  // The argument false matters: a plain Get() may create a configuration on demand, and the check
  // would then find the one it made itself. The dialog is already destroyed here, so its
  // destructor is covered too.
  EXPECT_EQ(wxConfigBase::Get(false), nullptr);
  wxConfigBase::Set(own);
}

// ---- Header info ------------------------------------------------------------------------------

namespace {

// A click on the on-screen keyboard's key `key`.
void Press(wxWindow* keyboard, char key) {
  // Looks for the key by its label among the keyboard's direct children and stops at the first
  // match.
  for (wxWindow* child : keyboard->GetChildren()) {
    if (child->GetLabel() == wxString(key)) {
      // The click is a built event handled at once, without the mouse, so the pointer and the
      // window order play no part and the focus stays where it was.
      wxCommandEvent click(wxEVT_BUTTON, child->GetId());
      click.SetEventObject(child);
      child->HandleWindowEvent(click);
      return;
    }
  }
  // Marks the test as failed but lets it run on, so a key missing from the layout does not hide
  // the later checks.
  ADD_FAILURE() << "no key " << key;
}

class HeaderInfoTest : public SettingsTest {
 protected:
  void SetUp() override {
    // The base comes first, so that the settings file is in place before the header and the
    // keyboard hook.
    SettingsTest::SetUp();
    header.Client = "Client A";
    header.Company = "IVAK";
    header.JobID = "J-7";
    header.Observer = "Obs";
    // AddNote fills both the note text and the list of note lines, as the expected "ABC" and
    // "line:ABC" in the OK test show.
    header.AddNote("ABC");
    header.Instrument = "IVAK Quarlo 42";
    // The factory is shared by all header dialogs. This one makes the real keyboard and counts how
    // often it is asked for.
    HeaderInfoDialog::SetKeyboardFactory([this](wxWindow* parent) {
      ++keyboardsOpened;
      return new VirtualKeyboard(parent);
    });
  }
  void TearDown() override {
    // The factory holds a pointer to this fixture, so it has to be taken out before the fixture is
    // destroyed.
    HeaderInfoDialog::SetKeyboardFactory(nullptr);
    SettingsTest::TearDown();
  }
  wxTextCtrl* Entry(wxWindow* dialog, int id) { return Get<wxTextCtrl>(dialog, id); }
  // The header as a flat list: the five texts first, then one "line:" item for each note line. A
  // note stored twice therefore makes the list longer, which a comparison of the note text alone
  // could miss.
  static std::vector<std::string> Texts(const HeaderInfo& h) {
    std::vector<std::string> texts = {h.Client.utf8_string(), h.Company.utf8_string(), h.JobID.utf8_string(),
                                      h.Observer.utf8_string(), h.Note.utf8_string()};
    for (const wxString& line : h.NoteLines) texts.push_back("line:" + line.utf8_string());
    return texts;
  }

  HeaderInfo header;
  int keyboardsOpened = 0;
};

const int kEntries[] = {ID_HEADER_CLIENT, ID_HEADER_COMPANY, ID_HEADER_JOB_ID, ID_HEADER_OBSERVER, ID_HEADER_NOTE};

}  // namespace

// The three ways out share one result, wxID_CANCEL, and one rule: the header stays as it was, even
// after an edit and a Clear in the entries.
TEST_F(HeaderInfoTest, CancelEscapeAndTheCloseBoxChangeNothing) {
  const std::vector<std::string> before = Texts(header);
  const std::pair<const char*, std::function<void(wxDialog*)>> ways[] = {
      {"Cancel", [](wxDialog* d) { ClickButton(d, wxID_CANCEL); }},
      {"Escape", [](wxDialog* d) { quarlo_test::PressEscape(d); }},
      {"close box", [](wxDialog* d) { EXPECT_TRUE(quarlo_test::ClickCloseBox(d)); }},
  };
  for (const auto& [name, end] : ways) {
    SCOPED_TRACE(name);
    HeaderInfoDialog dialog(nullptr, &header);
    // `end` comes from a structured binding, which C++17 does not let a lambda capture by name;
    // the initialiser makes a variable that it can hold.
    const int result = ShowModalWith(&dialog, [&, end = end] {
      // Opened on the header's texts, the focus in the Job ID entry.
      EXPECT_EQ(Entry(&dialog, ID_HEADER_CLIENT)->GetValue(), "Client A");
      EXPECT_EQ(Entry(&dialog, ID_HEADER_NOTE)->GetValue(), "ABC");
      // The focus arrives through the event loop, so it is waited for instead of read once.
      EXPECT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == Entry(&dialog, ID_HEADER_JOB_ID); }));
      Entry(&dialog, ID_HEADER_COMPANY)->ChangeValue("edited");
      // wxID_APPLY is the Clear button. It empties the entries after the edit, so the dialog
      // differs from the header in every text when it is left.
      ClickButton(&dialog, wxID_APPLY);
      EXPECT_TRUE(dialog.IsModal()) << "Clear keeps the dialog open";
      end(&dialog);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(Texts(header), before);
  }
}

// OK copies the entries into the header. The note is the special case, since its text and its
// lines must change together: "ABC def" replaces the line "ABC" and is not added after it.
TEST_F(HeaderInfoTest, OkWritesTheEntriesAndTheNoteReplacesTheOldOne) {
  struct Case {
    const char* name;
    std::function<void(HeaderInfoDialog*)> edit;
    std::vector<std::string> after;
  };
  // Exactly the limit, the longest note that OK takes; the refusal test below types one character
  // more.
  const std::string longNote(HeaderInfoDialog::kMaxNoteLength, 'n');
  // After Clear the expected list has five empty texts and no "line:" item: an empty note leaves
  // no note line behind.
  const Case cases[] = {
      {"unchanged", [](HeaderInfoDialog*) {}, {"Client A", "IVAK", "J-7", "Obs", "ABC", "line:ABC"}},
      {"note edited",
       [this](HeaderInfoDialog* d) { Entry(d, ID_HEADER_NOTE)->ChangeValue("ABC def"); },
       {"Client A", "IVAK", "J-7", "Obs", "ABC def", "line:ABC def"}},
      {"Clear, then OK", [](HeaderInfoDialog* d) { ClickButton(d, wxID_APPLY); }, {"", "", "", "", ""}},
      {"a note as long as a note may be",
       [&](HeaderInfoDialog* d) { Entry(d, ID_HEADER_NOTE)->ChangeValue(longNote); },
       {"Client A", "IVAK", "J-7", "Obs", longNote, "line:" + longNote}},
      {"the characters of the files' set",
       [this](HeaderInfoDialog* d) { Entry(d, ID_HEADER_CLIENT)->ChangeValue(wxString(L"Wei\u00DF \u20AC")); },
       {"Weiß €", "IVAK", "J-7", "Obs", "ABC", "line:ABC"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The header is filled anew for each case because the OK of the case before has written into
    // it.
    header.NoteLines.clear();
    header.Note.clear();
    header.AddNote("ABC");
    header.Client = "Client A";
    header.Company = "IVAK";
    header.JobID = "J-7";
    header.Observer = "Obs";
    // OK twice: an unchanged note stays as it is, never doubled.
    for (int round = 0; round < 2; ++round) {
      // The second round opens on what the first one wrote and presses OK without an edit; the
      // result must be the same list.
      HeaderInfoDialog dialog(nullptr, &header);
      const int result = ShowModalWith(&dialog, [&] {
        if (round == 0) tc.edit(&dialog);
        ClickButton(&dialog, wxID_OK);
      });
      EXPECT_EQ(result, wxID_OK);
      // Compared by size first: a failing long text is not printed whole.
      const std::vector<std::string> texts = Texts(header);
      // Fatal on purpose: the loop below indexes both lists by the same number, so they must have
      // equal sizes.
      ASSERT_EQ(texts.size(), tc.after.size()) << "round " << round;
      for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].size(), tc.after[i].size()) << "round " << round << ", text " << i;
        // From 100 characters on, the length is all that is compared. That applies to the note of
        // maximum length and its line.
        if (texts[i].size() < 100) {
          EXPECT_EQ(texts[i], tc.after[i]) << "round " << round;
        }
      }
    }
  }
}

// A text the record and settings files cannot hold is refused at OK, by field and characters,
// and so is a note typed longer than a note may be: the dialog stays open and the header keeps
// what it had; nothing is changed without a word.
TEST_F(HeaderInfoTest, TextsTheFilesCannotHoldAreRefusedByName) {
  // The message lists the refused characters once each, in the order they appear: the third text
  // holds its first character twice but names it once. In the first text the two middle letters
  // can be stored and are not named.
  struct Case {
    int id;
    std::wstring typed;
    const wchar_t* said;
  } cases[] = {
      {ID_HEADER_JOB_ID, L"\u0141\u00F3d\u017A",
       L"Job ID: \"\u0141\", \"\u017A\" cannot be stored in the record and settings files.\n"
       L"Type the text with other characters."},
      {ID_HEADER_NOTE, L"done \u2713",
       L"Note: \"\u2713\" cannot be stored in the record and settings files.\n"
       L"Type the text with other characters."},
      {ID_HEADER_OBSERVER, L"\u4E2D\u6587 \u4E2D",
       L"Observer: \"\u4E2D\", \"\u6587\" cannot be stored in the record and settings files.\n"
       L"Type the text with other characters."},
      {ID_HEADER_NOTE, std::wstring(HeaderInfoDialog::kMaxNoteLength + 1, L'n'),
       L"Note: 4001 characters; a note holds at most 4000."},
  };
  header.Client = "Client A";
  header.JobID = "J-7";
  header.Note = "ABC";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    const std::vector<std::string> before = Texts(header);
    HeaderInfoDialog dialog(nullptr, &header);
    // Set up before the dialog runs, so that the refusal is collected as text for the checks after
    // the loop.
    quarlo_test::RefusalCatcher refusals;
    const int result = ShowModalWith(&dialog, [&] {
      Entry(&dialog, c.id)->ChangeValue(wxString(c.typed));
      ClickButton(&dialog, wxID_OK);
      EXPECT_TRUE(dialog.IsModal()) << "OK refused";
      // The focus goes to the entry at fault, where the user has to correct the text.
      EXPECT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == Entry(&dialog, c.id); }));
      // The refused OK has left the dialog running; without this Cancel the modal loop would go
      // on.
      ClickButton(&dialog, wxID_CANCEL);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    // One OK gives one message, even when several characters are refused.
    ASSERT_EQ(refusals.messages.size(), 1u);
    EXPECT_EQ(refusals.messages[0], wxString(c.said));
    EXPECT_EQ(Texts(header), before);
  }
}

// Texts already in a header may exceed what can be typed: the note's 5000 characters are above the
// limit of 4000. An OK without edits must neither cut nor refuse them.
TEST_F(HeaderInfoTest, ATextLongerThanAnEntryTakesIsShownWholeAndKeptByAnUneditedOk) {
  header.Observer = wxString(300, 'x');
  header.Note = wxString(5000, 'n');
  HeaderInfoDialog dialog(nullptr, &header);
  ShowModalWith(&dialog, [&] {
    EXPECT_EQ(Entry(&dialog, ID_HEADER_OBSERVER)->GetValue().size(), 300u);
    ClickButton(&dialog, wxID_OK);
  });
  EXPECT_EQ(header.Observer, wxString(300, 'x'));
  EXPECT_EQ(header.Note, wxString(5000, 'n'));
}

// The Line ID entry is found by its place among the dialog's children and then checked for its
// state and its looks.
TEST_F(HeaderInfoTest, TheLineIdEntryTakesNoText) {
  HeaderInfoDialog dialog(nullptr, &header);
  ShowModalWith(&dialog, [&] {
    // The entry after Job ID in the keyboard order is the Line ID's.
    wxTextCtrl* line = nullptr;
    bool afterJob = false;
    for (wxWindow* child : dialog.GetChildren()) {
      auto* text = dynamic_cast<wxTextCtrl*>(child);
      // Labels and other children are passed over without touching the flag, so a label between
      // the two entries does not end the search.
      if (!text) continue;
      // Tested before the flag is updated: the Job ID entry sets it, and the next text entry is
      // the one taken. With the two steps swapped the search would stop at Job ID itself.
      if (afterJob) {
        line = text;
        break;
      }
      afterJob = text->GetId() == ID_HEADER_JOB_ID;
    }
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->IsEditable());
    // It looks read-only: no focus, no caret, and not the white face of the Job ID entry.
    EXPECT_FALSE(line->IsEnabled());
    wxTextCtrl* job = Entry(&dialog, ID_HEADER_JOB_ID);
    const wxImage jobShot = quarlo_test::CaptureWindow(job);
    const wxImage lineShot = quarlo_test::CaptureWindow(line);
    // Ten pixels from the right edge at half height, clear of the short "J-7" on the left. The
    // same point is read in both pictures, so the entries need about the same size.
    const wxPoint inside(jobShot.GetWidth() - 10, jobShot.GetHeight() / 2);
    EXPECT_EQ(quarlo_test::PixelAt(jobShot, inside.x, inside.y), *wxWHITE);
    EXPECT_NE(quarlo_test::PixelAt(lineShot, inside.x, inside.y), *wxWHITE);
    ClickButton(&dialog, wxID_CANCEL);
  });
}

// Follows the keyboard through its life: opened, closed and reopened with Ctrl+9, used for typing,
// destroyed from outside and opened once more.
TEST_F(HeaderInfoTest, CtrlNineTogglesTheKeyboardWhoseKeysLandInTheEntryLastFocused) {
  HeaderInfoDialog dialog(nullptr, &header);
  ShowModalWith(&dialog, [&] {
    quarlo_test::SaveScreenshot(&dialog, "header_info", true);
    wxTextCtrl* client = Entry(&dialog, ID_HEADER_CLIENT);
    client->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == client; }));
    // Typed in an entry: the dialog's key hook takes Ctrl+9 before the entry does.
    wxUIActionSimulator keyboard;
    std::vector<bool> open;
    // Three presses open, close and open again. That makes two openings, and the keyboard is still
    // there for the steps that follow.
    for (int press = 0; press < 3; ++press) {
      ASSERT_TRUE(keyboard.Char('9', wxMOD_CONTROL));
      PumpEvents(100);
      open.push_back(dialog.Keyboard() != nullptr);
    }
    EXPECT_EQ(open, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(keyboardsOpened, 2) << "every opening makes a new keyboard";
    EXPECT_EQ(client->GetValue(), "Client A") << "no 9 typed into the entry";

    // The keyboard's keys go into the entry that had the focus last, also once the keyboard
    // window has taken it.
    client->SetInsertionPointEnd();
    auto* shown = dynamic_cast<VirtualKeyboard*>(dialog.Keyboard());
    ASSERT_NE(shown, nullptr);
    // Takes the focus away from the entry. The keys must still reach the Client entry, so the
    // dialog has to remember it and cannot ask for the current focus.
    shown->SetFocus();
    for (char key : std::string("Q9+")) Press(shown, key);
    // The keyboard over the lower half of the dialog.
    const wxRect area = dialog.GetScreenRect();
    // Centred across the dialog with the bottom edges in line, so that the upper entries stay
    // visible in the screenshot.
    shown->Move(area.x + (area.width - shown->GetSize().x) / 2, area.y + area.height - shown->GetSize().y);
    PumpEvents(100);
    quarlo_test::SaveScreenshot(&dialog, "header_info_keyboard", true);
    EXPECT_TRUE(RunUntil([&] { return client->GetValue() == "Client AQ9+"; })) << client->GetValue();
    // Job ID has the focus when the dialog opens; its text shows that the keys did not go there.
    EXPECT_EQ(Entry(&dialog, ID_HEADER_JOB_ID)->GetValue(), "J-7");

    // The keyboard closed with its own close box: Ctrl+9 opens a new one.
    shown->Destroy();
    PumpEvents(50);
    EXPECT_EQ(dialog.Keyboard(), nullptr);
    // This Ctrl+9 is handed straight to the dialog's handlers, so it does not depend on which
    // window has the focus after the keyboard is gone.
    wxKeyEvent ctrl9(wxEVT_CHAR);
    ctrl9.m_keyCode = '9';
    ctrl9.SetControlDown(true);
    dialog.HandleWindowEvent(ctrl9);
    EXPECT_NE(dialog.Keyboard(), nullptr);
    ClickButton(&dialog, wxID_CANCEL);
  });
  // The typed "Q9+" was in the entry, but Cancel has left the header alone.
  EXPECT_EQ(header.Client, "Client A");
}

// ---- FIR filter -------------------------------------------------------------------------------

namespace {

class FirDialogTest : public SettingsTest {
 protected:
  // The filter's seven fields.
  static std::vector<int> Fields(const FirFilter& f) {
    // The same order as the constructor's arguments, so a filter built from seven numbers compares
    // directly with a list of those numbers.
    return {f.FilterType, f.WindowFunc, f.LP_Freq, f.HP_Freq, f.BP_LowFreq, f.BP_HighFreq, f.Length};
  }
  static int Spin(wxWindow* dialog, int id) { return Get<wxSpinCtrl>(dialog, id)->GetValue(); }
  static void Choose(wxWindow* dialog, int id, int index) {
    auto* box = Get<wxRadioBox>(dialog, id);
    // SetSelection sends no event of its own, so the rows change only once the event loop has been
    // idle. A check without the wait would see the old rows.
    box->SetSelection(index);
    PumpEvents(50);  // the rows follow in the idle time's update
  }

  // The window function 2 differs from the default 0, so a 0 in a later comparison shows that the
  // dialog has replaced the caller's filter.
  FirFilter filter{0, 2, 100, 100, 10, 100, 31};
};

}  // namespace

// The dialog loads the filter from the settings into the caller's object as it is built. With
// nothing stored, that gives the defaults.
TEST_F(FirDialogTest, WithoutAStoredFilterTheDefaultsShowWhateverTheCallerHad) {
  // Each of the seven values differs from its default, so a field left out of the loading would
  // show.
  FirFilter mine(2, 3, 700, 800, 30, 400, 51);
  FilterDialog dialog(nullptr, &mine, 0);
  // Checked before the dialog is shown: the replacement belongs to the constructor, not to OK, and
  // Cancel does not bring the old values back.
  EXPECT_EQ(Fields(mine), (std::vector<int>{0, 0, 100, 100, 10, 100, 31}));
  const int result = ShowModalWith(&dialog, [&] {
    EXPECT_EQ(Get<wxRadioBox>(&dialog, ID_FIR_TYPE)->GetSelection(), 0);
    EXPECT_EQ(Get<wxRadioBox>(&dialog, ID_FIR_WINDOW)->GetSelection(), 0);
    const std::vector<int> shown = {Spin(&dialog, ID_FIR_LOWPASS), Spin(&dialog, ID_FIR_HIGHPASS),
                                    Spin(&dialog, ID_FIR_BAND_LOW), Spin(&dialog, ID_FIR_BAND_HIGH),
                                    Spin(&dialog, ID_FIR_LENGTH)};
    EXPECT_EQ(shown, (std::vector<int>{100, 100, 10, 100, 31}));
    ClickButton(&dialog, wxID_CANCEL);
  });
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_FALSE(FirSaved()) << "Cancel saves nothing";
}

// OK raises an even length by one and leaves an odd one alone. 1022 becomes 1023, which is still
// inside the field's range.
TEST_F(FirDialogTest, AnEvenLengthIsMadeOdd) {
  for (const auto& [typed, stored] : {std::pair{100, 101}, std::pair{2, 3}, std::pair{1, 1}, std::pair{1023, 1023},
                                      std::pair{1022, 1023}}) {
    FilterDialog dialog(nullptr, &filter, 0);
    // The copy under the same name is needed because C++17 does not let a lambda capture a
    // structured binding directly.
    const int result = ShowModalWith(&dialog, [&, typed = typed] {
      SetSpin(&dialog, ID_FIR_LENGTH, typed);
      ClickButton(&dialog, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(filter.Length, stored) << typed;
    // Starts with length 1 and zeros, so the other lengths expected here can come only from the
    // settings. The filter in use and the stored one must agree.
    FirFilter saved(0, 0, 0, 0, 0, 0, 1);
    saved.Load(config);
    EXPECT_EQ(saved.Length, stored) << typed;
  }
}

// Opened on a record of any rate, the stored (here: default) 100 Hz low pass comes with a length
// the rate accepts, and OK without a change gives a filter that passes below its cut-off and
// stops above it (its response by a plain DFT of the taps).
TEST_F(FirDialogTest, OpensWithALengthTheRecordsRateAccepts) {
  // Sample intervals in seconds: 20 us is a rate of 50 kHz, 1 ms a rate of 1 kHz.
  for (const double interval : {20e-6, 50e-6, 100e-6, 250e-6, 500e-6, 1e-3}) {
    SCOPED_TRACE(interval);
    // Drops the filter saved by the round before. Otherwise its length, chosen for another rate,
    // would be loaded in place of the default.
    config->DeleteGroup("/FIRFilter");
    const double rate = 1.0 / interval;
    FirFilter opened{0, 2, 100, 100, 10, 100, 31};
    FilterDialog dialog(nullptr, &opened, 0, rate);
    const int result = ShowModalWith(&dialog, [&] { ClickButton(&dialog, wxID_OK); });
    ASSERT_EQ(result, wxID_OK) << dialog.GetRefusal();
    EXPECT_EQ(opened.LP_Freq, 100);
    EXPECT_EQ(opened.Length % 2, 1);
    std::vector<double> taps, state;
    int index = 0;
    // Checks the filter as it would be used, since an accepted length alone says nothing about the
    // taps that come out of it.
    ASSERT_EQ(opened.Design(taps, state, index, rate), STATUS_OK);
    // The magnitude of the taps' response at f Hz: the sum of each tap times a cosine and a sine
    // at the phase 2*pi*f*k/rate. At 0 Hz it is the plain sum of the taps, which must be close to
    // 1.
    const auto gain = [&](double f) {
      double re = 0, im = 0;
      for (size_t k = 0; k < taps.size(); ++k) {
        re += taps[k] * std::cos(2 * M_PI * f * static_cast<double>(k) / rate);
        im -= taps[k] * std::sin(2 * M_PI * f * static_cast<double>(k) / rate);
      }
      return std::hypot(re, im);
    };
    EXPECT_NEAR(gain(0), 1.0, 0.01);
    EXPECT_NEAR(gain(25), 1.0, 0.03);
    EXPECT_LT(gain(200), 0.02);
    // Frequencies above half the rate would fold back, hence the cap. The slowest rate listed is 1
    // kHz with a half of 500 Hz, so 400 Hz is used in all rounds.
    EXPECT_LT(gain(std::min(400.0, rate / 2)), 0.02);
  }
}

// The swap turns 200 and 50 into 50 and 200 but does not accept them at once: the user sees the
// new order and confirms it with a second OK.
TEST_F(FirDialogTest, BandEdgesTheWrongWayRoundAreSwappedAndTheFirstOkRefused) {
  // Low pass does not use the band edges and hides their rows, yet they are stored with the
  // filter, so the same rule is checked there.
  for (const int type : {FirFilter::BAND_PASS, FirFilter::LOW_PASS}) {
    SCOPED_TRACE(type);
    config->DeleteGroup("/FIRFilter");
    FilterDialog dialog(nullptr, &filter, 0);
    const int result = ShowModalWith(&dialog, [&] {
      Choose(&dialog, ID_FIR_TYPE, type);
      SetSpin(&dialog, ID_FIR_BAND_LOW, 200);
      SetSpin(&dialog, ID_FIR_BAND_HIGH, 50);
      ClickButton(&dialog, wxID_OK);
      EXPECT_TRUE(dialog.IsModal()) << "the first OK is refused";
      EXPECT_EQ(Spin(&dialog, ID_FIR_BAND_LOW), 50);
      EXPECT_EQ(Spin(&dialog, ID_FIR_BAND_HIGH), 200);
      // The refused OK must not have saved the swapped values yet.
      EXPECT_FALSE(FirSaved());
      ClickButton(&dialog, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    FirFilter saved(0, 0, 0, 0, 0, 0, 1);
    saved.Load(config);
    EXPECT_EQ(Fields(saved), (std::vector<int>{type, 0, 100, 100, 50, 200, 31}));
  }
}

// Covers two mappings that are easy to break: which frequency rows belong to a filter type, and
// the window choice, whose place in the list is not the number stored for it.
TEST_F(FirDialogTest, TheTypeShowsItsRowsWithoutResizingAndBlackmanIsStoredAsTwo) {
  {
    ConfigPathScope scope(*config, "/FIRFilter");
    // Only this one entry is stored; the rest of the filter comes from the defaults, so the dialog
    // opens as a low pass.
    SettingsValues::WriteInt(*config, "WindowFunc", FirFilter::WINDOW_BLACKMAN);
  }
  FilterDialog dialog(nullptr, &filter, 0);
  const int result = ShowModalWith(&dialog, [&] {
    // Blackman is the second choice, index 1, while the file holds 2. Using the index as the
    // stored value would pick another window.
    EXPECT_EQ(Get<wxRadioBox>(&dialog, ID_FIR_WINDOW)->GetSelection(), 1) << "Blackman";
    const wxSize size = dialog.GetSize();
    struct Rows {
      int type;
      bool low, high, band;
      const char* screen;
    };
    // Low pass comes last because the dialog opens on it: that way each step is a real change, and
    // the last one checks the way back.
    const Rows rows[] = {{FirFilter::HIGH_PASS, false, true, false, nullptr},
                         {FirFilter::BAND_PASS, false, false, true, "fir_filter_band_pass"},
                         {FirFilter::BAND_REJECT, false, false, true, nullptr},
                         {FirFilter::LOW_PASS, true, false, false, "fir_filter_low_pass"}};
    for (const Rows& r : rows) {
      Choose(&dialog, ID_FIR_TYPE, r.type);
      EXPECT_EQ(dialog.FindWindow(ID_FIR_LOWPASS)->IsShown(), r.low) << r.type;
      EXPECT_EQ(dialog.FindWindow(ID_FIR_HIGHPASS)->IsShown(), r.high) << r.type;
      EXPECT_EQ(dialog.FindWindow(ID_FIR_BAND_LOW)->IsShown(), r.band) << r.type;
      EXPECT_EQ(dialog.FindWindow(ID_FIR_BAND_HIGH)->IsShown(), r.band) << r.type;
      EXPECT_TRUE(dialog.FindWindow(ID_FIR_LENGTH)->IsShown());
      // The size from before the first change: hidden rows must not make the dialog shrink or
      // jump.
      EXPECT_EQ(dialog.GetSize(), size);
      if (r.screen) quarlo_test::SaveScreenshot(&dialog, r.screen, true);
    }
    ClickButton(&dialog, wxID_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(filter.WindowFunc, FirFilter::WINDOW_BLACKMAN);
  EXPECT_NE(File().find("WindowFunc=2\n"), std::string::npos);
}

// Two refusals and one accepted filter in a single run of the dialog: first the length is too
// short, then the frequency too high, then both fit.
TEST_F(FirDialogTest, AFilterTheRecordsRateCannotCarryIsRefusedWithItsReason) {
  // A 100 us record: 10 kHz, Nyquist 5 kHz. 31 taps cannot reach 100 Hz.
  FilterDialog dialog(nullptr, &filter, 0, 10000.0);
  const int result = ShowModalWith(&dialog, [&] {
    // Typed although 31 is the default, because a dialog opened with a rate raises the length to
    // one that the rate accepts.
    SetSpin(&dialog, ID_FIR_LENGTH, 31);
    ClickButton(&dialog, wxID_OK);
    EXPECT_TRUE(dialog.IsModal()) << "refused";
    EXPECT_EQ(dialog.GetRefusal(),
              "A filter of 31 taps cannot reach its cut-off at this sample rate: the length must "
              "be at least 301.");
    // The reason is shown inside the dialog, in a child window found by its name.
    EXPECT_TRUE(dialog.FindWindow("refusal")->IsShown());
    quarlo_test::SaveScreenshot(&dialog, "fir_filter_refusal", true);
    // A cut-off at half the rate or above.
    SetSpin(&dialog, ID_FIR_LOWPASS, 5000);
    // 1001 taps are well above the 301 named before, so the length is not what is refused here.
    // The cut-off of exactly 5000 Hz is: it must lie below half the rate, not on it.
    SetSpin(&dialog, ID_FIR_LENGTH, 1001);
    ClickButton(&dialog, wxID_OK);
    EXPECT_TRUE(dialog.IsModal());
    EXPECT_EQ(dialog.GetRefusal(),
              "The filter frequencies must lie below 5000 Hz, half the record's sample rate.");
    EXPECT_FALSE(FirSaved());
    // The least length it named is taken.
    SetSpin(&dialog, ID_FIR_LOWPASS, 100);
    // The smallest length from the first message must itself be accepted; a limit off by one would
    // fail here.
    SetSpin(&dialog, ID_FIR_LENGTH, 301);
    ClickButton(&dialog, wxID_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  // An accepted OK also clears the reason left by the refusals before it.
  EXPECT_EQ(dialog.GetRefusal(), "");
  EXPECT_EQ(Fields(filter), (std::vector<int>{0, 0, 100, 100, 10, 100, 301}));
}

// The counterpart of the test with an empty settings file: there the defaults replace the caller's
// filter, here there is nothing to load from and all seven values are kept through OK.
TEST_F(FirDialogTest, WithoutAGlobalConfigurationTheCallersFilterIsUsedAndNoneIsMade) {
  wxConfigBase* own = wxConfigBase::Set(nullptr);
  {
    FirFilter mine(FirFilter::HIGH_PASS, 0, 700, 800, 30, 400, 51);
    FilterDialog dialog(nullptr, &mine, 0);
    const int result = ShowModalWith(&dialog, [&] { ClickButton(&dialog, wxID_OK); });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(Fields(mine), (std::vector<int>{FirFilter::HIGH_PASS, 0, 700, 800, 30, 400, 51}));
  }
  EXPECT_EQ(wxConfigBase::Get(false), nullptr);
  wxConfigBase::Set(own);
}

// The spin fields of the new-acquisition and FIR dialogs over the same typed texts. A spin
// control keeps the text as typed: one whole number of its range is stored, anything else
// ("1-2", "e5", "2,5", "0x10") is refused by name.
TEST_F(SettingsTest, TypedSpinNumbersAreStoredOrRefusedByNameWithTheOldValueKept) {
  using Case = quarlo_test::TypedCase<int>;
  // One spin field under test: how to open its dialog, where its accepted value ends up, and the
  // value expected there when the typed text is refused.
  struct Kind {
    const char* name;  // the field as the refusal names it
    std::function<std::unique_ptr<wxDialog>()> open;
    int id;
    // A function and not a value, because it is read after the dialog has closed. The trace count
    // comes from the dialog, the filter fields from the caller's filter.
    std::function<int(wxDialog*)> stored;
    int before;
    std::vector<Case> cases;
  };
  CableLayout layout{24};
  ViewOptions views{true};
  FirFilter filter{0, 2, 100, 100, 10, 100, 31};
  const auto& t = quarlo_test::kTypedTexts;
  // A case holds the text typed, the text the field then shows and the number stored, left empty
  // for a refusal. 999 is refused as a trace count but stored as a filter length; a length of 12
  // is stored as 13, since lengths are made odd.
  const Kind kinds[] = {
      {"Number of traces",
       [&] { return std::make_unique<NewAcquisitionDialog>(nullptr, &layout, &views); },
       ID_NEWACQ_TRACES,
       [](wxDialog* d) { return static_cast<NewAcquisitionDialog*>(d)->GetNoOfTraces(); },
       SystemConfig::GetInstance()->GetGeophoneChannels(),  // offered on a first use
       {{t[0], "", {}}, {t[1], "-", {}}, {t[2], "1-2", {}}, {t[3], "e5", {}}, {t[4], "2,5", {}},
        {t[5], "999", {}}, {t[6], "abc", {}}, {"0x10", "0x10", {}}, {" 12 ", "12", 12}}},
      {"Filter length",
       [&] { return std::make_unique<FilterDialog>(nullptr, &filter, 0); },
       ID_FIR_LENGTH,
       [&](wxDialog*) { return filter.Length; },
       31,
       {{t[0], "", {}}, {t[1], "-", {}}, {t[2], "1-2", {}}, {t[3], "e5", {}}, {t[4], "2,5", {}},
        {t[5], "999", 999}, {t[6], "abc", {}}, {"1024", "1024", {}}, {"0x10", "0x10", {}},
        {"12", "12", 13}}},
      {"Lowpass cut-off freq. [Hz]",
       [&] { return std::make_unique<FilterDialog>(nullptr, &filter, 0); },
       ID_FIR_LOWPASS,
       [&](wxDialog*) { return filter.LP_Freq; },
       100,
       {{t[2], "1-2", {}}, {t[3], "e5", {}}, {t[4], "2,5", {}}, {"0x10", "0x10", {}},
        {"-250", "-250", {}}, {"250", "250", 250}}},
  };
  for (const Kind& kind : kinds) {
    for (const Case& c : kind.cases) {
      SCOPED_TRACE(testing::Message() << kind.name << " \"" << c.typed << '"');
      // An accepted case has written into this filter, and the dialogs and the `stored` functions
      // refer to the same object, so it is reset in place.
      filter = FirFilter{0, 2, 100, 100, 10, 100, 31};
      // With nothing stored, the dialogs open on 20 traces, length 31 and 100 Hz, the values
      // `before` stands for.
      config->DeleteAll();
      auto dialog = kind.open();
      quarlo_test::RefusalCatcher catcher;
      auto* spin = Get<wxSpinCtrl>(dialog.get(), kind.id);
      const int result = ShowModalWith(dialog.get(), [&] {
        ASSERT_TRUE(quarlo_test::TypeInto(spin, c.typed));
        // Checks the text before OK: a refusal must be about what the user can see in the field,
        // such as "1-2", and not about a number the control has made of it.
        EXPECT_EQ(spin->GetTextValue(), c.shown);
        ClickButton(dialog.get(), wxID_OK);
        if (!c.stored) {
          EXPECT_TRUE(dialog->IsModal()) << "a refused OK closed the dialog";
          EXPECT_TRUE(quarlo_test::RunUntil([&] { return wxWindow::FindFocus() == spin; }));
          // A refused OK keeps the dialog open, so the case has to end it here; an accepted one
          // has closed it already.
          ClickButton(dialog.get(), wxID_CANCEL);
        }
      });
      if (c.stored) {
        EXPECT_EQ(result, wxID_OK);
        EXPECT_TRUE(catcher.messages.empty());
        EXPECT_EQ(kind.stored(dialog.get()), *c.stored);
      } else {
        EXPECT_EQ(result, wxID_CANCEL);
        ASSERT_EQ(catcher.messages.size(), 1u);
        EXPECT_TRUE(catcher.messages[0].Contains(kind.name)) << catcher.messages[0];
        // After the refusal and the Cancel the old value must still be there, not a 0 or a part of
        // the text such as the 1 of "1-2".
        EXPECT_EQ(kind.stored(dialog.get()), kind.before);
      }
    }
  }
  // The FIR dialog's refusal on the screen.
  FilterDialog dialog(nullptr, &filter, 0);
  ShowModalWith(&dialog, [&] {
    // An empty text stands for no number, so the OK below is refused.
    Get<wxSpinCtrl>(&dialog, ID_FIR_LENGTH)->SetValue("");
    EXPECT_TRUE(quarlo_test::CaptureRefusal("refusal_fir_filter",
                                            [&] { ClickButton(&dialog, wxID_OK); }));
    // The dialog is still open after the captured refusal, and Cancel ends its modal loop.
    ClickButton(&dialog, wxID_CANCEL);
  });
}
