// The main window's key hook: the LCD backlight and time-out, the File popup on Ctrl+Space,
// Keyboard help on Ctrl+F1, F2 outside and during an acquisition, and the menu labels' digit and Shift accelerators, which
// GTK does not fire itself.
#include "gui/app/QuarloFrame.h"

#include <wx/menu.h>

#include <iterator>

#include "display/KeyRules.h"
#include "gui/app/AcquisitionLink.h"
#include "display/QuarloIds.h"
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
  // The popup's items carry ids of their own, so that the toolkit shows no stock accelerator
  // beside them (those keys do nothing while the popup is open); the chosen item runs its
  // command as the File menu's would.
  struct Item {
    const char* text;
    int command;
    bool separatorAfter;
  };
  static const Item kItems[] = {{wxTRANSLATE("&1 New"), wxID_NEW, true},
                                {wxTRANSLATE("&2 Open"), wxID_OPEN, true},
                                {wxTRANSLATE("&3 Close"), wxID_CLOSE, true},
                                {wxTRANSLATE("&4 Save"), wxID_SAVE, false},
                                {wxTRANSLATE("&5 Save As"), wxID_SAVEAS, false},
                                {wxTRANSLATE("&6 Change working directory"), ID_CHANGE_WORKING_DIR, true},
                                {wxTRANSLATE("   E&xit"), wxID_EXIT, false},
                                {wxTRANSLATE("   &Reboot"), ID_REBOOT, false},
                                {wxTRANSLATE("   Po&wer Off"), ID_POWER_OFF, false}};
  constexpr int kFirstPopupId = wxID_HIGHEST + 900;
  wxMenu menu;
  for (size_t i = 0; i < std::size(kItems); ++i) {
    menu.Append(kFirstPopupId + static_cast<int>(i), wxGetTranslation(kItems[i].text));
    if (kItems[i].separatorAfter) menu.AppendSeparator();
  }
  const int chosen =
      GetPopupMenuSelectionFromUser(menu, ScreenToClient(wxGetMousePosition()));
  filePopupShown = false;
  const int index = chosen - kFirstPopupId;
  if (chosen == wxID_NONE || index < 0 || index >= static_cast<int>(std::size(kItems))) return;
  wxCommandEvent command(wxEVT_MENU, kItems[index].command);
  command.SetEventObject(this);
  ProcessWindowEvent(command);
}
