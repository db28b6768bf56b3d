// The modal dialog "Save first arrival times": the format of a pick file (the system's own .fir
// or REFLEXW's .pck) and its name, in the folder of the record, which it shows but does not
// change. It edits its caller's name (on OK) and extension (which follows the chosen format);
// the caller reads the format afterwards and writes the file.
#pragma once

#include <wx/wx.h>

#include <wx/dialog.h>

class PickfileDialog : public wxDialog {
 public:
  // `name` (without folder and extension) and `extension` stay the caller's; `format` 0 is
  // ".fir", 1 ".pck".
  PickfileDialog(wxWindow* parent, const wxString& path, wxString* name, wxString* extension,
                 int format);

  // The format selected, and the caller's name into the name field.
  bool TransferDataToWindow() override;
  // The selected format, and the name field into the caller's name; refused (false, nothing
  // taken) while the name is empty, when OK is disabled as well.
  bool TransferDataFromWindow() override;
  // The extension label and the caller's extension follow the format choice.
  void OnUpdateUI(wxUpdateUIEvent& event);

  // 0 ".fir", 1 ".pck": as chosen at OK (the initial format until then).
  int GetFormat() const { return format; }

  wxString path;
  wxString* fileName;
  wxString* extension;
  int format;

 private:
  bool HasName() const;
  void OnUpdateOk(wxUpdateUIEvent& event);
  // The extension of the format selected now, into the caller's string and the label.
  void ShowExtensionOfChoice();

  wxDECLARE_EVENT_TABLE();
};
