// The record window's commands with their dialogs answered by wxTEST_DIALOG: pick files saved
// through the pick file dialog and loaded in both formats, the overwrite question, every failure's text and code, the
// automatic picker, clearing, cross-correlation, moving average and the FIR filter, and which of
// them mark the record as modified.
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <vector>

#include "RecordWindowFixture.h"
#include "display/QuarloIds.h"
#include "gui/record/PickfileDialog.h"
#include "records/FirFilter.h"
#include "records/TimePicker.h"

using namespace quarlo_test;

namespace {

// A number entry dialog answered with a value.
class ExpectNumber : public wxExpectModalBase<wxNumberEntryDialog, ExpectNumber> {
 public:
  ExpectNumber(long value, int id, wxString* title = nullptr) : value_(value), id_(id), title_(title) {}

 protected:
  int OnInvoked(wxNumberEntryDialog* dialog) const override {
    if (title_) *title_ = dialog->GetTitle();
    // The value the dialog hands back, as its OK button would have taken it from its field.
    struct Value : wxNumberEntryDialog {
      static long wxNumberEntryDialog::*Member() { return &Value::m_value; }
    };
    dialog->*Value::Member() = value_;
    return id_;
  }

 private:
  long value_;
  int id_;
  wxString* title_;
};

// A question answered with `id`; its text is kept.
class ExpectQuestion : public wxExpectModalBase<wxMessageDialog, ExpectQuestion> {
 public:
  ExpectQuestion(int id, wxString* text) : id_(id), text_(text) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    *text_ = dialog->GetMessage();
    return id_;
  }

 private:
  int id_;
  wxString* text_;
};

// A file dialog answered with a path. The toolkit's file chooser takes a path only once its
// folder is loaded, so the answer waits for that; `vanish` (a file or folder) is removed after
// the path was chosen, as if it went away before it was opened.
class ExpectFile : public wxExpectModalBase<wxFileDialog, ExpectFile> {
 public:
  explicit ExpectFile(const std::string& path, int id = wxID_OK, const std::string& vanish = "")
      : path_(path), id_(id), vanish_(vanish) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override {
    dialog->SetPath(wxString::FromUTF8(path_));
    EXPECT_TRUE(RunUntil([&] { return dialog->GetPath() == wxString::FromUTF8(path_); }, 3000))
        << path_;
    if (!vanish_.empty()) std::filesystem::remove_all(vanish_);
    return id_;
  }

 private:
  std::string path_;
  int id_;
  std::string vanish_;
};

// The "Save first arrival times" dialog answered as an operator would: the format chosen, the
// name typed, then OK (validated, as the OK button does) or Cancel. `vanish` is removed before
// the answer, as if the folder went away while the dialog was open.
class ExpectPickfile : public wxExpectModalBase<PickfileDialog, ExpectPickfile> {
 public:
  ExpectPickfile(const wxString& name, int format, int id = wxID_OK, const std::string& vanish = "",
                 bool idle = true, bool accepted = true)
      : name_(name), format_(format), id_(id), vanish_(vanish), idle_(idle), accepted_(accepted) {}

 protected:
  int OnInvoked(PickfileDialog* dialog) const override {
    dialog->TransferDataToWindow();
    static_cast<wxChoice*>(dialog->FindWindow(ID_PICKFILE_FORMAT))->SetSelection(format_);
    static_cast<wxTextCtrl*>(dialog->FindWindow(ID_PICKFILE_NAME))->ChangeValue(name_);
    if (idle_) dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    if (!vanish_.empty()) std::filesystem::remove_all(vanish_);
    if (id_ == wxID_OK) {
      EXPECT_TRUE(dialog->Validate()) << name_;
      EXPECT_EQ(dialog->TransferDataFromWindow(), accepted_) << name_;
      EXPECT_EQ(dialog->FindWindow(wxID_OK)->IsEnabled(), accepted_ || !idle_) << name_;
    }
    return id_;
  }

 private:
  wxString name_;
  int format_;
  int id_;
  std::string vanish_;
  bool idle_;
  bool accepted_;
};

class RecordCommandTest : public RecordWindowFixture {
 protected:
  static void Command(RecordViewFrame* window, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
    PumpEvents(30);
  }
  static std::vector<int32_t> Picks(const RecordViewFrame* window) {
    std::vector<int32_t> picks;
    for (unsigned i = 0; i < window->traces->GetCount(); ++i) picks.push_back(window->traces->Item(i)->Pick);
    return picks;
  }
  static void SetPicks(RecordViewFrame* window, int32_t pick) {
    for (unsigned i = 0; i < window->traces->GetCount(); ++i) window->traces->Item(i)->Pick = pick;
  }
  static std::vector<std::vector<double>> Samples(const RecordViewFrame* window) {
    std::vector<std::vector<double>> samples;
    for (unsigned i = 0; i < window->traces->GetCount(); ++i) {
      const SampleVector& s = window->traces->Item(i)->Samples;
      samples.emplace_back(s.begin(), s.end());
    }
    return samples;
  }
  void SavePicks(RecordViewFrame* window, const wxString& name, int format) {
    wxTEST_DIALOG(Command(window, ID_SAVE_PICKS), ExpectPickfile(name, format));
  }
  void LoadPicks(RecordViewFrame* window, const std::string& chosen) {
    wxTEST_DIALOG(Command(window, ID_LOAD_PICKS), ExpectFile(chosen));
  }
};

}  // namespace

TEST_F(RecordCommandTest, PickFilesRoundTripInBothFormats) {
  RecordViewFrame* window = Open();
  const std::vector<int32_t> picks = Picks(window);
  std::filesystem::create_directories(dir + "/a.fir");
  struct Case {
    const char* name;    // typed in the save dialog, in the record's folder
    int format;          // chosen there
    std::string saved;   // the file written
    std::string loaded;  // the same bytes under the name that is loaded
    const char* firstLine;
  };
  const Case cases[] = {
      {"picks", 0, dir + "/picks.fir", dir + "/picks.fir", "Instrument ID:"},
      {"picks", 1, dir + "/picks.pck", dir + "/picks.pck", nullptr},
      {"SHOT", 1, dir + "/SHOT.pck", dir + "/SHOT.PCK", nullptr},
      {"UPPER", 0, dir + "/UPPER.fir", dir + "/UPPER.FIR", "Instrument ID:"},
      {"inner", 1, dir + "/inner.pck", dir + "/a.fir/inner.pck", nullptr},  // not by its folder
  };
  for (const Case& c : cases) {
    SavePicks(window, c.name, c.format);
    ASSERT_TRUE(std::filesystem::exists(c.saved)) << c.saved;
    const std::string bytes = ReadBytes(c.saved);
    EXPECT_EQ(bytes.rfind("Instrument ID:", 0) == 0, c.firstLine != nullptr) << c.saved;
    if (c.loaded != c.saved) std::filesystem::rename(c.saved, c.loaded);
    SetPicks(window, -1);
    LoadPicks(window, c.loaded);
    EXPECT_EQ(Picks(window), picks) << c.loaded;
    std::filesystem::remove(c.loaded);
  }
  // An empty name is refused by the dialog; an OK that comes back even so writes no hidden
  // ".fir" beside the record.
  wxTEST_DIALOG(Command(window, ID_SAVE_PICKS), ExpectPickfile("", 0, wxID_OK, "", true, false));
  EXPECT_FALSE(std::filesystem::exists(dir + "/.fir"));
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(window->record->Modified);
}

TEST_F(RecordCommandTest, OverwriteIsAskedAndNoKeepsTheOldFile) {
  RecordViewFrame* window = Open();
  const std::string path = dir + "/picks.pck";
  WriteBytes(path, "old picks\r\n");
  wxString question;
  wxTEST_DIALOG(Command(window, ID_SAVE_PICKS), ExpectPickfile("picks", 1),
                ExpectQuestion(wxID_NO, &question));
  EXPECT_EQ(question, "File " + path + " already exists. Overwrite?\n");
  EXPECT_EQ(ReadBytes(path), "old picks\r\n");
  wxTEST_DIALOG(Command(window, ID_SAVE_PICKS), ExpectPickfile("picks", 1),
                ExpectQuestion(wxID_YES, &question));
  EXPECT_NE(ReadBytes(path), "old picks\r\n");
  // Cancel in the pick file dialog writes nothing.
  std::filesystem::remove(path);
  wxTEST_DIALOG(Command(window, ID_SAVE_PICKS), ExpectPickfile("picks", 1, wxID_CANCEL));
  EXPECT_FALSE(std::filesystem::exists(path));
  // OK before the dialog was ever idle still saves with the chosen format's extension, never
  // under the record's own name and extension.
  const std::string record = ReadBytes(shotPath);
  wxTEST_DIALOG(Command(window, ID_SAVE_PICKS), ExpectPickfile("DAT_0007", 1, wxID_OK, "", false));
  EXPECT_TRUE(std::filesystem::exists(dir + "/DAT_0007.pck"));
  EXPECT_EQ(ReadBytes(shotPath), record);
  EXPECT_TRUE(errors.empty());
}

TEST_F(RecordCommandTest, EveryFailureShowsItsTextAndCode) {
  RecordViewFrame* window = Open();
  const std::vector<int32_t> picks = Picks(window);
  WriteBytes(dir + "/notes.txt", "some notes\n");
  WriteBytes(dir + "/gone.fir", "");
  // A pick file whose third row does not parse: no pick of the first two rows is taken.
  WriteBytes(dir + "/bad.pck", "  0.005100   0   0.00   0.00   0.00   0.00\r\n"
                               "  0.006100   0   0.00   0.00   1.00   0.00\r\n"
                               "  x   0   0.00   0.00   2.00   0.00\r\n");
  WriteBytes(dir + "/text.fir", "a text file\r\nwith no pick in it\r\n");
  WriteBytes(dir + "/early.pck", "  0.005100   0   0.00   0.00   0.00   0.00\r\n"
                                 " -0.011000   0   0.00   0.00   1.00   0.00\r\n");
  struct Case {
    int command;
    std::string chosen;
    std::string vanish;
    StatusCode code;
    wxString text;
  };
  const Case cases[] = {
      {ID_LOAD_PICKS, dir + "/gone.fir", dir + "/gone.fir", ERR_FILE_OPEN, "Could not open file " + dir + "/gone.fir"},
      {ID_LOAD_PICKS, dir + "/notes.txt", "", ERR_PICK_FORMAT,
       "Invalid file format.\n(" + dir + "/notes.txt)"},
      {ID_LOAD_PICKS, dir + "/bad.pck", "", ERR_PICK_FORMAT,
       "File error loading first arrivals from file.\n" + dir +
           "/bad.pck\nLine 3 is not a valid pick; no pick was changed.\n"
           "The line is not a pick line: a time, a number and four coordinates."},
      {ID_LOAD_PICKS, dir + "/text.fir", "", ERR_PICK_FORMAT,
       "File error loading first arrivals from file.\n" + dir +
           "/text.fir\nNo pick was changed.\nThe file holds no pick rows."},
      {ID_LOAD_PICKS, dir + "/early.pck", "", ERR_PICK_FORMAT,
       "File error loading first arrivals from file.\n" + dir +
           "/early.pck\nLine 2 is not a valid pick; no pick was changed.\n"
           "The time -0.011 s is no sample of trace 2."},
  };
  for (const Case& c : cases) {
    errors.clear();
    wxTEST_DIALOG(Command(window, c.command), ExpectFile(c.chosen, wxID_OK, c.vanish));
    ASSERT_EQ(errors.size(), 1u) << c.chosen;
    EXPECT_EQ(errors[0], (ShownError{c.text, StatusCaption(c.code)})) << c.chosen;
  }
  // Saving into the record's folder after it went away.
  std::filesystem::create_directories(dir + "/gone");
  window->record->SetFileName(dir + "/gone/DAT_0007.sg2");
  errors.clear();
  wxTEST_DIALOG(Command(window, ID_SAVE_PICKS), ExpectPickfile("x", 0, wxID_OK, dir + "/gone"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], (ShownError{"Could not open file " + dir + "/gone/x.fir",
                                   StatusCaption(ERR_FILE_OPEN)}));
  // The bad file changed no pick.
  EXPECT_EQ(Picks(window), picks);
}

TEST_F(RecordCommandTest, RowsForTracesTheRecordDoesNotHaveAreNamed) {
  RecordViewFrame* window = Open();
  SetPicks(window, -1);
  std::string text;
  for (int i = 0; i < kShotTraces + 2; ++i) text += "  0.000000   0   0.00   0.00   0.00   0.00\r\n";
  const std::string path = dir + "/wide.pck";
  WriteBytes(path, text);
  wxString box;
  wxTEST_DIALOG(Command(window, ID_LOAD_PICKS), ExpectFile(path), ExpectQuestion(wxID_OK, &box));
  // Time 0 with a 10 ms pre-trigger at 0.25 ms is sample 40 on every trace the record has.
  EXPECT_EQ(Picks(window), std::vector<int32_t>(kShotTraces, 40));
  EXPECT_EQ(box, wxString::Format("The picks of %s were loaded, but 2 rows of the file (lines %d, %d) "
                                  "are for traces this record does not have (%d traces); they were "
                                  "skipped.",
                                  path, kShotTraces + 1, kShotTraces + 2, kShotTraces));
  EXPECT_TRUE(errors.empty());
}

TEST_F(RecordCommandTest, AutoPickGivesEveryTraceThePickerPickOfItsOwnSamples) {
  RecordViewFrame* window = Open();
  SetPicks(window, -1);
  const auto samples = Samples(window);
  Command(window, ID_AUTO_PICK);
  TimePicker picker;
  for (int i = 0; i < kShotTraces; ++i) {
    const Trace* trace = window->traces->Item(static_cast<unsigned>(i));
    EXPECT_EQ(trace->Pick,
              picker.Pick(samples[static_cast<size_t>(i)], trace->SampleInterval, trace->Filter.NotchFrequency))
        << i;
  }
  // The arrivals move out across the spread, and so do the picks of the plain traces.
  EXPECT_LT(window->traces->Item(0)->Pick, window->traces->Item(5)->Pick);
  EXPECT_EQ(Samples(window), samples);
  EXPECT_FALSE(window->record->Modified);
}

TEST_F(RecordCommandTest, ClearPicksAsksAndAlwaysRepaints) {
  RecordViewFrame* window = Open();
  const std::vector<int32_t> picks = Picks(window);
  bool painted[3] = {false, false, false};
  RecordViewBase* views[3] = {window->recordView, window->traceView, window->frequencyView};
  for (int v = 0; v < 3; ++v) {
    views[v]->Bind(wxEVT_PAINT, [&painted, v](wxPaintEvent& e) {
      painted[v] = true;
      e.Skip();
    });
  }
  struct Answer {
    int id;
    bool cleared;
  };
  for (const Answer& a : {Answer{wxID_NO, false}, Answer{wxID_YES, true}}) {
    PumpEvents(50);
    std::fill(std::begin(painted), std::end(painted), false);
    wxString question;
    wxTEST_DIALOG(Command(window, ID_CLEAR_PICKS), ExpectQuestion(a.id, &question));
    EXPECT_EQ(question, "Continue?");
    EXPECT_EQ(Picks(window), a.cleared ? std::vector<int32_t>(kShotTraces, -1) : picks);
    EXPECT_TRUE(RunUntil([&] { return painted[0] && painted[1] && painted[2]; })) << a.id;
  }
  CloseAll();
}

TEST_F(RecordCommandTest, ProcessingChangesTheSamplesAndMarksTheRecordModified) {
  struct Case {
    const char* name;
    int command;  // 0: the FIR filter, called as the main window calls it
    int answer;
    long value;
    bool changed;
    bool modified;
  };
  const Case cases[] = {
      {"cross-correlate", ID_CROSS_CORRELATE, wxID_OK, 3, true, true},
      {"cross-correlate cancelled", ID_CROSS_CORRELATE, wxID_CANCEL, 3, false, false},
      {"moving average", ID_MOVING_AVERAGE, wxID_OK, 7, true, true},
      {"moving average cancelled", ID_MOVING_AVERAGE, wxID_CANCEL, 7, false, false},
      {"FIR filter", 0, 0, 0, true, false},
      {"auto pick", ID_AUTO_PICK, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    RecordViewFrame* window = Open();
    const auto before = Samples(window);
    wxString title;
    if (c.command == 0) {
      // Long enough to reach 100 Hz at the record's 0.25 ms.
      FirFilter filter(0, 2, 100, 100, 10, 100, 121);
      window->ApplyFirFilter(&filter);
    } else if (c.answer != 0) {
      wxTEST_DIALOG(Command(window, c.command), ExpectNumber(c.value, c.answer, &title));
    } else {
      Command(window, c.command);
    }
    const auto after = Samples(window);
    EXPECT_EQ(after != before, c.changed) << c.name;
    EXPECT_EQ(window->record->Modified, c.modified) << c.name;
    if (c.command == ID_CROSS_CORRELATE && c.answer == wxID_OK) {
      EXPECT_EQ(title, "Reference trace selection");
      // The reference trace (entered 1-based) is left as it was, and stored 0-based.
      EXPECT_EQ(after[2], before[2]);
      EXPECT_NE(after[0], before[0]);
      EXPECT_EQ(Setting("/CrossCorrelate", "ReferenceTrace"), "2");
    }
    if (c.command == ID_MOVING_AVERAGE && c.answer == wxID_OK) {
      EXPECT_EQ(title, "Enter filter length");
      EXPECT_EQ(Setting("/MovingAverage", "Length"), "7");
    }
    CloseAll();
  }
}
