# The preferences and quick backup dialogs' decisions without a window: the number fields, the
# plot colour tables, the backup target and mode and their settings group, and the listing of
# removable media from a mounts table. Also run under the sanitizers.
if(TARGET display)
  quarlo_add_test(NAME display_preferences
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_preferences_rules.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/test_quick_backup_choice.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/test_drive_lister.cpp
                  LIBS display quarlo_test_support WX)
endif()
