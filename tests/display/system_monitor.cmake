# The system monitor's tick, the System info and About texts and the translated formats, without
# a window.
if(TARGET display)
  quarlo_add_test(NAME display_system_monitor
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_system_monitor.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/test_system_reports.cpp
                  LIBS display quarlo_test_support WX)
endif()
