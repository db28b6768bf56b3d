# A record printed to a PostScript file and rendered by ghostscript.
if(TARGET quarlo_gui)
  quarlo_add_test(NAME gui_record_print
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_record_print.cpp
                  LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI)
endif()
# The built program prints a record of four pages through its print dialog worked by keys alone.
quarlo_add_real_quarlo_test(NAME gui_real_print
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_print.cpp LIBS records)
