// The window program's command ids that the acquisition engine queues on its target window or
// that its tests answer (ID_DATA_STACKED, the noise monitor, the geophone test, clearing traces).
// They live in the program's one id table; the stock ids wxID_SAVE, wxID_SAVEAS and wxID_REFRESH
// are wx's own.
#pragma once

#include "display/QuarloIds.h"
