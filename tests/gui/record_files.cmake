# Record files and projects from the main window under Xvfb: open, save, close, projects and
# their trace files, go-to and replace trace, the progress dialog.
if(TARGET quarlo_gui)
  quarlo_add_test(NAME gui_record_files
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_record_files.cpp
                  LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI)
endif()
if(TARGET quarlo_gui)
  quarlo_add_test(NAME gui_projects
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_projects.cpp
                  LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI)
endif()
