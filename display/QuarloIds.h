// The command and window ids of the operator's program: one table for the main window, the record
// and acquisition windows, the state machine's posts, the key filters, the dialogs and the
// on-screen keyboard. The toolkit's stock ids (wxID_NEW 5002, wxID_SAVE 5003, ...) keep their own
// numbers and are not repeated here.
#pragma once

// X(name, value), in the order of the numbers. ID_ANALYZER_UNIT and ID_LAYOUT_UNITS share 6181:
// the velocity dialog and the layout geometry dialog each have one unit choice, never together.
#define QUARLO_COMMAND_IDS(X)                  \
  /* file manager buttons */                   \
  X(ID_FILEMGR_COPY, 256)                      \
  X(ID_FILEMGR_DELETE, 257)                    \
  X(ID_FILEMGR_MKDIR, 258)                     \
  X(ID_FILEMGR_RMDIR, 259)                     \
  X(ID_FILEMGR_SELECT_ALL, 260)                \
  X(ID_FILEMGR_DESELECT_ALL, 261)              \
  /* layout helper fields: row (id-4096)/3 */  \
  X(ID_HELPER_START_X, 4096)                   \
  X(ID_HELPER_START_Y, 4097)                   \
  X(ID_HELPER_START_Z, 4098)                   \
  X(ID_HELPER_END_X, 4099)                     \
  X(ID_HELPER_END_Y, 4100)                     \
  X(ID_HELPER_END_Z, 4101)                     \
  X(ID_HELPER_SEPARATION_X, 4102)              \
  X(ID_HELPER_SEPARATION_Y, 4103)              \
  X(ID_HELPER_SEPARATION_Z, 4104)              \
  /* receiver spread accelerator commands */   \
  X(ID_SPREAD_HELPER, 4710)                    \
  X(ID_SPREAD_REVERSE_GROUP_1, 4711)           \
  X(ID_SPREAD_REVERSE_GROUP_2, 4712)           \
  X(ID_SPREAD_REVERSE_GROUP_3, 4713)           \
  X(ID_SPREAD_REVERSE_GROUP_4, 4714)           \
  /* main window, record windows, commands */  \
  X(ID_LOG_TEXT, 6000)                         \
  X(ID_LOG_WINDOW, 6001)                       \
  X(ID_HORIZONTAL_SPLITTER, 6002)              \
  X(ID_VERTICAL_SPLITTER, 6003)                \
  X(ID_RECORD_VIEW, 6004)                      \
  X(ID_TRACE_VIEW, 6005)                       \
  X(ID_FREQUENCY_VIEW, 6006)                   \
  X(ID_CHANGE_WORKING_DIR, 6007)               \
  X(ID_FILE_MANAGER, 6008)                     \
  X(ID_PREFERENCES, 6009)                      \
  X(ID_CLOSE_ALL, 6010)                        \
  X(ID_REBOOT, 6011)                           \
  X(ID_POWER_OFF, 6012)                        \
  X(ID_AUTO_SHUTDOWN, 6013)                    \
  X(ID_RECORD_SAVED, 6014)                     \
  X(ID_EDIT_HEADER_INFO, 6015)                 \
  X(ID_EDIT_LOCATIONS, 6016)                   \
  X(ID_VIEW_TOOLBAR, 6017)                     \
  X(ID_VIEW_LOGGING, 6018)                     \
  X(ID_VIEW_DETAILS, 6019)                     \
  X(ID_GOTO_TRACE, 6020)                       \
  X(ID_REPLACE_TRACE, 6021)                    \
  X(ID_VIEW_OPTIONS, 6022)                     \
  X(ID_SETUP_SAMPLING, 6024)                   \
  X(ID_SETUP_TRIG, 6025)                       \
  X(ID_SETUP_RECEIVER_SPREAD, 6026)            \
  X(ID_SETUP_LAYOUT_GEOMETRY, 6027)            \
  X(ID_SETUP_HEADER_INFO, 6028)                \
  X(ID_SETUP_NOISE_MONITOR, 6029)              \
  X(ID_SETUP_FILTERS, 6030)                    \
  X(ID_SYSTEM_INFO, 6031)                      \
  X(ID_ABOUT, 6032)                            \
  X(ID_LANGUAGE, 6034)                         \
  /* preferences dialog */                     \
  X(ID_PREFS_NEXT_RECORD, 6035)                \
  X(ID_PREFS_NEXT_PROJECT, 6036)               \
  X(ID_PREFS_PRINTOUT_STRETCH, 6037)           \
  X(ID_PREFS_RECEIVER_IMPEDANCE, 6038)         \
  X(ID_PREFS_RECEIVER_SENSITIVITY, 6039)       \
  /* header info dialog */                     \
  X(ID_HEADER_CLIENT, 6040)                    \
  X(ID_HEADER_COMPANY, 6041)                   \
  X(ID_HEADER_JOB_ID, 6042)                    \
  X(ID_HEADER_OBSERVER, 6043)                  \
  X(ID_HEADER_NOTE, 6044)                      \
  /* acquisition setup: Setup and Trig pages */ \
  X(ID_ACQSETUP_SAMPLE_INTERVAL, 6046)         \
  X(ID_ACQSETUP_NO_OF_SAMPLES, 6047)           \
  X(ID_ACQSETUP_REC_TIME, 6048)                \
  X(ID_ACQSETUP_DELAY, 6050)                   \
  X(ID_ACQSETUP_DELAY_RANGE, 6051)             \
  X(ID_ACQSETUP_NO_OF_STACKS, 6052)            \
  X(ID_ACQSETUP_STACK_MODE, 6053)              \
  X(ID_ACQSETUP_REARM_MODE, 6054)              \
  X(ID_ACQSETUP_INPUT_GAIN, 6055)              \
  X(ID_ACQSETUP_INPUT_IMPEDANCE, 6056)         \
  X(ID_ACQSETUP_VOLTAGE_RANGE, 6057)           \
  X(ID_ACQSETUP_TRIG_INPUT_MODE, 6058)         \
  X(ID_ACQSETUP_TRIG_LEVEL, 6059)              \
  X(ID_ACQSETUP_TRIG_INDICATOR, 6060)          \
  X(ID_ACQSETUP_TRIG_OUTPUT_MODE, 6061)        \
  X(ID_ACQSETUP_ARM_INPUT_MODE, 6062)          \
  X(ID_ACQSETUP_ARM_OUTPUT_MODE, 6063)         \
  X(ID_ACQSETUP_ARM_VERIFY_LABEL, 6064)        \
  X(ID_ACQSETUP_ARM_VERIFY, 6065)              \
  X(ID_ACQSETUP_VERIFY_TIMEOUT_LABEL, 6066)    \
  X(ID_ACQSETUP_VERIFY_TIMEOUT, 6067)          \
  X(ID_ACQSETUP_NOISY_TRIG_WARNING, 6068)      \
  X(ID_ACQSETUP_NOISY_TRIG_TIME1, 6069)        \
  X(ID_ACQSETUP_NOISY_TRIG_TIME2, 6070)        \
  X(ID_ACQSETUP_NOISY_TRIG_LEVEL, 6071)        \
  X(ID_ACQSETUP_EARLY_TRIG_WARNING, 6072)      \
  /* acquisition setup: Noise page */          \
  X(ID_ACQSETUP_NOISE_MONITOR_STATUS, 6073)    \
  X(ID_ACQSETUP_NOISE_THRESHOLD, 6076)         \
  X(ID_ACQSETUP_SHOW_NOISE, 6077)              \
  X(ID_START_NOISE_MONITOR, 6078)              \
  X(ID_STOP_NOISE_MONITOR, 6079)               \
  X(ID_NOISE_ALERT, 6080)                      \
  X(ID_ACQSETUP_NOISE_GRAPH_MIN, 6081)         \
  X(ID_ACQSETUP_NOISE_GRAPH_MAX, 6082)         \
  X(ID_ACQSETUP_NOISE_PEAK_HOLD, 6083)         \
  /* receiver spread grids */                  \
  X(ID_SPREAD_GRID, 6084)                      \
  X(ID_SPREAD_HELPER_GRID, 6086)               \
  /* layout geometry dialog */                 \
  X(ID_LAYOUT_SOURCE_X, 6091)                  \
  X(ID_LAYOUT_SOURCE_Y, 6092)                  \
  X(ID_LAYOUT_SOURCE_Z, 6093)                  \
  X(ID_LAYOUT_SOURCE_MOVEUP_X, 6094)           \
  X(ID_LAYOUT_SOURCE_MOVEUP_Y, 6095)           \
  X(ID_LAYOUT_SOURCE_MOVEUP_Z, 6096)           \
  X(ID_LAYOUT_RECEIVER_MOVEUP_X, 6097)         \
  X(ID_LAYOUT_RECEIVER_MOVEUP_Y, 6098)         \
  X(ID_LAYOUT_RECEIVER_MOVEUP_Z, 6099)         \
  X(ID_LAYOUT_GRID, 6100)                      \
  X(ID_LAYOUT_REF_MOVEUP_X, 6101)              \
  X(ID_LAYOUT_REF_MOVEUP_Y, 6102)              \
  X(ID_LAYOUT_REF_MOVEUP_Z, 6103)              \
  X(ID_LAYOUT_REF_CHANNEL, 6104)               \
  X(ID_LAYOUT_SOURCE_TYPE, 6105)               \
  X(ID_LAYOUT_RECEIVER_TYPE, 6106)             \
  X(ID_LAYOUT_ROLL_REVERSE, 6109)              \
  X(ID_LAYOUT_NO_OF_TRACES, 6111)              \
  X(ID_LAYOUT_ROLL_STEP, 6112)                 \
  /* acquisition setup: Filters page */        \
  X(ID_ACQSETUP_LOWCUT, 6113)                  \
  X(ID_ACQSETUP_LOWCUT_SLOPE, 6114)            \
  X(ID_ACQSETUP_LOWCUT_FREQ_12DB, 6115)        \
  X(ID_ACQSETUP_LOWCUT_FREQ_24DB, 6116)        \
  X(ID_ACQSETUP_NOTCH, 6117)                   \
  X(ID_ACQSETUP_CALIBRATED_DC, 6118)           \
  X(ID_ACQSETUP_MEASURED_DC, 6119)             \
  /* go-to-trace and view options dialogs */   \
  X(ID_GOTO_TRACE_NUMBER, 6120)                \
  X(ID_VIEWOPT_MODE, 6121)                     \
  X(ID_VIEWOPT_TRACE_STYLE, 6127)              \
  X(ID_VIEWOPT_TIME_COMPRESSION, 6128)         \
  X(ID_VIEWOPT_SCALE_FACTOR, 6129)             \
  X(ID_VIEWOPT_CLIP, 6130)                     \
  X(ID_VIEWOPT_REMOVE_DC, 6131)                \
  X(ID_VIEWOPT_TIC_LINES, 6132)                \
  X(ID_VIEWOPT_GLOBAL_SCALING, 6133)           \
  X(ID_VIEWOPT_AGC_WINDOW, 6134)               \
  X(ID_VIEWOPT_AVERAGE, 6135)                  \
  X(ID_VIEWOPT_ATTENUATION, 6136)              \
  X(ID_VIEWOPT_LOGARITHMIC, 6137)              \
  X(ID_VIEWOPT_LINEAR_RANGE, 6138)             \
  X(ID_VIEWOPT_TRACES_TO_DISPLAY, 6139)        \
  X(ID_VIEWOPT_LAYOUT_GEOMETRY, 6140)          \
  X(ID_VIEWOPT_WINDOW_FUNC, 6141)              \
  X(ID_VIEWOPT_MAX_FREQ, 6142)                 \
  X(ID_VIEWOPT_DYNAMIC_RANGE, 6143)            \
  X(ID_VIEWOPT_ADC_UNIT, 6144)                 \
  /* picks and processing */                   \
  X(ID_FIRST_BREAKS_MENU, 6145)                \
  X(ID_AUTO_PICK, 6146)                        \
  X(ID_CLEAR_PICKS, 6147)                      \
  X(ID_LOAD_PICKS, 6148)                       \
  X(ID_SAVE_PICKS, 6149)                       \
  X(ID_FIR_FILTER, 6150)                       \
  X(ID_FIR_TYPE, 6151)                         \
  X(ID_FIR_LOWPASS, 6152)                      \
  X(ID_FIR_HIGHPASS, 6153)                     \
  X(ID_FIR_BAND_LOW, 6154)                     \
  X(ID_FIR_BAND_HIGH, 6155)                    \
  X(ID_FIR_LENGTH, 6156)                       \
  X(ID_FIR_WINDOW, 6157)                       \
  X(ID_MOVING_AVERAGE, 6158)                   \
  X(ID_UNFILTER, 6159)                         \
  X(ID_CROSS_CORRELATE, 6160)                  \
  /* acquisition actions */                    \
  X(ID_ARM, 6161)                              \
  X(ID_FORCE_TRIG, 6162)                       \
  X(ID_GEOPHONE_TEST, 6163)                    \
  X(ID_DISARM, 6164)                           \
  X(ID_NEWACQ_MODE, 6165)                      \
  X(ID_NEWACQ_TRACES, 6166)                    \
  X(ID_PICKFILE_EXTENSION, 6169)               \
  X(ID_PICKFILE_FORMAT, 6170)                  \
  X(ID_PICKFILE_NAME, 6171)                    \
  X(ID_PREFS_SAVE_FORMAT, 6172)                \
  /* timers */                                 \
  X(ID_NOISE_UPDATE_TIMER, 6173)               \
  X(ID_NOISE_ALERT_TIMER, 6174)                \
  X(ID_KEY_TIMER, 6175)                        \
  X(ID_MONITOR_TIMER, 6176)                    \
  X(ID_ACQSETUP_TRIG_TEST_TIMER, 6177)         \
  X(ID_PREFS_PROMPT_BEFORE_EXIT, 6178)         \
  /* velocity analysis */                      \
  X(ID_VELOCITY_ANALYSIS, 6179)                \
  X(ID_ANALYZER_SEPARATION, 6180)              \
  X(ID_ANALYZER_UNIT, 6181)                    \
  X(ID_LAYOUT_UNITS, 6181)                     \
  X(ID_ANALYZER_VELOCITY, 6182)                \
  X(ID_DATA_STACKED, 6183)                     \
  X(ID_PREFS_DEFAULT_COLOURS, 6184)            \
  X(ID_PREFS_ACTIVE_BACKGROUND_COLOUR, 6185)   \
  X(ID_PREFS_BACKGROUND_COLOUR, 6186)          \
  X(ID_PREFS_FOREGROUND_COLOUR, 6187)          \
  X(ID_PREFS_MARKER_COLOUR, 6188)              \
  /* acquisition window */                     \
  X(ID_RUN_GEOPHONE_TEST, 6189)                \
  X(ID_END_GEOPHONE_TEST, 6190)                \
  X(ID_ACTIONS_MENU, 6191)                     \
  X(ID_CLEAR_TRACES_MENU, 6192)                \
  X(ID_CLEAR_ALL_TRACES, 6193)                 \
  X(ID_CLEAR_ACTIVE_TRACES, 6194)              \
  X(ID_CLEAR_CURRENT_TRACE, 6195)              \
  X(ID_SAVE_GEOPHONE_TEST, 6196)               \
  X(ID_CLEAR_TRACES_POPUP, 6206)               \
  X(ID_KEYBOARD_HELP, 6208)                    \
  X(ID_ACQSETUP_SAVE, 6209)                    \
  X(ID_ACQSETUP_LOAD, 6210)                    \
  X(ID_ACQSETUP_DEFAULT, 6211)                 \
  X(ID_QUICK_BACKUP, 6212)                     \
  X(ID_BACKUP_TARGET, 6213)                    \
  X(ID_BACKUP_MODE, 6214)                      \
  /* on-screen keyboard */                     \
  X(ID_KEY_1, 1001000)                         \
  X(ID_KEY_2, 1001001)                         \
  X(ID_KEY_3, 1001002)                         \
  X(ID_KEY_4, 1001003)                         \
  X(ID_KEY_5, 1001004)                         \
  X(ID_KEY_6, 1001005)                         \
  X(ID_KEY_7, 1001006)                         \
  X(ID_KEY_8, 1001007)                         \
  X(ID_KEY_9, 1001008)                         \
  X(ID_KEY_0, 1001009)                         \
  X(ID_KEY_PLUS, 1001010)                      \
  X(ID_KEY_QUESTION, 1001011)                  \
  X(ID_KEY_Q, 1001012)                         \
  X(ID_KEY_W, 1001013)                         \
  X(ID_KEY_E, 1001014)                         \
  X(ID_KEY_R, 1001015)                         \
  X(ID_KEY_T, 1001016)                         \
  X(ID_KEY_Y, 1001017)                         \
  X(ID_KEY_U, 1001018)                         \
  X(ID_KEY_I, 1001019)                         \
  X(ID_KEY_O, 1001020)                         \
  X(ID_KEY_P, 1001021)                         \
  X(ID_KEY_LESS, 1001022)                      \
  X(ID_KEY_A, 1001023)                         \
  X(ID_KEY_S, 1001024)                         \
  X(ID_KEY_D, 1001025)                         \
  X(ID_KEY_F, 1001026)                         \
  X(ID_KEY_G, 1001027)                         \
  X(ID_KEY_H, 1001028)                         \
  X(ID_KEY_J, 1001029)                         \
  X(ID_KEY_K, 1001030)                         \
  X(ID_KEY_L, 1001031)                         \
  X(ID_KEY_Z, 1001032)                         \
  X(ID_KEY_X, 1001033)                         \
  X(ID_KEY_C, 1001034)                         \
  X(ID_KEY_V, 1001035)                         \
  X(ID_KEY_B, 1001036)                         \
  X(ID_KEY_N, 1001037)                         \
  X(ID_KEY_M, 1001038)

// Built from the table above, so a new id is added there and nowhere else. The enum is unscoped
// with int beneath it, which lets an id pass as a plain int wherever the toolkit wants a window or
// command id, and gives room for the keyboard ids from 1001000, which do not fit into 16 bits. A
// name used twice stops the build, but a number used twice is accepted silently, as 6181 is, so a
// new number has to be checked by hand. Two names with one number cannot both be case labels of
// the same switch.
enum QuarloId : int {
// Turns a row of the table into one enumerator: the first becomes "ID_FILEMGR_COPY = 256,". The
// comma after the last one is allowed in an enum. Every value is written out rather than counted
// up, so removing a row or leaving a gap, as at 6023 and 6033, does not shift the ids after it.
// The helper macro is undefined right after use, which keeps its name out of the files that
// include this header.
#define QUARLO_ID_ENUMERATOR(name, value) name = value,
  // The backslashes join the whole table into one logical line. Its group headings must therefore
  // be block comments: a comment with two slashes would run on through the backslash and swallow
  // the rows below it. A row added at the very end also needs a backslash put on the row that was
  // last before. New numbers should stay clear of 4999 to 5999, the range the toolkit keeps for
  // its stock ids; the table has none there.
  QUARLO_COMMAND_IDS(QUARLO_ID_ENUMERATOR)
#undef QUARLO_ID_ENUMERATOR
};

// The table as data, for lookups by number and for the tests.
struct QuarloIdEntry {
  // The enumerator's spelling, made by the # operator, for instance "ID_ARM". It points to a
  // string literal, which lives as long as the program, so entries can be copied freely and
  // nothing has to be released.
  const char* name;
  // The number the enumerator has, kept as int so that it compares directly with an id from an
  // event. In some groups the number itself carries meaning: for the layout helper fields, 4100
  // gives (4100 - 4096) / 3 = row 1 with remainder 1, the Y field of the end row. Those nine
  // numbers must stay consecutive and in the order X, Y, Z.
  int value;
};

// Holds one entry per row of the table, in the same order, with the length taken from the table.
// There is no closing entry, so loops should use the array's own bounds. The numbers rise
// throughout, with 6181 appearing twice: a search from the front finds ID_ANALYZER_UNIT for it and
// never ID_LAYOUT_UNITS. The numbers have gaps, so an id cannot serve as an index. The keyboard
// keys follow the rows of the keyboard, not the alphabet, and ID_KEY_0 comes after ID_KEY_9, so a
// character cannot be computed from the distance to the first key.
inline constexpr QuarloIdEntry kQuarloIds[] = {
#define QUARLO_ID_ENTRY(name, value) {#name, value},
    QUARLO_COMMAND_IDS(QUARLO_ID_ENTRY)
#undef QUARLO_ID_ENTRY
};
