// The pick file dialog and the text file viewer under Xvfb: the extension label following the
// format choice, the characters refused in a name (typed and at OK), OK and Cancel with the
// caller's strings; text files of any line end, empty and missing files, a long line not
// wrapped and a log too large to show whole.
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RecordWindowFixture.h"
#include "display/QuarloIds.h"
#include "display/GeophoneAnalysis.h"
#include "gui/record/GeophoneTester.h"
#include "gui/record/PickfileDialog.h"
#include "gui/record/TextfileViewer.h"
#include "records/AcquisitionSetup.h"
#include "records/SystemConfig.h"
#include "support/DialogTest.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"

using namespace quarlo_test;

namespace {

// A message box answered with OK; its text is kept.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
 public:
  explicit ExpectMessage(wxString* text) : text_(text) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    *text_ = dialog->GetMessage();
    return wxID_OK;
  }

 private:
  wxString* text_;
};

class PickfileDialogTest : public RecordWindowFixture {
 protected:
  static wxChoice* Format(wxDialog& d) { return static_cast<wxChoice*>(d.FindWindow(ID_PICKFILE_FORMAT)); }
  static wxTextCtrl* Name(wxDialog& d) { return static_cast<wxTextCtrl*>(d.FindWindow(ID_PICKFILE_NAME)); }
  static wxString Label(wxDialog& d) {
    return static_cast<wxStaticText*>(d.FindWindow(ID_PICKFILE_EXTENSION))->GetLabel();
  }
  static void Idle(wxDialog& d) {
    d.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    PumpEvents(30);
  }

  wxString name = "rec";
  wxString extension = "sg2";
};

}  // namespace

TEST_F(PickfileDialogTest, TheExtensionFollowsTheFormatChoice) {
  PickfileDialog dialog(parent, dir, &name, &extension, 1);
  dialog.TransferDataToWindow();
  dialog.Show();
  Idle(dialog);
  EXPECT_EQ(Format(dialog)->GetStringSelection(), "REFLEXW format (.pck)");
  EXPECT_EQ(Label(dialog), ".pck");
  SaveDialogScreenshot(&dialog, "pickfile_dialog");
  struct Step {
    int selection;
    const char* extension;
  };
  for (const Step& s : {Step{0, "fir"}, Step{1, "pck"}}) {
    SelectChoice(&dialog, ID_PICKFILE_FORMAT, s.selection);
    Idle(dialog);
    EXPECT_EQ(extension, s.extension);
    EXPECT_EQ(Label(dialog), wxString(".") + s.extension);
  }
  EXPECT_EQ(name, "rec");  // only OK writes the name
}

TEST_F(PickfileDialogTest, RefusedCharactersCannotBeTypedNorAccepted) {
  PickfileDialog dialog(parent, dir, &name, &extension, 1);
  dialog.TransferDataToWindow();
  dialog.Show();
  Idle(dialog);
  wxTextCtrl* text = Name(dialog);
  Focus(text);
  text->SetInsertionPointEnd();
  wxUIActionSimulator keyboard;
  ASSERT_TRUE(keyboard.Text("a.b+c/d e\\f"));
  ASSERT_TRUE(RunUntil([text] { return text->GetValue().EndsWith("f"); })) << text->GetValue();
  PumpEvents(50);
  EXPECT_EQ(text->GetValue(), "recabcdef");

  // A name that came with a blank (a record file named so) is refused at OK, with the toolkit's
  // message naming it.
  text->ChangeValue("re c");
  wxString message;
  bool valid = true;
  wxTEST_DIALOG(valid = dialog.Validate(), ExpectMessage(&message));
  EXPECT_FALSE(valid);
  EXPECT_TRUE(message.Contains("re c")) << message;
  text->ChangeValue("rec2");
  EXPECT_TRUE(dialog.Validate());
}

TEST_F(PickfileDialogTest, OkHandsBackNameAndFormatCancelKeepsTheName) {
  struct Case {
    int button;
    int format;
    const char* typed;
    const char* name;     // the caller's name afterwards
    const char* extension;
    int formatAfter;
  };
  const Case cases[] = {
      {wxID_CANCEL, 0, "other", "rec", "fir", 1},  // the extension follows the choice even so
      {wxID_OK, 0, "other", "other", "fir", 0},
  };
  for (const Case& c : cases) {
    name = "rec";
    extension = "sg2";
    PickfileDialog dialog(parent, dir, &name, &extension, 1);
    const int result = ShowModalWith(&dialog, [&] {
      SelectChoice(&dialog, ID_PICKFILE_FORMAT, c.format);
      Name(dialog)->ChangeValue(c.typed);
      Idle(dialog);
      ClickButton(&dialog, c.button);
    });
    EXPECT_EQ(result, c.button);
    EXPECT_EQ(name, c.name) << c.typed;
    EXPECT_EQ(extension, c.extension) << c.typed;
    EXPECT_EQ(dialog.GetFormat(), c.formatAfter) << c.typed;
  }
  // Without a name the file would be a hidden ".pck": OK is disabled and refused.
  name = "rec";
  PickfileDialog dialog(parent, dir, &name, &extension, 1);
  const int result = ShowModalWith(&dialog, [&] {
    Name(dialog)->ChangeValue("");
    Idle(dialog);
    EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
    EXPECT_FALSE(dialog.TransferDataFromWindow());
    Name(dialog)->ChangeValue("x");
    Idle(dialog);
    EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
    ClickButton(&dialog, wxID_CANCEL);
  });
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_EQ(name, "rec");
}

namespace {

class TextfileViewerTest : public RecordWindowFixture {
 protected:
  // The viewer shown modally on `path`, its text read while it is open, closed with OK.
  // Without `whole` the lines are read one by one.
  std::vector<wxString> ShownLines(const std::string& path, wxString* whole = nullptr,
                                   const std::string& screenshot = "") {
    TextfileViewer viewer(parent, wxString::FromUTF8(path));
    std::vector<wxString> lines;
    const int result = ShowModalWith(&viewer, [&] {
      for (int i = 0; !whole && i < viewer.text->GetNumberOfLines(); ++i)
        lines.push_back(viewer.text->GetLineText(i));
      if (whole) *whole = viewer.text->GetValue();
      EXPECT_FALSE(viewer.text->IsEditable());
      if (!screenshot.empty()) SaveDialogScreenshot(&viewer, screenshot);
      ClickButton(&viewer, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK) << path;
    return lines;
  }
};

}  // namespace

TEST_F(TextfileViewerTest, LinesOfAnyLineEndAndEmptyOrMissingFiles) {
  WriteBytes(dir + "/unix.txt", "first line\n\tsecond  line\n\nfourth\n");
  WriteBytes(dir + "/dos.txt", "first line\r\n\tsecond  line\r\n\r\nfourth\r\n");
  WriteBytes(dir + "/empty.txt", "");
  const std::vector<wxString> expected = {"first line", "\tsecond  line", "", "fourth"};
  EXPECT_EQ(ShownLines(dir + "/unix.txt"), expected);
  EXPECT_EQ(ShownLines(dir + "/dos.txt"), expected);
  wxString lf, crlf;
  ShownLines(dir + "/unix.txt", &lf);
  ShownLines(dir + "/dos.txt", &crlf);
  EXPECT_EQ(lf, crlf);
  for (const char* file : {"/empty.txt", "/missing.txt"}) {
    wxString whole = "?";
    ShownLines(dir + file, &whole);
    EXPECT_EQ(whole, "") << file;
  }
}

TEST_F(TextfileViewerTest, ALongLineIsNotWrapped) {
  const std::string line(1500, 'x');
  WriteBytes(dir + "/long.txt", "short\n" + line + "y\nend\n");
  TextfileViewer viewer(parent, wxString::FromUTF8(dir + "/long.txt"));
  viewer.Show();
  ASSERT_TRUE(RunUntil([&] { return viewer.IsShownOnScreen(); }));
  PumpEvents(100);
  // The 'y' at the end of the long line stands far right of the control, on the line's own row.
  const long start = viewer.text->XYToPosition(0, 1);
  const wxPoint first = viewer.text->PositionToCoords(start);
  const wxPoint last = viewer.text->PositionToCoords(start + 1500);
  EXPECT_EQ(last.y, first.y);
  EXPECT_GT(last.x, viewer.text->GetClientSize().x);
}

TEST_F(TextfileViewerTest, AHugeLogShowsItsFirstLines) {
  std::string log;
  for (int i = 0; log.size() < 10u * 1000 * 1000; ++i) log += "12:00:00 line " + std::to_string(i) + " of the log\n";
  WriteBytes(dir + "/huge.log", log);
  wxString whole;
  ShownLines(dir + "/huge.log", &whole);
  // Its first 20000 lines, a line saying so, and one saying where the file was cut.
  std::string first;
  for (int i = 0; i < 20000; ++i) first += "12:00:00 line " + std::to_string(i) + " of the log\n";
  EXPECT_TRUE(whole.StartsWith(wxString(first))) << whole.Left(200);
  wxArrayString lines = wxSplit(whole, '\n', '\0');
  ASSERT_EQ(lines.size(), 20002u);
  EXPECT_EQ(lines[20000], "[The file was cut here: its first 20000 lines are shown.]");
  EXPECT_EQ(lines[20001], wxString::Format("[The file was cut here: %zu of its %zu bytes are shown.]",
                                           size_t(4u << 20), log.size()));
}

// Runs `action`, which shows a modal text viewer: its text is kept, its picture taken and it
// is closed.
wxString TextOfViewerShownBy(const std::function<void()>& action, const std::string& screenshot) {
  wxString text;
  bool seen = false;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* viewer = dynamic_cast<TextfileViewer*>(top);
      if (!viewer || !viewer->IsModal() || !viewer->IsShown() || seen) continue;
      seen = true;
      text = viewer->text->GetValue();
      SaveDialogScreenshot(viewer, screenshot);
      viewer->EndModal(wxID_OK);
    }
  });
  timer.Start(200);
  action();
  timer.Stop();
  EXPECT_TRUE(seen) << screenshot;
  return text;
}

TEST_F(TextfileViewerTest, AGeophoneReportShowsItsColumns) {
  SystemConfig::GetInstance()->RecordNumber = 7;
  AcquisitionSetup setup;
  GeophoneTester tester(nullptr, &setup, nullptr, nullptr, nullptr);
  for (int channel = 1; channel <= 12; ++channel) {
    TestResult r;
    r.channel = channel;
    r.peak = 900.0 + 1000.5 * channel;
    r.peakIndex = 40 + channel;
    r.frequency = 9.8 + 0.25 * channel;
    r.damping = 0.6 + 0.01 * channel;
    tester.results.push_back(r);
  }
  tester.ComputeStatistics();
  const std::string expected =
      GeophoneAnalysis::ReportText("TEST_0007-1.LOG", tester.statistics, tester.results);

  // Written, and shown as written: a row per channel, labelled with its channel.
  wxString name;
  wxString shown;
  {
    ScopedWorkingDirectory here(dir);
    shown = TextOfViewerShownBy([&] { name = tester.WriteReport(); }, "text_viewer_report");
  }
  EXPECT_EQ(name, "TEST_0007-1.LOG");
  EXPECT_EQ(ReadBytes(dir + "/TEST_0007-1.LOG"), expected);
  wxString crlf = wxString::FromUTF8(expected);
  crlf.Replace("\r\n", "\n");
  crlf.RemoveLast();  // the control shows no line after the last line end
  EXPECT_EQ(shown.utf8_string(), crlf.utf8_string());
  const wxArrayString lines = wxSplit(shown, '\n', 0);
  ASSERT_GE(lines.size(), 32u);
  EXPECT_EQ(lines[17], "Chan.         Max               Freq. [Hz]  Damping constant");
  for (int channel = 1; channel <= 12; ++channel) {
    int c = 0, index = 0;
    double peak = 0, hz = 0, damping = 0;
    ASSERT_EQ(std::sscanf(lines[18 + channel].utf8_str(), "%d %lf @%d %lf %lf", &c, &peak, &index,
                          &hz, &damping),
              5)
        << lines[18 + channel];
    EXPECT_EQ(c, channel);
    EXPECT_EQ(index, 40 + channel);
    EXPECT_NEAR(hz, 9.8 + 0.25 * channel, 0.05);
    EXPECT_NEAR(damping, 0.6 + 0.01 * channel, 1e-6);
  }

  // A report that cannot be written: never an older report under the same name, this test's
  // report from memory with a line saying it was not saved.
  const std::string gone = dir + "/gone";
  std::filesystem::create_directories(gone);
  {
    ScopedWorkingDirectory here(gone);
    std::filesystem::remove_all(gone);
    shown = TextOfViewerShownBy([&] { name = tester.WriteReport(); }, "geophone_report_not_saved");
  }
  EXPECT_EQ(name, "TEST_0007-1.LOG");
  EXPECT_TRUE(shown.StartsWith(
      "This report was not saved: TEST_0007-1.LOG could not be written.\n\nTEST_0007-1.LOG\n"))
      << shown;
  EXPECT_TRUE(shown.EndsWith(crlf.AfterFirst('\n'))) << shown;
}
