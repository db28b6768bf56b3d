# The velocity line and the printed record's layout, without a window.
if(TARGET display)
  quarlo_add_test(NAME display_velocity_print
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_velocity_line.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/test_print_layout.cpp
                  LIBS display quarlo_test_support WX)
endif()
