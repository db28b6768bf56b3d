// The view options dialog. This is the minimal dialog the main window needs until the record
// window's dialogs are built: it edits the options it was given only through its caller and
// answers OK or Cancel.
#pragma once

#include <wx/dialog.h>

#include <memory>

class CableLayout;
class ViewOptions;

class ViewOptionDialog : public wxDialog {
 public:
  // Edits `options` in place; keeps a copy of `layout`.
  ViewOptionDialog(wxWindow* parent, ViewOptions* options, const CableLayout& layout);
  ~ViewOptionDialog() override;

  ViewOptions* options;
  CableLayout* layout;
};
