// The main window's key hook: the LCD backlight and time-out, the File popup on Ctrl+Space,
// Keyboard help on Ctrl+F1, F2 outside and during an acquisition, and the menu labels' digit and Shift accelerators, which
// GTK does not fire itself.
#include "gui/app/QuarloFrame.h"

#include <wx/menu.h>

#include "display/KeyRules.h"
#include "gui/app/AcquisitionLink.h"
#include "gui/app/QuarloIds.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/record/RecordView.h"
#include "records/SystemConfig.h"

namespace {


// Set while the File popup is open.
bool filePopupShown = false;

}  // namespace

void QuarloFrame::OnCharHook(wxKeyEvent& event) {
  AcquisitionLink::WakeDisplay();
  const int timeout = SystemConfig::GetInstance()->LCDTimeout;
  if (KeyRules::RestartsLcdTimer(timeout)) {
    lcdTimer.StartOnce(timeout);
  } else if (lcdTimer.IsRunning()) {
    lcdTimer.Stop();
  }

  const KeyRules::Modifiers modifiers{event.ShiftDown(), event.ControlDown(), event.AltDown()};
  switch (KeyRules::Hook(event.GetKeyCode(), modifiers, currentAcqRecord != nullptr)) {
    case KeyRules::HookAction::FilePopup:
      ShowFilePopup();
      return;
    case KeyRules::HookAction::NewAcquisition: {
      wxCommandEvent command(wxEVT_MENU, wxID_NEW);
      command.SetInt(kNewWithoutDialog);
      AddPendingEvent(command);
      return;
    }
    case KeyRules::HookAction::FocusAcquisition: {
      // A skipped key would reach the window that had the focus, where a record view's filter
      // would make New of it: the acquisition window's record view gets the key instead.
      AcquisitionViewFrame* acquisition = FindAcquisitionFrame();
      if (!acquisition) break;
      acquisition->Activate();
      acquisition->SetFocus();
      wxWindow* view = acquisition->recordView;
      if (!view) return;
      view->SetFocus();
      wxKeyEvent key(wxEVT_CHAR);
      key.m_keyCode = WXK_F2;
      key.SetEventObject(view);
      key.SetId(view->GetId());
      view->GetEventHandler()->AddPendingEvent(key);
      return;
    }
    case KeyRules::HookAction::Accelerator: {
      const int id = KeyRules::DigitAccelerator(event.GetKeyCode(), modifiers);
      if (!IsCommandEnabled(id)) break;
      wxCommandEvent command(wxEVT_MENU, id);
      // A check item changes its mark as a click would, before its handler reads it.
      if (wxMenuItem* item = GetMenuBar() ? GetMenuBar()->FindItem(id) : nullptr) {
        if (!item->IsEnabled()) break;
        if (item->IsCheckable()) {
          item->Check(!item->IsChecked());
          command.SetInt(item->IsChecked() ? 1 : 0);
        }
      }
      AddPendingEvent(command);
      return;
    }
    case KeyRules::HookAction::KeyboardHelp:
      // Taken here: skipped, the toolkit would take it for its tooltips in a view or the log.
      AddPendingEvent(wxCommandEvent(wxEVT_MENU, ID_KEYBOARD_HELP));
      return;
    case KeyRules::HookAction::PassOn:
      break;
  }
  event.Skip();
}

void QuarloFrame::ShowFilePopup() {
  if (filePopupShown) return;
  filePopupShown = true;
  wxMenu menu;
  menu.Append(wxID_NEW, _("&1 New"));
  menu.AppendSeparator();
  menu.Append(wxID_OPEN, _("&2 Open"));
  menu.AppendSeparator();
  menu.Append(wxID_CLOSE, _("&3 Close"));
  menu.AppendSeparator();
  menu.Append(wxID_SAVE, _("&4 Save"));
  menu.Append(wxID_SAVEAS, _("&5 Save As"));
  menu.Append(ID_CHANGE_WORKING_DIR, _("&6 Change working directory"));
  menu.AppendSeparator();
  menu.Append(wxID_EXIT, _("   E&xit"));
  menu.Append(ID_REBOOT, _("   &Reboot"));
  menu.Append(ID_POWER_OFF, _("   Po&wer Off"));
  PopupMenu(&menu, ScreenToClient(wxGetMousePosition()));
  filePopupShown = false;
}
