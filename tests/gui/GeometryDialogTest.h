// Operator input for the geometry dialog tests: keys typed through the X server, clicks on grid
// cells, the layout helper answered from inside its modal loop (a modal-dialog hook), and the global configuration in a
// file of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "display/QuarloIds.h"
#include "gui/geometry/LayoutGeometryHelper.h"
#include "support/DialogTest.h"
#include "support/GuiTest.h"
#include "support/TempHome.h"

namespace geometry_gui_test {

using quarlo_test::PumpEvents;
using quarlo_test::RunUntil;

// Gives `window` the keyboard focus and waits until it has it.
inline bool Focus(wxWindow* window) {
  window->SetFocus();
  return RunUntil([window] { return wxWindow::FindFocus() == window; }, 3000);
}

// One key typed into the focused window, with its events handled.
inline void Type(int key, int modifiers = wxMOD_NONE) {
  wxUIActionSimulator keyboard;
  keyboard.Char(key, modifiers);
  PumpEvents(60);
}

inline void TypeText(const char* text) {
  wxUIActionSimulator keyboard;
  keyboard.Text(text);
  PumpEvents(60);
}

// Types `text` into cell (row, column) of `grid` and leaves the editor with Enter (or open).
inline void TypeIntoCell(wxGrid* grid, int row, int column, const char* text, bool enter = true) {
  grid->SetGridCursor(row, column);
  ASSERT_TRUE(Focus(grid));
  TypeText(text);
  if (enter) Type(WXK_RETURN);
}

// A text typed into a coordinate cell, ended with Enter or left in the editor when OK is
// clicked: what OK stores (none: refused by name, the old value kept) and the cell's text after
// Enter.
struct TypedCell {
  std::string typed;
  bool enter;
  std::optional<double> stored;
  const char* shown;
};

// A click on cell (row, column) of `grid`, as the operator makes it.
inline void ClickCell(wxGrid* grid, int row, int column) {
  grid->MakeCellVisible(row, column);
  PumpEvents(20);
  const wxRect cell = grid->CellToRect(row, column);
  const wxPoint inside = grid->CalcScrolledPosition(cell.GetPosition()) + wxPoint(cell.width / 2,
                                                                                  cell.height / 2);
  wxUIActionSimulator mouse;
  mouse.MouseMove(grid->GetGridWindow()->ClientToScreen(inside));
  PumpEvents(20);
  mouse.MouseClick();
  PumpEvents(60);
}

// While it lives, the next layout helper that is shown modally runs `steps` inside its modal
// loop, once it is on screen; `steps` ends it.
class HelperAnswer : public wxModalDialogHook {
 public:
  explicit HelperAnswer(std::function<void(LayoutGeometryHelper*)> steps)
      : steps_(std::move(steps)) {
    Register();
  }
  ~HelperAnswer() override { Unregister(); }
  bool Answered() const { return answered_; }

 protected:
  int Enter(wxDialog* dialog) override {
    auto* helper = dynamic_cast<LayoutGeometryHelper*>(dialog);
    if (!helper || started_) return wxID_NONE;
    started_ = true;
    helper->CallAfter([this, helper] {
      RunUntil([helper] { return helper->IsShownOnScreen(); }, 5000);
      PumpEvents(30);
      steps_(helper);
      if (helper->IsModal()) {
        ADD_FAILURE() << "the layout helper was still open after the test's steps";
        helper->EndModal(wxID_CANCEL);
      }
      answered_ = true;
    });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

 private:
  std::function<void(LayoutGeometryHelper*)> steps_;
  bool started_ = false;
  bool answered_ = false;
};

// Space typed into `grid`, the helper answered with start, separation and OK (or Cancel).
inline void FillFromHelper(wxGrid* grid, const char* start[3], const char* separation[3],
                           bool ok) {
  HelperAnswer answer([&](LayoutGeometryHelper* helper) {
    for (int k = 0; k < 3; ++k) {
      dynamic_cast<wxTextCtrl*>(helper->FindWindow(ID_HELPER_START_X + k))->ChangeValue(start[k]);
      dynamic_cast<wxTextCtrl*>(helper->FindWindow(ID_HELPER_SEPARATION_X + k))
          ->ChangeValue(separation[k]);
    }
    quarlo_test::ClickButton(helper, ok ? wxID_OK : wxID_CANCEL);
  });
  ASSERT_TRUE(Focus(grid));
  Type(WXK_SPACE);
  EXPECT_TRUE(RunUntil([&] { return answer.Answered(); }, 8000)) << "no layout helper was shown";
}

// The global configuration as a file of the test's own, removed again at the end.
class ScopedGlobalConfig {
 public:
  explicit ScopedGlobalConfig(const std::string& name)
      : path_(quarlo_test::MakeTempDir(name) + "/Quarlo.txt") {
    config_ = new wxFileConfig(wxEmptyString, wxEmptyString, wxString::FromUTF8(path_),
                               wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    config_->SetExpandEnvVars(false);
    previous_ = wxConfigBase::Set(config_);
  }
  ~ScopedGlobalConfig() {
    wxConfigBase::Set(previous_);
    delete config_;
  }
  wxConfigBase* Get() { return config_; }

 private:
  std::string path_;
  wxFileConfig* config_;
  wxConfigBase* previous_;
};

}  // namespace geometry_gui_test
