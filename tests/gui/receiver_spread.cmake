# The receiver spread grid, helper and dialog under Xvfb.
if(TARGET quarlo_gui)
  quarlo_add_test(NAME gui_receiver_spread
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_receiver_spread.cpp
                  LIBS quarlo_gui quarlo_test_support GUI)
endif()
