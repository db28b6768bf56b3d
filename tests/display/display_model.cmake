# The display model suites: view options, trace scaling, the spectrum's levels, the view rules and
# the menu models.
foreach(topic view_options trace_scaler spectrum_levels view_rules context_menus)
  quarlo_add_test(NAME display_test_${topic} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${topic}.cpp
                  LIBS display quarlo_test_support WX)
endforeach()
# The scaler shares a large record out among threads.
set_property(TEST display_test_trace_scaler APPEND PROPERTY LABELS tsan)
