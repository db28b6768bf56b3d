// The message box for status codes and its replaceable presenter.
#include "records/ErrorMessage.h"

#include <wx/intl.h>
#include <wx/log.h>

namespace {

// Turns a status code into a caption, logs caption and text, and then passes both to the presenter
// held in a function-local static, which is created on first use. SetErrorMessagePresenter swaps
// that shared presenter, so it affects both show functions from the next call on.
ErrorMessagePresenter& Presenter() {
  static ErrorMessagePresenter presenter;
  return presenter;
}

}  // namespace

ErrorMessagePresenter SetErrorMessagePresenter(ErrorMessagePresenter presenter) {
  ErrorMessagePresenter previous = std::move(Presenter());
  Presenter() = std::move(presenter);
  return previous;
}

wxString StatusCaption(StatusCode code) {
  if (IsErrorStatus(code)) {
    return wxString::Format(wxGetTranslation("Error [%08Xh]"), static_cast<unsigned>(code));
  }
  return wxString::Format(wxGetTranslation("Warning [%04Xh]"), static_cast<unsigned>(code));
}

void ShowNotice(const wxString& caption, const wxString& text) {
  wxLogMessage("%s: %s", caption, text);
  // Calling an empty std::function throws, so without a presenter the log line is the whole
  // notice.
  if (Presenter()) Presenter()(text, caption, MessageIcon::Information);
}

void ShowErrorMessage(StatusCode code, const wxString& text) {
  const wxString caption = StatusCaption(code);
  wxLogMessage("%s: %s", caption, text);
  if (Presenter()) {
    Presenter()(text, caption, IsErrorStatus(code) ? MessageIcon::Error : MessageIcon::Information);
  }
}
