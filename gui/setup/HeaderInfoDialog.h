// The dialog "Header info": the client, company, job id, observer and note texts of one record
// header, with the header's instrument text shown. Only OK writes the header. Ctrl+9 opens and
// closes the on-screen keyboard, whose keys go into the entry that last had the focus.
#pragma once

#include <wx/dialog.h>
#include <wx/weakref.h>

#include <functional>

class HeaderInfo;
class wxTextCtrl;

class HeaderInfoDialog : public wxDialog {
 public:
  // Longest texts an entry takes: a header string must fit a record file's string entry.
  static constexpr unsigned kMaxEntryLength = 256;
  static constexpr unsigned kMaxNoteLength = 4000;

  // Opens the on-screen keyboard as a child of `parent`; the keyboard queues each key to its
  // parent as a character event without modifiers. Deleting (destroying) the window closes it.
  using KeyboardFactory = std::function<wxWindow*(wxWindow* parent)>;
  // The program's keyboard; until one is set, Ctrl+9 opens nothing.
  static void SetKeyboardFactory(KeyboardFactory factory);
  // Whether a factory is installed.
  static bool HasKeyboardFactory();

  HeaderInfoDialog(wxWindow* parent, HeaderInfo* header);
  ~HeaderInfoDialog() override;

  // The header's five texts into the entries.
  bool TransferDataToWindow() override;
  // The entries into the header; the note replaces the header's note and its note lines (an
  // emptied entry clears both). Nothing is written, and a box names the field, when a text holds
  // characters the record and settings files cannot store, or an edited note is longer than
  // kMaxNoteLength.
  bool TransferDataFromWindow() override;

  // The open keyboard, or null.
  wxWindow* Keyboard() const { return m_keyboard.get(); }

  // The header the dialog edits.
  HeaderInfo* GetHeader() const { return m_header; }

 private:
  wxTextCtrl* Entry(int id) const;
  // Ctrl+9: opens a new keyboard or closes the open one.
  void ToggleKeyboard();

  void OnClear(wxCommandEvent& event);
  void OnChar(wxKeyEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnEntryFocus(wxFocusEvent& event);

  HeaderInfo* m_header;
  // Weak: the operator may close the keyboard with its own close box.
  wxWeakRef<wxWindow> m_keyboard;
  // The entry the keyboard's characters go into: the one that last had the focus.
  wxTextCtrl* m_target = nullptr;

  wxDECLARE_EVENT_TABLE();
};
