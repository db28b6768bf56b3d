// The window program's command ids that the acquisition engine queues on its target window or
// that its tests answer (the stock ids wxID_SAVE, wxID_SAVEAS and wxID_REFRESH are wx's own).
#pragma once

enum AcquisitionCommandId {
  ID_START_NOISE_MONITOR = 6078,
  ID_STOP_NOISE_MONITOR = 6079,
  ID_DATA_STACKED = 6183,
  ID_RUN_GEOPHONE_TEST = 6189,
  ID_END_GEOPHONE_TEST = 6190,
  ID_CLEAR_ALL_TRACES = 6193,
  ID_CLEAR_ACTIVE_TRACES = 6194,
  ID_CLEAR_CURRENT_TRACE = 6195,
  ID_CLEAR_TRACES_POPUP = 6206,
};
