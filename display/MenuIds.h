// The command and window ids that the display model names: the windows of a record window, the
// commands of its context menus and the views' key timer. The values are those of the program's
// one id table; the window program's id header takes these from here.
#pragma once

inline constexpr int ID_HORIZONTAL_SPLITTER = 6002;
inline constexpr int ID_VERTICAL_SPLITTER = 6003;
inline constexpr int ID_RECORD_VIEW = 6004;
inline constexpr int ID_TRACE_VIEW = 6005;
inline constexpr int ID_FREQUENCY_VIEW = 6006;
inline constexpr int ID_VIEW_OPTIONS = 6022;
inline constexpr int ID_FIRST_BREAKS_MENU = 6145;
inline constexpr int ID_AUTO_PICK = 6146;
inline constexpr int ID_CLEAR_PICKS = 6147;
inline constexpr int ID_LOAD_PICKS = 6148;
inline constexpr int ID_SAVE_PICKS = 6149;
inline constexpr int ID_FIR_FILTER = 6150;
inline constexpr int ID_MOVING_AVERAGE = 6158;
inline constexpr int ID_UNFILTER = 6159;
inline constexpr int ID_CROSS_CORRELATE = 6160;
inline constexpr int ID_ARM = 6161;
inline constexpr int ID_FORCE_TRIG = 6162;
inline constexpr int ID_GEOPHONE_TEST = 6163;
inline constexpr int ID_DISARM = 6164;
inline constexpr int ID_KEY_TIMER = 6175;
inline constexpr int ID_VELOCITY_ANALYSIS = 6179;
inline constexpr int ID_ACTIONS_MENU = 6191;
inline constexpr int ID_CLEAR_TRACES_MENU = 6192;
inline constexpr int ID_CLEAR_ALL_TRACES = 6193;
inline constexpr int ID_CLEAR_ACTIVE_TRACES = 6194;
inline constexpr int ID_CLEAR_CURRENT_TRACE = 6195;
