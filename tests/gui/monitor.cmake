# The system monitor, the exit commands and the Help menu in the main window under Xvfb, with the
# scriptable driver in place of libkestrane.so.
if(TARGET quarlo_gui AND TARGET acq_fake_kestrane)
  quarlo_add_test(NAME gui_monitor SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_monitor.cpp
                  LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI)
endif()
