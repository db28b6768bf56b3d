# Numbers typed into the built program's spin fields through the X server.
quarlo_add_real_quarlo_test(NAME gui_real_typed_numbers
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_typed_numbers.cpp
                            LIBS records)
# Slips of the finger in the built program's receiver spread and layout geometry grids.
quarlo_add_real_quarlo_test(NAME gui_real_grid_entries
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_grid_entries.cpp
                            LIBS records)
# A stored part-sample delay, a Job ID the files cannot hold and two traces on one channel, each
# kept or refused with a box; the record's delay, channels and scales against the simulator's
# truth and the geophone test's record.
quarlo_add_real_quarlo_test(NAME gui_real_record_truths
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_record_truths.cpp
                            LIBS records)
