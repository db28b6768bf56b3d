# The main window's rules without a window: command enabling, start-up paths and the settings it
# keeps in the global configuration.
if(TARGET display)
  quarlo_add_test(NAME display_main_window
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_command_rules.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/test_startup_paths.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/test_main_window_settings.cpp
                  LIBS display quarlo_test_support WX)
endif()
