// Support for dialog tests under Xvfb: a dump of a dialog's control tree compared with a golden
// file, a modal run with the test's steps inside the modal loop, screenshots of dialogs, and
// operator input (button clicks, choices, check boxes, spin controls, keys, the close box) that
// reaches the dialog's handlers as the toolkit delivers it.
#pragma once
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/testing.h>
#include <wx/window.h>

#include <functional>
#include <string>

namespace quarlo_test {

// The control tree under `root`, one line per window in creation order, indented two blanks per
// level: the id ("auto" for an id the toolkit made), the class, then what the window shows —
// label="..." (static texts, buttons, boxes, check boxes, pages, the dialog's title),
// value="..." (choice selection, a combo box's text, spin, slider, check box, text),
// range=min..max (spin controls, sliders), items="a|b|c" (choices and lists), pages="..." and
// selection=N (books) — and "enabled"/"disabled" (IsEnabled) and "shown"/"hidden" (IsShown).
std::string DumpControls(wxWindow* root);

// EXPECTs that `actual` equals the golden file `goldenPath`, listing the lines that differ. On a
// mismatch the actual text is written beside the build's screens (build/golden/<file name>) for
// a diff. With QUARLO_UPDATE_GOLDEN=1 in the environment the golden file is rewritten instead;
// review the change before committing it.
void ExpectMatchesGolden(const std::string& actual, const std::string& goldenPath);

// Runs `dialog->ShowModal()` and calls `whileShown` from inside its modal loop, after the dialog
// was shown and initialised (TransferDataToWindow ran). `whileShown` ends the dialog as the
// operator would (a button, Escape, the close box); if the dialog is still modal afterwards the
// test fails and the dialog is ended with wxID_NONE. Returns ShowModal's result.
int ShowModalWith(wxDialog* dialog, const std::function<void()>& whileShown);

// Saves a screenshot of a dialog (whole window) as build/screens/<name>.png. A dialog that is not
// shown is shown modeless first (which also initialises it); a modal one is captured as it is,
// from inside ShowModalWith.
std::string SaveDialogScreenshot(wxDialog* dialog, const std::string& name);

// Operator input, delivered as the control's own event so that the dialog's handlers and the
// toolkit's default processing (OK, Cancel) run as after a real click:
// a click on the button `id` below `root`;
void ClickButton(wxWindow* root, int id);
// a choice's item selected by its index;
void SelectChoice(wxWindow* root, int id, int index);
// a check box set or cleared;
void SetCheckBox(wxWindow* root, int id, bool checked);
// a new value in a spin control (clamped by the control like typed text);
void SetSpin(wxWindow* root, int id, int value);
// Escape pressed in the dialog (its char hook, where the toolkit looks for Escape);
void PressEscape(wxDialog* dialog);
// the window manager's close box: WM_DELETE_WINDOW sent to the dialog's X window.
bool ClickCloseBox(wxWindow* window);

// A file dialog answered with `path` and `result`, for wxTEST_DIALOG:
//   wxTEST_DIALOG(ClickButton(dialog, ID_LOAD), ExpectFileDialog(path));
// wx's own wxExpectModal<wxFileDialog> returns before GTK's chooser has taken the path (GetPath
// stays empty until the chooser's events ran); this one waits for it.
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
 public:
  explicit ExpectFileDialog(const std::string& path, int result = wxID_OK)
      : path_(path), result_(result) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override;

 private:
  std::string path_;
  int result_;
};

}  // namespace quarlo_test
