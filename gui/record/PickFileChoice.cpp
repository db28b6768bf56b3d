// ChoosePickFile: a save file dialog with the two pick formats as its filters.
#include "gui/record/PickFileChoice.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

#include "display/PickFileRules.h"

// Runs a save dialog and turns its result back into folder, name and format. A typed ending of fir
// or pck, in capitals or not, decides the format over the filter. With any other ending the filter
// decides and the full file name is kept, so "line.7" under the second filter gives the name
// "line.7" and format 1. The caller's choice is written only after OK.
bool ChoosePickFile(wxWindow* parent, PickFileChoice* choice) {
  // Any value but 0 counts as 1, so the index set below fits one of the two filters.
  const int format = choice->format == 0 ? 0 : 1;
  wxFileDialog dialog(
      parent, _("Save first arrival times"), choice->directory,
      choice->name + "." + PickFileExtension(static_cast<PickFileFormat>(format)),
      _("IVAK First Breaks (*.fir)|*.fir|REFLEXW First Breaks (*.pck)|*.pck"), wxFD_SAVE,
      wxDefaultPosition, wxDefaultSize, "filedlg");
  dialog.SetFilterIndex(format);
  if (dialog.ShowModal() != wxID_OK) return false;
  const wxFileName chosen(dialog.GetPath());
  const wxString extension = chosen.GetExt().Lower();
  PickFileChoice answer;
  answer.directory = chosen.GetPath();
  if (extension == "fir" || extension == "pck") {
    answer.format = extension == "fir" ? 0 : 1;
    answer.name = chosen.GetName();
  } else {
    answer.format = dialog.GetFilterIndex() == 0 ? 0 : 1;
    answer.name = chosen.GetFullName();
  }
  answer.extension = PickFileExtension(static_cast<PickFileFormat>(answer.format));
  *choice = answer;
  return true;
}
