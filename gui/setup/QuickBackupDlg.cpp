// The quick backup dialog and its wait box.
#include "gui/setup/QuickBackupDlg.h"

#include <wx/choice.h>
#include <wx/config.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "display/QuarloIds.h"
#include "gui/setup/Message.h"
#include "records/SettingsValues.h"

QuickBackupDlg::QuickBackupDlg(wxWindow* parent, const DriveLister& lister)
    : wxDialog(parent, wxID_ANY, _("Quick Backup"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog") {
  auto* waitBox = new Message(_("Preparing quick backup. Please wait ..."));
  waitBox->Centre(wxBOTH);
  waitBox->Show();
  waitBox->Update();

  // The global configuration is read, never made here.
  Load(wxConfigBase::Get(false));
  m_drives = lister.List();

  wxArrayString drives;
  for (const wxString& drive : m_drives) drives.Add(drive);
  wxArrayString modes;
  for (const char* mode : QuickBackupChoice::kModeTexts) modes.Add(wxGetTranslation(mode));
  auto* box = new wxBoxSizer(wxVERTICAL);
  // A row of a label and its choice, created in this order for the tab order.
  auto row = [this, box](const wxString& label, int id, const wxArrayString& items) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    auto* choice = new wxChoice(this, id, wxDefaultPosition, wxDefaultSize, items);
    line->Add(choice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    box->Add(line, 0, wxALL, 2);
    return choice;
  };
  row(_("Backup target:"), ID_BACKUP_TARGET, drives)->SetSelection(m_choice.TargetIndex(m_drives));
  row(_("Backup mode:"), ID_BACKUP_MODE, modes)->SetSelection(m_choice.ModeIndex());
  box->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
  box->Add(5, 5);
  SetSizerAndFit(box);

  // Gone before the dialog shows: deleted now, not left for the next idle time.
  delete waitBox;
  // A stored mode that was not taken, told before the dialog shows the one used.
  SettingsValues::ShowReplaced();
}

bool QuickBackupDlg::TransferDataToWindow() { return true; }

bool QuickBackupDlg::TransferDataFromWindow() {
  m_choice.Choose(m_drives, dynamic_cast<wxChoice*>(FindWindow(ID_BACKUP_TARGET))->GetSelection(),
                  dynamic_cast<wxChoice*>(FindWindow(ID_BACKUP_MODE))->GetSelection());
  Save(wxConfigBase::Get(false));
  return true;
}

void QuickBackupDlg::Load(wxConfigBase* config) { m_choice.Load(config); }

void QuickBackupDlg::Save(wxConfigBase* config) { m_choice.Save(config); }
