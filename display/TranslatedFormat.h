// The program's texts made from a format of its own and values, the format looked up in the
// translation catalog first. A catalog is a file, and no text from a file is used as a format:
// each value is written (in the C locale) with the conversion that the program's own format gives
// it, and the translated text gets the written values in place of its conversions, in order.
#pragma once

#include <wx/string.h>

#include <initializer_list>

// One value for a conversion: an integer, a real number or a text.
class FormatArg {
 public:
  enum class Kind { Integer, Real, Text };

  // An int or unsigned keeps its 32 bits under an unsigned conversion ("%x" of -1 is ffffffff).
  FormatArg(int value) : kind_(Kind::Integer), integer_(value), narrow_(true) {}
  FormatArg(unsigned value) : kind_(Kind::Integer), integer_(value), narrow_(true) {}
  FormatArg(long long value) : kind_(Kind::Integer), integer_(value) {}
  FormatArg(double value) : kind_(Kind::Real), real_(value) {}
  FormatArg(const wxString& value) : kind_(Kind::Text), text_(value) {}
  FormatArg(const char* value) : kind_(Kind::Text), text_(value) {}

  // The value written with one printf conversion of the program's format ("%.2f", "%04d",
  // "%08x", "%s"). An integer meets a real conversion as a real and the other way round; a text
  // is inserted as it is.
  wxString Written(const wxString& conversion) const;

 private:
  Kind kind_;
  long long integer_ = 0;
  bool narrow_ = false;
  double real_ = 0.0;
  wxString text_;
};

// The translation of `format` with its conversions replaced by `args`, each written with the
// conversion at its place in `format`. "%%" gives '%'. A translation with fewer conversions drops
// the last values; one with more keeps the extra conversions as they stand.
wxString TranslatedFormat(const char* format, std::initializer_list<FormatArg> args);
