# The geophone test's analysis, statistics, report and sample count, without a window.
if(TARGET display)
  quarlo_add_test(NAME display_geophone_analysis
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_geophone_analysis.cpp
                  LIBS display quarlo_test_support WX)
endif()
