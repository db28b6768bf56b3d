// The acquisition field of the status bar as the states see it, and the colours they write it
// in. The acquisition window implements the field; tests record it.
#pragma once

#include <wx/colour.h>
#include <wx/string.h>

// The classic colour names the states use, as RGB numbers (never looked up by name: wxGTK's
// colour database gives CSS values for some of them).
enum class AcqColour { Black, White, Red, Green, Blue, Yellow, YellowGreen, Gold, LightGrey };

wxColour ColourOf(AcqColour colour);

class StatusMessage {
 public:
  virtual ~StatusMessage() = default;
  // An empty text on light grey.
  virtual void Clear() = 0;
  // The text (already translated) on the background, in the foreground colour.
  virtual void Show(const wxString& text, const wxColour& background, const wxColour& foreground) = 0;
};

// The window the states repaint (the whole window, background erased).
class AcquisitionRepaint {
 public:
  virtual ~AcquisitionRepaint() = default;
  virtual void Repaint() = 0;
};
