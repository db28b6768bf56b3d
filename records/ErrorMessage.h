// ShowErrorMessage: the one message box for status codes. The box itself is drawn by a
// replaceable presenter, so that the window program shows a dialog while tests and headless
// programs see the call.
#pragma once

#include <functional>

#include <wx/string.h>

#include "records/StatusCodes.h"

enum class MessageIcon { Information, Error };

// Shows one modal message box (OK button, no parent) and returns when it is closed.
using ErrorMessagePresenter =
    std::function<void(const wxString& text, const wxString& caption, MessageIcon icon)>;

// Installs the presenter (an empty one restores the default, which only logs) and returns the
// previous one. GUI thread only.
ErrorMessagePresenter SetErrorMessagePresenter(ErrorMessagePresenter presenter);

// "Warning [%04Xh]" below 0x10000, else "Error [%08Xh]"; the format passes through the
// translation lookup.
wxString StatusCaption(StatusCode code);

// Logs "caption: text" at message level and shows an information box with that caption.
void ShowNotice(const wxString& caption, const wxString& text);

// Logs "caption: text" at message level and shows the box. The text (already translated by the
// caller) is shown and logged exactly as it stands; a '%' in it is no format directive.
void ShowErrorMessage(StatusCode code, const wxString& text);
