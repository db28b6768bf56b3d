# The survey geometry dialogs under Xvfb: the location grid with its layout helper, the layout
# geometry dialog, and the record geometry dialog over records and fixture projects; golden
# control trees in tests/data/golden/.
if(TARGET quarlo_gui)
  quarlo_add_test(NAME gui_layout_grid
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_layout_grid.cpp
                  LIBS quarlo_gui quarlo_test_support GUI)
  quarlo_add_test(NAME gui_layout_geometry
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_layout_geometry_dialog.cpp
                  LIBS quarlo_gui quarlo_test_support GUI)
  quarlo_add_test(NAME gui_record_geometry
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_record_geometry_dialog.cpp
                  LIBS quarlo_gui quarlo_test_support GUI)
endif()
