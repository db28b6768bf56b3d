# A project's trace window and its files without a window: paging arithmetic, the project's
# limit, trace-file names and the trace-files directory kept inside the project's folder.
if(TARGET display)
  quarlo_add_test(NAME display_project_files
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_trace_window.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/test_project_files.cpp
                  LIBS display quarlo_test_support WX)
endif()
