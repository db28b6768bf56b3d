# The instrument's keys under Xvfb: the on-screen keyboard.
if(TARGET quarlo_gui)
  quarlo_add_test(NAME gui_keys
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_virtual_keyboard.cpp
                  LIBS quarlo_gui quarlo_test_support GUI)
endif()
