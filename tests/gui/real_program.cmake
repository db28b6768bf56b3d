# The built Quarlo program on the whole instrument, driven from outside through the X server:
# keys, messages, saves and boards; and the automatic power-off.
quarlo_add_real_quarlo_test(NAME gui_real_program
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_program.cpp
                            LIBS records)
quarlo_add_real_quarlo_test(NAME gui_real_power_off
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_power_off.cpp
                            LIBS records)
# A roll-along then a standard record with the built program, every trace against the simulator's truth.
quarlo_add_real_quarlo_test(NAME gui_real_survey
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_survey.cpp LIBS records)
# What is no file (a FIFO named like a record), asked for on the command line and through File > Open.
quarlo_add_real_quarlo_test(NAME gui_real_open_files
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_open_files.cpp LIBS records)
# Keys and windows of the built program with no window manager: the focus it takes itself, its
# boxes' parents and the order of its windows.
quarlo_add_real_quarlo_test(NAME gui_real_keys_focus
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_keys_focus.cpp LIBS records)
# The built program started on damaged settings: it names what it replaced and takes a whole shot.
quarlo_add_real_quarlo_test(NAME gui_real_damaged_settings
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_damaged_settings.cpp
                            LIBS records TIMEOUT 600)
# A 24-trace roll-along of twelve records on the default signals: geophone channels only, each
# trace against the simulator's truth, each record dated by its own trigger.
quarlo_add_real_quarlo_test(NAME gui_real_records
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_records.cpp LIBS records TIMEOUT 480)
# Ctrl+S in optimum offset, then Ctrl+N and a standard record saved by itself: the next number,
# no question, both files against the simulator's truth.
quarlo_add_real_quarlo_test(NAME gui_real_record_numbers
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_record_numbers.cpp LIBS records)
# Records saved again (Ctrl+S, then F3, more shots or the stack's own save; Ctrl+S while armed),
# Save As closed, and working folders holding the next number's file, each survey type in a
# process of its own: no question, every file against the simulator's truth, no other file touched.
quarlo_add_real_quarlo_test(NAME gui_real_record_saves
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_record_saves.cpp LIBS records
                            CASES standard rollalong optimum)
# The geophone test on five boards of the default signals at 20 to 10000 us, each in a process of
# its own: every phone of 4.5 to 48 Hz damped 0.2 to 0.8 and a dead one against the simulator's
# truth; at 10000 us those below the boards' anti-alias corner (the filter takes the 40 and 48 Hz
# phones there, above the range searched or bent by it).
quarlo_add_real_quarlo_test(NAME gui_real_geophone_test
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_geophone_test.cpp LIBS records display
                            CASES 20us 100us 400us 1000us 2000us 4000us 10000us)
# Automatic first-break picks on three default shots at the sample intervals from 20 to 4000 us
# (at 10000 us a few near traces are still picked a sample late), filters off and on, each
# setting in a process of its own, every pick against the simulator's truth. About 20 s a case:
# the kit's boardsim ends a shot's recording after 0.2 s, so that 4096 samples at 4 ms take no
# 16 s.
quarlo_add_real_quarlo_test(NAME gui_real_auto_picks
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_auto_picks.cpp
                            LIBS records primary_core TIMEOUT 300
                            CASES 20usFiltersOff 20usFiltersOn 40usFiltersOff 40usFiltersOn
                                  100usFiltersOff 100usFiltersOn 200usFiltersOff 200usFiltersOn
                                  400usFiltersOff 400usFiltersOn 1000usFiltersOff 1000usFiltersOn
                                  2000usFiltersOff 2000usFiltersOn 4000usFiltersOff 4000usFiltersOn)
# A registry without a channel count, or with another than the boards', and a 28-trace layout:
# the boards' count is taken when they answer, at the start or later, and the layout records all
# its traces. Each case in a process of its own.
quarlo_add_real_quarlo_test(NAME gui_real_channel_count
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_channel_count.cpp
                            LIBS records TIMEOUT 300 CASES BoardsAtStart BoardsLate RegistryTwentyFour)
