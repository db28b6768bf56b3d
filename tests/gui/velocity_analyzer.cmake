# The velocity analyzer over the record view.
if(TARGET quarlo_gui)
  quarlo_add_test(NAME gui_velocity_analyzer
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_velocity_analyzer.cpp
                  LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI)
endif()
