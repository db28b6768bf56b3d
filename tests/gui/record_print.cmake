# A record printed to a PostScript file and rendered by ghostscript.
if(TARGET quarlo_gui)
  quarlo_add_test(NAME gui_record_print
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_record_print.cpp
                  LIBS quarlo_gui quarlo_test_support GUI)
endif()
