// Translation sets of the operator's program: a wxLocale with the catalog "i18n" looked up in a
// given folder (<folder>/<language>/LC_MESSAGES/i18n.mo). Numbers stay in the C locale after
// every change, so that settings and records keep their decimal points.
#pragma once

#include <wx/intl.h>
#include <wx/string.h>

namespace Translations {

inline constexpr const char* kCatalog = "i18n";

// A new locale for a toolkit language code (no toolkit catalog); *catalogFound tells whether
// the program's catalog was found. The caller owns the locale.
wxLocale* Create(int language, const wxString& catalogDirectory, bool* catalogFound);

// A new locale initialised by name (description, canonical name, C library locale); the
// translations are switched to `shortName` as well.
wxLocale* Create(const wxString& name, const wxString& shortName, const wxString& localeName,
                 bool loadDefault, const wxString& catalogDirectory, bool* catalogFound);

}  // namespace Translations
