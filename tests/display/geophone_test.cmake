# The geophone test's analysis, statistics, report and sample count, without a window. The
# ThreadSanitizer build runs only the channels shared out among threads.
if(TARGET display)
  if(QUARLO_TSAN)
    quarlo_add_test(NAME display_geophone_analysis
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_geophone_analysis.cpp
                    LIBS display quarlo_test_support WX LABELS unit tsan
                    ENV "GTEST_FILTER=*OnThreads*")
  else()
    quarlo_add_test(NAME display_geophone_analysis
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_geophone_analysis.cpp
                    LIBS display quarlo_test_support WX)
  endif()
endif()
