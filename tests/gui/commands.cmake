# The main window's acquisition, setup, processing, view and print commands under Xvfb.
if(TARGET quarlo_gui)
  quarlo_add_test(NAME gui_main_commands
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_main_commands.cpp
                  LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI)
endif()
