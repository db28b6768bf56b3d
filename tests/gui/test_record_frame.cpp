// The record window under Xvfb: the splitter layout (defaults, Ctrl+arrows, hide and show, the
// group "/ViewSettings"), the focus colours of the views, the trace change passed between the
// views, Space and the context menu, and what closing the window writes.
#include <gtest/gtest.h>

#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <vector>

#include "RecordWindowFixture.h"
#include "display/MenuIds.h"
#include "display/ViewBaseRules.h"
#include "gui/app/WindowColours.h"

using namespace quarlo_test;

namespace {

class RecordFrameTest : public RecordWindowFixture {};

wxColour Background(wxWindow* view) { return ToWx(static_cast<RecordViewBase*>(view)->BackgroundRgb()); }

// Types a key with modifiers into the focused window and lets it arrive.
void Type(int key, int modifiers = wxMOD_NONE) {
  wxUIActionSimulator keyboard;
  ASSERT_TRUE(keyboard.Char(key, modifiers));
  PumpEvents(80);
}

}  // namespace

TEST_F(RecordFrameTest, WithoutSettingsTheSashesStandAtEightyFivePercentOfTheFirstRealSize) {
  RecordViewFrame* window = Open();
  const wxSize client = window->GetClientSize();
  ASSERT_GT(client.y, 100);  // the tab's real size, not the 20 x 20 it is built with
  EXPECT_EQ(window->horizontalSashPosition, int(client.y * 0.85));
  EXPECT_EQ(window->verticalSashPosition, int(client.x * 0.85));
  // The splitters stand there unless their minimum pane size (a fifth of the display) keeps
  // them from it; where that limit lies is asked of each splitter.
  struct Splitter {
    wxSplitterWindow* splitter;
    int wanted;
  };
  for (const Splitter& s : {Splitter{window->horizontalSplitter, window->horizontalSashPosition},
                            Splitter{window->verticalSplitter, window->verticalSashPosition}}) {
    const int shown = s.splitter->GetSashPosition();
    s.splitter->SetSashPosition(100000);
    const int limit = s.splitter->GetSashPosition();
    EXPECT_EQ(shown, std::min(s.wanted, limit)) << s.splitter->GetId();
  }
}

TEST_F(RecordFrameTest, CtrlArrowsMoveTheSashesTwentyPixelsAndSaveTheLayout) {
  RecordViewFrame* window = Open();
  // Away from the splitters' limits first.
  window->horizontalSplitter->SetSashPosition(window->horizontalSplitter->GetSashPosition() - 100);
  window->verticalSplitter->SetSashPosition(window->verticalSplitter->GetSashPosition() - 100);
  PumpEvents(50);
  struct Press {
    int key;
    wxSplitterWindow* splitter;
    int delta;
  };
  const Press presses[] = {{WXK_UP, window->horizontalSplitter, -20},
                           {WXK_DOWN, window->horizontalSplitter, 20},
                           {WXK_LEFT, window->verticalSplitter, -20},
                           {WXK_RIGHT, window->verticalSplitter, 20}};
  for (wxWindow* view : {static_cast<wxWindow*>(window->recordView),
                         static_cast<wxWindow*>(window->traceView)}) {
    Focus(view);
    for (const Press& p : presses) {
      const int before = p.splitter->GetSashPosition();
      const int current = window->recordView->GetCurrentTrace();
      Type(p.key, wxMOD_CONTROL);
      EXPECT_EQ(p.splitter->GetSashPosition(), before + p.delta) << view->GetName() << " " << p.key;
      EXPECT_EQ(Setting("/ViewSettings", "HorizontalSashPosition"),
                wxString::Format("%d", window->horizontalSplitter->GetSashPosition()));
      EXPECT_EQ(Setting("/ViewSettings", "VerticalSashPosition"),
                wxString::Format("%d", window->verticalSplitter->GetSashPosition()));
      // The key went no further: the record view did not change its trace.
      EXPECT_EQ(window->recordView->GetCurrentTrace(), current);
    }
  }
}

TEST_F(RecordFrameTest, HiddenLowerPaneKeepsItsPositionsThroughKeysShowAndClose) {
  RecordViewFrame* window = Open();
  window->horizontalSplitter->SetSashPosition(300);
  window->verticalSplitter->SetSashPosition(500);
  PumpEvents(50);
  window->ShowDetails(false);
  PumpEvents(50);
  EXPECT_FALSE(window->IsDetailsShown());
  EXPECT_FALSE(window->lowerPane->IsShown());
  EXPECT_EQ(window->horizontalSashPosition, 300);
  EXPECT_EQ(window->verticalSashPosition, 500);

  // Hidden: Ctrl+Left and Ctrl+Right move nothing but save; Ctrl+Up and Ctrl+Down move the
  // remembered top position.
  Focus(window->recordView);
  Type(WXK_LEFT, wxMOD_CONTROL);
  EXPECT_EQ(window->verticalSashPosition, 500);
  EXPECT_EQ(Setting("/ViewSettings", "HorizontalSashPosition"), "300");
  EXPECT_EQ(Setting("/ViewSettings", "VerticalSashPosition"), "500");
  Type(WXK_UP, wxMOD_CONTROL);
  Type(WXK_UP, wxMOD_CONTROL);
  Type(WXK_DOWN, wxMOD_CONTROL);
  EXPECT_EQ(window->horizontalSashPosition, 280);
  EXPECT_EQ(Setting("/ViewSettings", "HorizontalSashPosition"), "280");

  window->ShowDetails(true);
  PumpEvents(80);
  EXPECT_TRUE(window->lowerPane->IsShown());
  EXPECT_EQ(window->horizontalSplitter->GetSashPosition(), 280);
  EXPECT_EQ(window->verticalSplitter->GetSashPosition(), 500);

  window->ShowDetails(false);
  SaveScreenshot(window, "record_window_details_hidden");
  window->Destroy();
  PumpEvents(50);
  EXPECT_EQ(Setting("/ViewSettings", "HorizontalSashPosition"), "280");
  EXPECT_EQ(Setting("/ViewSettings", "VerticalSashPosition"), "500");
}

TEST_F(RecordFrameTest, StoredLayoutIsTheNextWindowsLayout) {
  initialSettings = "[ViewSettings]\nHorizontalSashPosition=333\nVerticalSashPosition=444\n";
  RecordWindowFixture::TearDown();
  RecordWindowFixture::SetUp();
  RecordViewFrame* window = Open();
  EXPECT_EQ(window->horizontalSplitter->GetSashPosition(), 333);
  EXPECT_EQ(window->verticalSplitter->GetSashPosition(), 444);
}

TEST_F(RecordFrameTest, FocusColoursMoveBetweenViewsOnly) {
  // A window outside the views that can take the focus.
  wxToolBar* toolbar = parent->CreateToolBar();
  auto* outside = new wxTextCtrl(toolbar, wxID_ANY, "outside");
  toolbar->AddControl(outside);
  toolbar->Realize();
  RecordViewFrame* window = Open();
  const SystemConfig& system = *SystemConfig::GetInstance();
  const wxColour active = ToWx(system.ActivePlotBackgroundColour);
  const wxColour inactive = ToWx(system.PlotBackgroundColour);

  // A new window: the focus went through the views and stays with the record view.
  ASSERT_TRUE(RunUntil([window] { return wxWindow::FindFocus() == window->recordView; }));
  PumpEvents(50);
  EXPECT_EQ(Background(window->recordView), active);
  EXPECT_EQ(Background(window->traceView), inactive);
  EXPECT_EQ(Background(window->frequencyView), inactive);

  Focus(window->recordView);
  Focus(window->traceView);
  EXPECT_EQ(Background(window->traceView), active);
  EXPECT_EQ(Background(window->recordView), inactive);
  SaveScreenshot(window, "record_window_trace_pane_focused");
  // The colours on screen: a spot of each view's background.
  const wxImage trace = CaptureWindow(window->traceView);
  EXPECT_EQ(PixelAt(trace, trace.GetWidth() - 5, trace.GetHeight() - 5), active);

  Focus(window->recordView);
  EXPECT_EQ(Background(window->recordView), active);
  EXPECT_EQ(Background(window->traceView), inactive);
  // The view that got the focus wrote its readout.
  EXPECT_EQ(window->GetStatusText(1), "Record view:  ");

  // To a window outside the views and back: no view changes its colours.
  Focus(outside);
  EXPECT_EQ(Background(window->recordView), active);
  EXPECT_EQ(Background(window->traceView), inactive);
  Focus(window->frequencyView);
  EXPECT_EQ(Background(window->frequencyView), ToWx(window->frequencyView->BackgroundRgb()));
  EXPECT_EQ(Background(window->recordView), active);
  EXPECT_EQ(Background(window->traceView), inactive);
}

TEST_F(RecordFrameTest, TraceChangeReachesBothOtherViewsBeforeTheSenderGoesOn) {
  RecordViewFrame* window = Open();
  // A key in the record view: the other two follow within the key's own processing.
  wxKeyEvent right(wxEVT_CHAR);
  right.m_keyCode = WXK_RIGHT;
  right.SetEventObject(window->recordView);
  window->recordView->GetEventHandler()->ProcessEvent(right);
  EXPECT_EQ(window->recordView->GetCurrentTrace(), 1);
  EXPECT_EQ(window->traceView->GetCurrentTrace(), 1);
  EXPECT_EQ(window->frequencyView->GetCurrentTrace(), 1);

  // Each view as the sender: the two others take its trace.
  struct Sender {
    RecordViewBase* view;
    int trace;
  };
  for (const Sender& s : {Sender{window->traceView, 5}, Sender{window->frequencyView, 9},
                          Sender{window->recordView, 2}}) {
    s.view->currentTrace = s.trace;
    wxCommandEvent item(EVT_WINDOW_ITEM, s.view->GetId());
    item.SetEventObject(s.view);
    s.view->GetEventHandler()->ProcessEvent(item);
    for (RecordViewBase* view : {static_cast<RecordViewBase*>(window->recordView),
                                 static_cast<RecordViewBase*>(window->traceView),
                                 static_cast<RecordViewBase*>(window->frequencyView)}) {
      EXPECT_EQ(view->GetCurrentTrace(), s.trace) << s.view->GetName() << " -> " << view->GetName();
    }
  }
}

namespace {

// A record window that notes where its context menu was asked for instead of opening it.
class MenuSpyFrame : public RecordViewFrame {
 public:
  using RecordViewFrame::RecordViewFrame;
  void OnContextMenu(wxContextMenuEvent& event) override { positions.push_back(event.GetPosition()); }
  std::vector<wxPoint> positions;
};

}  // namespace

TEST_F(RecordFrameTest, SpaceInAnyViewAsksForTheMenuWithoutAPosition) {
  SeismicRecord* record = ReadShot(shotPath);
  auto* window = new MenuSpyFrame(parent, "spy", record, new ViewOptions(true), "spy");
  window->PushEventHandlers();
  window->Show();
  ASSERT_TRUE(RunUntil([window] { return window->recordView->initialised; }));
  for (wxWindow* view : {static_cast<wxWindow*>(window->recordView),
                         static_cast<wxWindow*>(window->traceView),
                         static_cast<wxWindow*>(window->frequencyView)}) {
    window->positions.clear();
    Focus(view);
    Type(WXK_SPACE);
    ASSERT_TRUE(RunUntil([window] { return !window->positions.empty(); })) << view->GetName();
    EXPECT_EQ(window->positions, std::vector<wxPoint>{wxDefaultPosition}) << view->GetName();
  }
}

TEST_F(RecordFrameTest, ContextMenuOpensOnceInTheMiddleAndClosesWithEscape) {
  RecordViewFrame* window = Open();
  struct Attempt {
    bool alreadyOpen;
    bool menuShown;
  };
  for (const Attempt& a : {Attempt{false, true}, Attempt{true, false}}) {
    RecordViewFrame::popupShown = a.alreadyOpen;
    bool returned = false;
    bool shownWhileOpen = false;
    // While the menu is open its own loop runs this timer: a picture, then Escape (again until
    // the menu has closed).
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (returned) return;
      if (!shownWhileOpen) SaveScreenshot(parent, "record_window_context_menu");
      shownWhileOpen = true;
      wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    timer.Start(700);
    wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, 0);
    window->GetEventHandler()->ProcessEvent(menu);
    returned = true;
    EXPECT_EQ(shownWhileOpen, a.menuShown) << a.alreadyOpen;
    EXPECT_EQ(RecordViewFrame::popupShown, a.alreadyOpen);
    timer.Stop();
  }
  RecordViewFrame::popupShown = false;
}

TEST_F(RecordFrameTest, ClosingWritesLayoutTraceMapAndViewOptions) {
  SeismicRecord* record = ReadShot(shotPath);
  record->Traces->Item(2)->MapItem.on = false;
  record->Traces->Item(5)->MapItem.polarity = -1;
  auto* options = new ViewOptions(true);
  options->Mode = 3;
  options->TraceStyle = 2;
  RecordViewFrame* window = Open(record, options);
  window->Destroy();
  PumpEvents(50);
  EXPECT_FALSE(Setting("/ViewSettings", "HorizontalSashPosition").empty());
  EXPECT_FALSE(Setting("/ViewSettings", "VerticalSashPosition").empty());
  EXPECT_EQ(Setting("/TraceMap", "Trace-3"), "3,1,1,0");
  EXPECT_EQ(Setting("/TraceMap", "Trace-6"), "6,-1,1,1");
  EXPECT_EQ(Setting("/RecordView", "Mode"), "3");
  EXPECT_EQ(Setting("/RecordView", "TraceStyle"), "2");
}
