// Control-tree dumps, golden files, modal runs, dialog screenshots and operator input for
// dialog tests.
#include "support/DialogTest.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/ctrlsub.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/GuiTest.h"

namespace quarlo_test {

namespace {

// Turns a live window tree into text, checks that text against a stored file, and drives dialogs
// by sending events to their controls. DumpControls walks the tree through DumpWindow, which uses
// Quoted and IdText for the parts of a line. Quoted escapes line breaks, so each window stays on
// one line and ExpectMatchesGolden can compare line by line. ShowModalWith runs a test's steps
// inside the modal loop, and those steps can call the input functions, which look a control up by
// id below a root window.
std::string Quoted(const wxString& text) {
  std::string out = "\"";
  for (char c : std::string(text.utf8_str())) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Generated ids depend on what else was created before, so they are all written as one word to
// keep the dump stable. For example, -31990 becomes "auto", while 5100 stays "5100".
std::string IdText(int id) {
  // Ids the toolkit hands out for wxID_ANY lie below wxID_NONE (-3); wxID_ANY is never kept.
  if (id < wxID_NONE) return "auto";
  return std::to_string(id);
}

// Writes the window's own line first and then its children, one level deeper. The casts form one
// chain, so at most one kind of value is written per window, and a window that matches none gets
// only its id, class, label and state.
void DumpWindow(wxWindow* window, int depth, std::ostringstream& out) {
  out << std::string(2 * depth, ' ') << IdText(window->GetId()) << ' '
      << wxString(window->GetClassInfo()->GetClassName()).utf8_string();
  const wxString label = window->GetLabel();
  if (!label.empty()) out << " label=" << Quoted(label);
  if (auto* check = dynamic_cast<wxCheckBox*>(window)) {
    out << " value=" << (check->GetValue() ? 1 : 0);
  } else if (auto* spin = dynamic_cast<wxSpinCtrl*>(window)) {
    out << " value=" << spin->GetValue() << " range=" << spin->GetMin() << ".." << spin->GetMax();
  } else if (auto* slider = dynamic_cast<wxSlider*>(window)) {
    out << " value=" << slider->GetValue() << " range=" << slider->GetMin() << ".."
        << slider->GetMax();
  } else if (auto* text = dynamic_cast<wxTextCtrl*>(window)) {
    out << " value=" << Quoted(text->GetValue());
  } else if (auto* book = dynamic_cast<wxBookCtrlBase*>(window)) {
    wxString pages;
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
      pages += (i ? "|" : "") + book->GetPageText(i);
    }
    out << " pages=" << Quoted(pages) << " selection=" << book->GetSelection();
  } else if (auto* items = dynamic_cast<wxItemContainer*>(window)) {
    // An editable combo box holds its own text, which need not be an item of its list.
    const int selection = items->GetSelection();
    auto* entry = dynamic_cast<wxTextEntry*>(window);
    // The text entry is asked first, then the selection. Without a selection the value is an empty
    // string, because GetString must not be called with wxNOT_FOUND.
    out << " value="
        << Quoted(entry                    ? entry->GetValue()
                  : selection == wxNOT_FOUND ? wxString()
                                             : items->GetString(selection));
    wxString all;
    for (unsigned i = 0; i < items->GetCount(); ++i) all += (i ? "|" : "") + items->GetString(i);
    out << " items=" << Quoted(all);
  }
  out << (window->IsEnabled() ? " enabled" : " disabled")
      << (window->IsShown() ? " shown" : " hidden") << '\n';
  // Hidden children are dumped too, so book pages that are not selected also appear.
  for (wxWindow* child : window->GetChildren()) DumpWindow(child, depth + 1, out);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::string DumpControls(wxWindow* root) {
  std::ostringstream out;
  DumpWindow(root, 0, out);
  return out.str();
}

void ExpectMatchesGolden(const std::string& actual, const std::string& goldenPath) {
  const char* update = std::getenv("QUARLO_UPDATE_GOLDEN");
  // Only the exact value "1" rewrites the file, and then nothing is compared. Binary mode here and
  // below keeps the bytes as they are.
  if (update && std::string(update) == "1") {
    std::ofstream(goldenPath, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(goldenPath, std::ios::binary);
  std::stringstream golden;
  // A golden file that cannot be opened leaves this text empty, so a dump with content fails and
  // its lines are listed against "(none)".
  golden << in.rdbuf();
  if (golden.str() == actual) return;

  const std::string name = std::filesystem::path(goldenPath).filename().string();
  const std::string actualDir = std::filesystem::path(ScreensDir()).parent_path().string() + "/golden";
  std::filesystem::create_directories(actualDir);
  std::ofstream(actualDir + "/" + name, std::ios::binary) << actual;

  const auto want = Lines(golden.str());
  const auto got = Lines(actual);
  std::ostringstream diff;
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string* w = i < want.size() ? &want[i] : nullptr;
    const std::string* g = i < got.size() ? &got[i] : nullptr;
    if (w && g && *w == *g) continue;
    diff << "line " << i + 1 << ":\n  golden: " << (w ? *w : "(none)")
         << "\n  actual: " << (g ? *g : "(none)") << '\n';
  }
  ADD_FAILURE() << "control tree differs from " << goldenPath << " (actual text in " << actualDir
                << "/" << name << "):\n"
                << diff.str();
}

int ShowModalWith(wxDialog* dialog, const std::function<void()>& whileShown) {
  // Queued before ShowModal, which blocks, so the steps run once the modal loop handles pending
  // events. The function is captured by value, and the dialog must stay alive until then.
  dialog->CallAfter([dialog, whileShown] {
    // The modal loop runs; let the window be mapped and painted before the steps.
    RunUntil([dialog] { return dialog->IsShownOnScreen(); }, 5000);
    PumpEvents(50);
    whileShown();
    if (dialog->IsModal()) {
      ADD_FAILURE() << "the dialog was still open after the test's steps";
      // Without this, ShowModal would not return and the test would hang instead of failing.
      dialog->EndModal(wxID_NONE);
    }
  });
  return dialog->ShowModal();
}

std::string SaveDialogScreenshot(wxDialog* dialog, const std::string& name) {
  if (!dialog->IsShown()) dialog->Show();
  RunUntil([dialog] { return dialog->IsShownOnScreen(); }, 5000);
  // A window can be on screen before its contents are painted, so events are pumped before the
  // capture.
  PumpEvents(100);
  return SaveScreenshot(dialog, name, true);
}

// The ASSERT macros return from this helper only, so the calling test goes on after a failure.
// This holds for the other input helpers too. A disabled button is refused because an event sent
// directly would reach its handlers anyway.
void ClickButton(wxWindow* root, int id) {
  auto* button = dynamic_cast<wxButton*>(root->FindWindow(id));
  ASSERT_NE(button, nullptr) << "no button " << id;
  ASSERT_TRUE(button->IsEnabled()) << "button " << id << " is disabled";
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->HandleWindowEvent(event);
}

void SelectChoice(wxWindow* root, int id, int index) {
  wxWindow* window = root->FindWindow(id);
  auto* items = dynamic_cast<wxItemContainer*>(window);
  ASSERT_NE(items, nullptr) << "no choice " << id;
  ASSERT_TRUE(window->IsEnabled()) << "choice " << id << " is disabled";
  // The cast also rejects negative indexes: -1 becomes 4294967295, which is not below the item
  // count.
  ASSERT_LT(static_cast<unsigned>(index), items->GetCount());
  // Setting the selection from code sends no event, so the event is built by hand afterwards. The
  // control has to change first, since handlers may read it instead of the event.
  items->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, id);
  event.SetEventObject(window);
  event.SetInt(index);
  event.SetString(items->GetString(index));
  window->HandleWindowEvent(event);
}

void SetCheckBox(wxWindow* root, int id, bool checked) {
  auto* box = dynamic_cast<wxCheckBox*>(root->FindWindow(id));
  ASSERT_NE(box, nullptr) << "no check box " << id;
  ASSERT_TRUE(box->IsEnabled()) << "check box " << id << " is disabled";
  box->SetValue(checked);
  wxCommandEvent event(wxEVT_CHECKBOX, id);
  event.SetEventObject(box);
  event.SetInt(checked ? 1 : 0);
  box->HandleWindowEvent(event);
}

void SetSpin(wxWindow* root, int id, int value) {
  auto* spin = dynamic_cast<wxSpinCtrl*>(root->FindWindow(id));
  ASSERT_NE(spin, nullptr) << "no spin control " << id;
  ASSERT_TRUE(spin->IsEnabled()) << "spin control " << id << " is disabled";
  spin->SetValue(value);
  wxSpinEvent event(wxEVT_SPINCTRL, id);
  event.SetEventObject(spin);
  // Reads the value back so that the event carries what the control accepted. With a range of
  // 1..10, asking for 50 sends 10.
  event.SetPosition(spin->GetValue());
  spin->HandleWindowEvent(event);
}

void PressEscape(wxDialog* dialog) {
  wxWindow* focus = wxWindow::FindFocus();
  // The key goes to the focused control if it belongs to this dialog, and the event then
  // propagates up to the dialog. With no focus, or focus in another window, the dialog gets it
  // directly.
  wxWindow* target = focus && wxGetTopLevelParent(focus) == dialog ? focus : dialog;
  wxKeyEvent event(wxEVT_CHAR_HOOK);
  event.m_keyCode = WXK_ESCAPE;
  event.SetEventObject(target);
  target->HandleWindowEvent(event);
}

// Takes the first visible window of this process whose title matches, so the title must be unique
// among them. Returns false if none matches or the request fails. Events are pumped after a
// successful request so that the close can be handled before the caller checks the result.
bool ClickCloseBox(wxWindow* window) {
  // The dialog's X window, found by this process and the window's title.
  const std::string title(window->GetLabel().utf8_str());
  for (unsigned long xid : VisibleWindowsOf(static_cast<int>(getpid()))) {
    if (WindowTitle(xid) == title) {
      if (!RequestClose(xid)) return false;
      PumpEvents(100);
      return true;
    }
  }
  return false;
}

int ExpectFileDialog::OnInvoked(wxFileDialog* dialog) const {
  const wxString path = wxString::FromUTF8(path_);
  dialog->SetPath(path);
  // The path is compared as wxString, so it must come back exactly as it was given. The outcome of
  // the wait is not checked, and the configured result is returned either way.
  RunUntil([dialog, &path] { return dialog->GetPath() == path; }, 5000);
  return result_;
}

}  // namespace quarlo_test
