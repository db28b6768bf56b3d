// The command and window ids that the display model names (the windows of a record window, the
// commands of its context menus, the views' key timer): those of the program's one id table,
// which is a header of its own and needs no window code.
#pragma once

#include "display/QuarloIds.h"
