// The entry point of the operator's program.
#include "gui/app/QuarloApp.h"

wxIMPLEMENT_APP(QuarloApp);
