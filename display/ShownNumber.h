// A number that a field or cell shows as rounded text. As long as the text is the one shown, the
// number keeps its full value; an edited text is read by its leading number. So an OK after
// looking at values never rounds them to what the field happened to show.
#pragma once

#include <wx/string.h>

#include "display/NumberText.h"

class ShownNumber {
 public:
  ShownNumber() = default;
  ShownNumber(double value, const wxString& shown) : value_(value), shown_(shown), text_(shown) {}

  const wxString& Text() const { return text_; }
  void SetText(const wxString& text) { text_ = text; }
  bool Edited() const { return text_ != shown_; }
  double Value() const { return Edited() ? ReadLeadingDouble(text_) : value_; }

 private:
  double value_ = 0.0;
  wxString shown_;
  wxString text_;
};
