// The on-screen keyboard under Xvfb: clicks reach the window that opened it as characters, in
// order and on its top handler; blanks type nothing.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <vector>

#include "display/QuarloIds.h"
#include "gui/app/VirtualKeyboard.h"
#include "support/GuiTest.h"

using quarlo_test::PumpEvents;
using quarlo_test::RunUntil;
using quarlo_test::SaveScreenshot;

namespace {

// Pushed on the window that opens the keyboard: records the characters that reach its top.
class CharRecorder : public wxEvtHandler {
 public:
  CharRecorder() { Bind(wxEVT_CHAR, &CharRecorder::OnChar, this); }
  // Codes and modifiers are appended together, so equal indexes belong to the same character. Skip
  // lets the event go on to the handlers below this one.
  void OnChar(wxKeyEvent& event) {
    codes.push_back(event.GetKeyCode());
    modifiers.push_back(event.GetModifiers());
    event.Skip();
  }
  std::vector<int> codes;
  std::vector<int> modifiers;
};

class VirtualKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog = new wxDialog(nullptr, wxID_ANY, "Header", wxPoint(20, 20), wxSize(420, 200));
    field = new wxTextCtrl(dialog, wxID_ANY, "", wxPoint(10, 10), wxSize(300, -1));
    dialog->PushEventHandler(&recorder);
    dialog->Show();
    keyboard = new VirtualKeyboard(dialog);
    PumpEvents(100);
  }
  void TearDown() override {
    // The order matters: the keyboard is a child of the dialog and goes first, then the recorder
    // is popped, since it is a fixture member that the dialog must not keep or delete. Destroy is
    // deferred for a top-level window, and the pumping lets it finish.
    delete keyboard;
    dialog->PopEventHandler();
    dialog->Destroy();
    PumpEvents(30);
  }

  // Clicks the button of key `key` (ID_KEY_...).
  void Click(int key) {
    for (wxWindow* child : keyboard->GetChildren()) {
      // Buttons have ids of their own; KeyOf translates them to key ids.
      if (keyboard->KeyOf(child->GetId()) != key) continue;
      wxCommandEvent click(wxEVT_BUTTON, child->GetId());
      click.SetEventObject(child);
      // ProcessEvent runs the button's handler before it returns, so a character sent directly
      // would already be recorded when Click ends.
      child->GetEventHandler()->ProcessEvent(click);
      return;
    }
    ADD_FAILURE() << "no button for key " << key;
  }

  CharRecorder recorder;
  wxDialog* dialog = nullptr;
  wxTextCtrl* field = nullptr;
  VirtualKeyboard* keyboard = nullptr;
};

}  // namespace

TEST_F(VirtualKeyboardTest, ClicksQueueTheirCharactersInOrderOnTheParentsTopHandler) {
  EXPECT_EQ(keyboard->GetTitle(), "Keyboard Emulator");
  EXPECT_TRUE(keyboard->IsShown());
  EXPECT_FALSE(keyboard->IsModal());
  EXPECT_EQ(keyboard->GetParent(), dialog);
  EXPECT_TRUE(keyboard->HasFlag(wxSTAY_ON_TOP));
  EXPECT_FALSE(keyboard->HasFlag(wxCAPTION));

  // The keys are not in sorted order, so the comparison below also checks the sequence.
  const int clicks[] = {ID_KEY_LESS, ID_KEY_QUESTION, ID_KEY_PLUS, ID_KEY_A, ID_KEY_Z,
                        ID_KEY_0,    ID_KEY_9,        ID_KEY_M,    ID_KEY_Q, ID_KEY_1};
  for (int id : clicks) Click(id);
  // Queued, not processed inside the click.
  EXPECT_TRUE(recorder.codes.empty());
  ASSERT_TRUE(RunUntil([&] { return recorder.codes.size() >= 10; }));
  // The wait ends at ten characters; this extra time lets a surplus one arrive and fail the
  // comparison.
  PumpEvents(30);
  EXPECT_EQ(recorder.codes, (std::vector<int>{'<', '?', '+', 'A', 'Z', '0', '9', 'M', 'Q', '1'}));
  // Even '<' and '?', which need Shift on many keyboards, come without modifiers.
  for (int modifiers : recorder.modifiers) EXPECT_EQ(modifiers, wxMOD_NONE);
  SaveScreenshot(keyboard, "on_screen_keyboard");
}

TEST_F(VirtualKeyboardTest, BlankButtonsTypeNothing) {
  int blanks = 0;
  for (wxWindow* child : keyboard->GetChildren()) {
    auto* button = dynamic_cast<wxButton*>(child);
    ASSERT_TRUE(button);
    if (!button->GetLabel().empty()) {
      // KeyOf gives 0 for a blank, so a labelled button must give something else.
      EXPECT_NE(keyboard->KeyOf(button->GetId()), 0) << button->GetLabel();
      continue;
    }
    EXPECT_EQ(keyboard->KeyOf(button->GetId()), 0);
    ++blanks;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  EXPECT_EQ(blanks, 9);
  EXPECT_EQ(keyboard->GetChildren().size(), 48u);
  // Characters are queued, so without this wait the check below would pass even if a blank had
  // typed one.
  PumpEvents(100);
  EXPECT_TRUE(recorder.codes.empty());
}
