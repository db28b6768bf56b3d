# The built Quarlo program on the whole instrument, driven from outside through the X server.
quarlo_add_real_quarlo_test(NAME gui_real_program
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_program.cpp
                            LIBS records)
