# The acquisition setup dialog's decisions without a window (choice tables, rules, delay range and
# record-time texts); also run under the sanitizers.
if(TARGET display)
  quarlo_add_test(NAME display_acquisition_setup
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_acquisition_setup_tables.cpp
                  LIBS display quarlo_test_support WX)
endif()
