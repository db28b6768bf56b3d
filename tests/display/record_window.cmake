# The record window's window-free parts: the picture raster, the View Options dialog's mappings
# and the pick-file rules.
foreach(topic pixel_canvas view_options_form pick_file_rules)
  quarlo_add_test(NAME display_test_${topic} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${topic}.cpp
                  LIBS display quarlo_test_support WX)
endforeach()
