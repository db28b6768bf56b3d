// Text measuring as the views need it, without a device context: the character width and
// height of the view's font and a function that gives the width of a text (by default the
// character width times the length, as the views place their labels).
#pragma once

#include <wx/string.h>

#include <functional>

struct TextMetrics {
  int charWidth = 0;
  int charHeight = 0;
  std::function<int(const wxString&)> textWidth;

  int Width(const wxString& text) const {
    return textWidth ? textWidth(text) : charWidth * static_cast<int>(text.length());
  }
};
