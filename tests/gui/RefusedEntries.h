// What the number-field tests share: the texts an operator types into every number field, a
// catcher for the message that refuses one, and a screenshot of that message on the screen.
#pragma once

#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/DialogTest.h"
#include "support/GuiTest.h"

namespace quarlo_test {

// The same bad or doubtful texts for every dialog kind.
inline const std::vector<std::string> kTypedTexts = {"", "-", "1-2", "e5", "2,5", "999", "abc"};

// One typed text of a number field: what the field shows after typing, and what OK stores (none:
// refused by name, the old value kept).
template <typename T>
struct TypedCase {
  std::string typed;
  const char* shown;
  std::optional<T> stored;
};

// While it lives, every message box is answered with OK without being shown; its text is kept.
class RefusalCatcher : public wxModalDialogHook {
 public:
  RefusalCatcher() { Register(); }
  ~RefusalCatcher() override { Unregister(); }
  std::vector<wxString> messages;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* box = dynamic_cast<wxMessageDialog*>(dialog);
    if (!box) return wxID_NONE;
    messages.push_back(box->GetMessage());
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

// Runs `action`, which shows a refusal message, and captures that message as it stands on the
// screen into build/screens/<name>.png, then closes it. True when it was seen and its capture
// shows text.
inline bool CaptureRefusal(const std::string& name, const std::function<void()>& action) {
  unsigned long box = 0;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (box) return;
    box = SaveScreenshotOfTitled("entry refused", name, 1000);
    if (box) {
      timer.Stop();
      RequestClose(box);
    }
  });
  timer.Start(300);
  action();
  timer.Stop();
  if (!box) return false;
  // The capture shows the message: dark text on the box's light face.
  const wxImage shot(ScreensDir() + "/" + name + ".png", wxBITMAP_TYPE_PNG);
  if (!shot.IsOk()) return false;
  int dark = 0;
  int light = 0;
  for (int y = 0; y < shot.GetHeight(); ++y) {
    for (int x = 0; x < shot.GetWidth(); ++x) {
      const int level = shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y);
      if (level < 3 * 80) ++dark;
      if (level > 3 * 200) ++light;
    }
  }
  return dark > 20 && light > dark;
}

}  // namespace quarlo_test

#include <wx/uiaction.h>
#include <wx/window.h>

namespace quarlo_test {

// The operator clears `field` and types `text` into it through the X server, then leaves it with
// Tab (where the toolkit reads a spin control's text) unless `leave` is false. False when the
// field took no focus.
inline bool TypeInto(wxWindow* field, const std::string& text, bool leave = true) {
  field->SetFocus();
  if (!RunUntil([field] { return wxWindow::FindFocus() == field; }, 3000)) return false;
  wxUIActionSimulator keyboard;
  keyboard.Char('A', wxMOD_CONTROL);
  keyboard.Char(WXK_BACK);
  if (!text.empty()) keyboard.Text(text.c_str());
  PumpEvents(60);
  if (leave) {
    keyboard.Char(WXK_TAB);
    PumpEvents(60);
  }
  return true;
}

}  // namespace quarlo_test

namespace quarlo_test {

// OK in the shown modal `dialog` after a case's text went into `field`. A refused OK keeps the
// dialog open with the focus back on the field; Cancel then closes it.
inline void ClickOkAfterTyping(wxDialog* dialog, wxWindow* field, bool refused) {
  ClickButton(dialog, wxID_OK);
  if (!refused) return;
  EXPECT_TRUE(dialog->IsModal()) << "a refused OK closed the dialog";
  EXPECT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == field; }));
  ClickButton(dialog, wxID_CANCEL);
}

// The dialog's end after that OK: closed with OK and no message when the case stores, otherwise
// one message naming the field.
template <typename T>
inline void ExpectOkOrRefusedByName(const TypedCase<T>& c, int result, const RefusalCatcher& catcher,
                                    const char* name) {
  if (c.stored) {
    EXPECT_EQ(result, wxID_OK);
    EXPECT_TRUE(catcher.messages.empty());
  } else {
    ASSERT_EQ(catcher.messages.size(), 1u);
    EXPECT_TRUE(catcher.messages[0].Contains(name)) << catcher.messages[0];
  }
}

// The boxes a case brought up: none when its text was taken, else one refusal that reads
// `refusal`.
inline void ExpectRefusedAs(const RefusalCatcher& catcher, bool refused, const std::string& refusal) {
  if (refused) {
    ASSERT_EQ(catcher.messages.size(), 1u);
    EXPECT_EQ(catcher.messages[0], refusal);
  } else {
    EXPECT_TRUE(catcher.messages.empty()) << catcher.messages[0];
  }
}

}  // namespace quarlo_test
