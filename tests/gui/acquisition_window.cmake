# The acquisition window over a fake state machine (no driver listening): event routing, the
# actions, clearing traces, the noise monitor, a failed geophone test, the status field.
if(TARGET quarlo_gui)
  quarlo_add_test(NAME gui_acquisition_window
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_acquisition_window.cpp
                  LIBS quarlo_gui quarlo_test_support GUI)
endif()
