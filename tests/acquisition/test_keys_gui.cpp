// Real key presses under Xvfb: the acquisition keys typed into a window's child reach the key
// handler pushed onto that child as character events with their modifiers, and act on the state
// machine as the key table says.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include "FakeKestrane.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvtHandler.h"
#include "acquisition/AcquisitionIds.h"
#include "acquisition/support/Harness.h"
#include "acquisition/support/StandInStates.h"
#include "support/GuiTest.h"

using namespace acq_test;

TEST(AcquisitionKeys, TypedKeysReachTheHandlerPushedOnAViewAndActOnTheMachine) {
  fake_kestrane::Reset();
  AcquisitionController::DestroyInstanceForTests();
  HarnessStatus status;
  HarnessPrompt prompt(&status);
  HarnessWindow target;
  std::vector<ScriptedState*> states;
  auto machine = std::make_unique<Acquisition_FSM>(&target, &status, nullptr, nullptr, nullptr, StandIns(&states));
  target.SetMachine(machine.get());

  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Acquisition keys", wxDefaultPosition, wxSize(320, 200));
  wxWindow* view = new wxWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
  view->PushEventHandler(new AcquisitionEvtHandler(machine.get()));
  frame->Show();
  view->SetFocus();
  ASSERT_TRUE(quarlo_test::RunUntil([view] { return wxWindow::FindFocus() == view; }));

  struct Press {
    int key;
    int modifiers;
    int state;
    int code;  // what reaches the state (EVENT_DELETE_SHOT through the queue)
  };
  const Press presses[] = {
      {WXK_F2, wxMOD_NONE, IDLE, EVENT_USER_ARM},
      {WXK_F3, wxMOD_NONE, NOT_ARMED, EVENT_SAVE},
      {WXK_F2, wxMOD_SHIFT, IDLE, EVENT_GEOPHONE_TEST},
      {WXK_F3, wxMOD_SHIFT, NOT_ARMED, EVENT_SAVE_AS},
      {WXK_F2, wxMOD_CONTROL, ARMED, EVENT_FORCE_TRIG},
      {WXK_F3, wxMOD_CONTROL, ARMED, EVENT_FORCE_SAVE},
      {WXK_F3, wxMOD_CONTROL | wxMOD_SHIFT, NOT_ARMED, EVENT_SAVE_AS},
      {WXK_F12, wxMOD_CONTROL | wxMOD_SHIFT | wxMOD_ALT, IDLE, EVENT_TEST_SIGNAL},
      {WXK_ESCAPE, wxMOD_NONE, ARMED, EVENT_CANCEL},
      {WXK_ESCAPE, wxMOD_NONE, DATA_PENDING, EVENT_REJECT},
      {WXK_RETURN, wxMOD_NONE, DATA_PENDING, EVENT_ACCEPT},
      {WXK_BACK, wxMOD_NONE, NOT_ARMED, EVENT_DELETE_SHOT},
  };
  // Ctrl+Alt with a function key is the X server's console switch, so no such press is typed
  // here; the key table's test covers those rows.
  wxUIActionSimulator keyboard;
  for (const Press& p : presses) {
    wxCommandEvent go = Event(EVENT_SELECT_POSITION, p.state);
    ASSERT_TRUE(machine->DoAction(go));
    ScriptedState& state = *states[static_cast<size_t>(p.state)];
    state.received.clear();
    ASSERT_TRUE(keyboard.Char(p.key, p.modifiers));
    EXPECT_TRUE(quarlo_test::RunUntil([&] { return !state.received.empty(); }, 3000))
        << "key " << p.key << " modifiers " << p.modifiers;
    EXPECT_EQ(state.received, std::vector<int>{p.code}) << "key " << p.key << " modifiers " << p.modifiers;
  }
  // Esc in NOT_ARMED opens the clear-traces popup instead of cancelling.
  wxCommandEvent go = Event(EVENT_SELECT_POSITION, NOT_ARMED);
  ASSERT_TRUE(machine->DoAction(go));
  target.commands.clear();
  ASSERT_TRUE(keyboard.Char(WXK_ESCAPE));
  EXPECT_TRUE(quarlo_test::RunUntil([&] { return !target.commands.empty(); }, 3000));
  EXPECT_EQ(target.CommandIds(), std::vector<int>{ID_CLEAR_TRACES_POPUP});

  view->PopEventHandler(true);
  frame->Destroy();
  quarlo_test::PumpEvents(20);
  target.SetMachine(nullptr);
  machine.reset();
  AcquisitionController::DestroyInstanceForTests();
}
