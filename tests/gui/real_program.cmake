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
# A 24-trace roll-along of twelve records on the default signals: geophone channels only, each
# trace against the simulator's truth, each record dated by its own trigger.
quarlo_add_real_quarlo_test(NAME gui_real_records
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_records.cpp LIBS records TIMEOUT 480)
