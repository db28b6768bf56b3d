# The preferences, quick backup and file manager dialogs under Xvfb (the colour and page setup
# dialogs answered with wxTEST_DIALOG), with their control trees' golden files in
# tests/data/golden/ and their screenshots.
if(TARGET quarlo_gui AND TARGET acq_fake_kestrane)
  quarlo_add_test(NAME gui_preferences
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_preferences_dialog.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/test_quick_backup_dialog.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/test_file_manager_dialog.cpp
                  LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI)
endif()
