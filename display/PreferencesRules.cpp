// The preferences dialog's number texts.
#include "display/PreferencesRules.h"

#include "records/TextCodec.h"

namespace PreferencesRules {

wxString NumberText(int number) { return TextCodec::CFormat("%04u", static_cast<unsigned>(number)); }

wxString WholeNumberText(double value) { return TextCodec::CFormat("%.0f", value); }

}  // namespace PreferencesRules
