# The built program's roll-along of 12 traces over the 24 geophone channels: thirteen positions,
# the spread moved up, the roll started again; every trace against the simulator's truth.
quarlo_add_real_quarlo_test(NAME gui_real_roll_along
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_roll_along.cpp LIBS records)
