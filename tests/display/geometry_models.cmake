# Window-free models of the spread and geometry editors: number reading, the layout helper and
# location grids, the trace_info.txt rows, the record geometry write-back, and the receiver
# spread keys, groups and rows.
quarlo_add_test(NAME display_test_number_text WX
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_number_text.cpp
  LIBS display)
quarlo_add_test(NAME display_test_geometry WX
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_layout_helper.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_location_grid.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_trace_info_rows.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_record_geometry.cpp
  LIBS display)
quarlo_add_test(NAME display_test_spread WX
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_spread_keys.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_spread_groups.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_receiver_spread_rows.cpp
  LIBS display)
