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
# A registry without a channel count and a 28-trace layout: the boards' count is taken when they
# answer, at the start or later, and the layout records all its traces.
quarlo_add_real_quarlo_test(NAME gui_real_channel_count
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_channel_count.cpp
                            LIBS records TIMEOUT 300)
