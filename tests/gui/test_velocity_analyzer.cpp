// The velocity analyzer over a record view under Xvfb: the keys of its controls move the line
// (Shift+'+' both ends a trace, Ctrl+Up the second end a row up), the readout follows the typed
// separation, Esc ends the dialog with -1; opened from the record view, the line starts on the
// time cursor's window row also on a scrolled view, its moves leave nothing behind, and the
// line's shape is in the settings file afterwards.
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "RecordWindowFixture.h"
#include "display/MenuIds.h"
#include "display/ViewBaseRules.h"
#include "gui/app/WindowColours.h"
#include "gui/record/VelocityAnalyzer.h"

using namespace quarlo_test;

namespace {

class VelocityAnalyzerTest : public RecordWindowFixture {
 protected:
  // A key typed into one of the analyzer's controls, through the handlers pushed on it.
  static void Key(wxWindow* control, int code, bool shift = false, bool ctrl = false) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = code;
    event.m_uniChar = code < 128 ? code : 0;
    event.SetShiftDown(shift);
    event.SetControlDown(ctrl);
    event.SetEventObject(control);
    event.SetId(control->GetId());
    control->GetEventHandler()->ProcessEvent(event);
    PumpEvents(40);  // the move is queued to the dialog
  }

  static VelocityAnalyzer* Analyzer() {
    return dynamic_cast<VelocityAnalyzer*>(wxWindow::FindWindowByName("VelocityAnalyzer"));
  }

  // Runs `script` inside the modal loop of the analyzer that `open` shows; a script that does
  // not end the dialog has it ended with 1 after a while.
  static void WhileOpen(const std::function<void()>& open, std::function<void()> script) {
    wxTheApp->CallAfter([script] {
      ASSERT_TRUE(RunUntil([] { return Analyzer() && Analyzer()->IsModal(); }));
      PumpEvents(100);
      script();
      if (VelocityAnalyzer* left = Analyzer(); left && left->IsModal()) left->EndModal(1);
    });
    open();
  }

  // What the screen shows of a window's client area now, without repainting it first.
  static wxImage AsShown(wxWindow* window) {
    PumpEvents(100);
    const wxSize size = window->GetClientSize();
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    wxBitmap bitmap(size);
    {
      wxScreenDC screen;
      wxMemoryDC memory(bitmap);
      memory.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
    }
    return bitmap.ConvertToImage();
  }

  // Whether the marker colour shows at a point or next to it (the line's edges are smoothed).
  static bool MarkerNear(const wxImage& image, int x, int y, const wxColour& marker) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const wxColour c = PixelAt(image, x + dx, y + dy);
        if (std::abs(c.Red() - marker.Red()) + std::abs(c.Green() - marker.Green()) +
                std::abs(c.Blue() - marker.Blue()) < 60) {
          return true;
        }
      }
    }
    return false;
  }

  static wxColour Marker(RecordView* view) {
    return ToWx(MarkerColourOver(SystemConfig::GetInstance()->PlotMarkerColour, view->BackgroundRgb()));
  }
};

}  // namespace

TEST_F(VelocityAnalyzerTest, KeysMoveTheLineAndEscEnds) {
  RecordViewFrame* window = Open();
  RecordView* view = window->recordView;
  const int tm = view->geometry.context.timeMargin;
  view->SetCurrentTrace(2);
  view->cursorRow = tm + 40;
  RecordViewLimits limits(view);
  VelocityLine line(&limits, view->Traces(), 2, view->cursorRow, window->record->GetUnit());
  // The stored shape's defaults: ten traces on (trace 11 of the twelve is the last) and 100 rows.
  ASSERT_EQ(line.secondTrace, 11 + 1 - 1);
  ASSERT_EQ(line.secondRow, tm + 140);

  int code = 0;
  WhileOpen(
      [&] {
        VelocityAnalyzer analyzer(view, &line, wxID_ANY, wxPoint(100, 5), wxDefaultSize);
        code = analyzer.ShowModal();
      },
      [&] {
        VelocityAnalyzer* analyzer = Analyzer();
        auto* separation = analyzer->FindWindow(ID_ANALYZER_SEPARATION);
        auto* units = analyzer->FindWindow(ID_ANALYZER_UNIT);
        auto* readout = dynamic_cast<wxStaticText*>(analyzer->FindWindow(ID_ANALYZER_VELOCITY));
        ASSERT_TRUE(separation && units && readout);
        EXPECT_EQ(analyzer->GetTitle(), "Velocity Analyzer");

        Key(separation, '+', true);  // both ends one trace on; the second stays at the last
        EXPECT_EQ(line.firstTrace, 3);
        EXPECT_EQ(line.secondTrace, 11);
        Key(units, WXK_UP, false, true);  // the second end one row up
        EXPECT_EQ(line.secondRow, tm + 139);
        Key(separation, '-');  // both ends one row up
        EXPECT_EQ(line.firstRow, tm + 39);
        EXPECT_EQ(line.secondRow, tm + 138);

        // 8 traces of 5 m over 99 rows of 250 us: 1616 per second, in the choice's unit.
        static_cast<wxTextCtrl*>(separation)->ChangeValue("5");
        analyzer->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_TRUE(readout->GetLabel().StartsWith("1616 ")) << readout->GetLabel();
        // The next move writes the separation back with two decimals.
        Key(separation, WXK_RIGHT, false, true);
        EXPECT_EQ(static_cast<wxTextCtrl*>(separation)->GetValue(), "5.00");
        EXPECT_EQ(line.secondTrace, 11);
        Key(separation, WXK_LEFT, false, true);
        EXPECT_EQ(line.secondTrace, 10);
        EXPECT_EQ(analyzer->Step(), 1) << "five moves do not accelerate";

        SaveScreenshot(parent, "velocity_analyzer");
        Key(separation, WXK_ESCAPE);
      });
  EXPECT_EQ(code, -1);
  EXPECT_EQ(view->velocityLine, nullptr);
}

TEST_F(VelocityAnalyzerTest, FromTheRecordViewOnAScrolledView) {
  RecordViewFrame* window = Open();
  RecordView* view = window->recordView;
  const int tm = view->geometry.context.timeMargin;
  Focus(view);
  view->Scroll(0, 200);
  ASSERT_TRUE(RunUntil([view] { return view->ScrollOffset() > 0; }));
  const int scrolled = view->ScrollOffset();
  view->SetCurrentTrace(1);
  view->cursorRow = tm + 60;
  view->Refresh();
  PumpEvents(100);

  int firstRow = -1, secondTrace = -1, secondRow = -1;
  WhileOpen(
      [&] {
        wxCommandEvent command(wxEVT_MENU, ID_VELOCITY_ANALYSIS);
        view->ProcessWindowEvent(command);
      },
      [&] {
        VelocityAnalyzer* analyzer = Analyzer();
        ASSERT_NE(view->velocityLine, nullptr);
        const VelocityLine& line = *view->velocityLine;
        EXPECT_EQ(line.firstRow, tm + 60) << "the cursor's window row, scrolled by " << scrolled;
        analyzer->Move(900, 700);  // off the view for the pictures below
        PumpEvents(100);
        const wxImage shown = AsShown(view);
        // On the line: a little way from its start below the cursor row, and half way.
        const int x1 = view->geometry.ZeroLineX(line.firstTrace);
        const int x2 = view->geometry.ZeroLineX(line.secondTrace);
        const int y1 = line.firstRow;
        const int y2 = line.secondRow;
        EXPECT_TRUE(MarkerNear(shown, x1 + (x2 - x1) * 8 / (y2 - y1), y1 + 8, Marker(view)));
        EXPECT_TRUE(MarkerNear(shown, (x1 + x2) / 2, (y1 + y2) / 2, Marker(view)));
        // Not where the same line would lie shifted by the scroll.
        EXPECT_FALSE(MarkerNear(shown, (x1 + x2) / 2, (y1 + y2) / 2 - scrolled, Marker(view)));

        // Moves repaint where the line was: what shows equals a whole repaint.
        wxWindow* separation = analyzer->FindWindow(ID_ANALYZER_SEPARATION);
        for (int i = 0; i < 3; ++i) Key(separation, '+', true);
        for (int i = 0; i < 5; ++i) Key(separation, WXK_DOWN, false, true);
        Key(separation, '+');
        const wxImage moved = AsShown(view);
        view->Refresh();
        view->Update();
        const wxImage repainted = AsShown(view);
        ASSERT_EQ(moved.GetSize(), repainted.GetSize());
        EXPECT_TRUE(memcmp(moved.GetData(), repainted.GetData(),
                           static_cast<size_t>(moved.GetWidth()) * moved.GetHeight() * 3) == 0)
            << "the old line left pixels behind";
        firstRow = line.firstRow;
        secondTrace = line.secondTrace - line.firstTrace;
        secondRow = line.secondRow - line.firstRow;
        Key(separation, WXK_ESCAPE);
      });
  EXPECT_EQ(firstRow, tm + 61);
  // The line is gone from the view, and its shape is kept for the next use.
  EXPECT_EQ(view->velocityLine, nullptr);
  EXPECT_EQ(Setting("/VelocityAnalyzer", "TraceDiff"), wxString::Format("%d", secondTrace));
  EXPECT_EQ(Setting("/VelocityAnalyzer", "SampleDiff"), wxString::Format("%d", secondRow));
  EXPECT_EQ(secondTrace, 7) << "from trace 4 to the last, 11";
  EXPECT_EQ(secondRow, 105);
}
