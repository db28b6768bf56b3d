// Translation sets and the catalog lookup.
#include "gui/app/Translations.h"

#include <wx/translation.h>

#include <clocale>

namespace Translations {

namespace {

bool AddProgramCatalog(wxLocale* locale, const wxString& catalogDirectory) {
  wxLocale::AddCatalogLookupPathPrefix(catalogDirectory);
  const bool found = locale->AddCatalog(kCatalog);
  // The locale switched the C library's number format too; settings files, records and the
  // status texts keep the decimal point.
  std::setlocale(LC_NUMERIC, "C");
  return found;
}

}  // namespace

wxLocale* Create(int language, const wxString& catalogDirectory, bool* catalogFound) {
  auto* locale = new wxLocale;
  locale->Init(language, 0);
  const bool found = AddProgramCatalog(locale, catalogDirectory);
  if (catalogFound) *catalogFound = found;
  return locale;
}

wxLocale* Create(const wxString& name, const wxString& shortName, const wxString& localeName,
                 bool loadDefault, const wxString& catalogDirectory, bool* catalogFound) {
  auto* locale = new wxLocale;
  locale->Init(name, shortName, localeName, false);
  // On wx 3.2 Init by name no longer selects the translations' language.
  if (wxTranslations* translations = wxTranslations::Get()) {
    translations->SetLanguage(shortName);
    if (loadDefault) translations->AddStdCatalog();
  }
  const bool found = AddProgramCatalog(locale, catalogDirectory);
  if (catalogFound) *catalogFound = found;
  return locale;
}

}  // namespace Translations
