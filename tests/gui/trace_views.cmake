# The record window's lower panes and its dialogs: the trace and frequency views, the pick file
# dialog and the text file viewer.
if(TARGET quarlo_gui)
  foreach(topic trace_views pickfile_and_text_dialogs)
    quarlo_add_test(NAME gui_${topic} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${topic}.cpp
                    LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI)
  endforeach()
endif()
