# The application object, the main window and its status bar: the command id table (no window),
# the windows under Xvfb, and the built Quarlo program started as a process.
quarlo_add_test(NAME gui_command_ids SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_command_ids.cpp)
if(TARGET quarlo_gui)
  quarlo_add_test(NAME gui_main_window
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_main_window.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/test_status_bar.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/test_app_services.cpp
                  LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI)
endif()
if(TARGET quarlo_gui)
  # The program's own start-up in a test program, with an installation folder of its own.
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/app_startup)
  quarlo_add_test(NAME gui_app_startup
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_app_startup.cpp
                  LIBS quarlo_gui acquisition kestrane quarlo_test_support GUI
                  ENV QUARLO_PATH=${CMAKE_CURRENT_BINARY_DIR}/app_startup)
  # A key event made as the X server would send it, handed to the toolkit.
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  target_link_libraries(gui_app_startup PRIVATE PkgConfig::GTK3)
endif()
if(TARGET Quarlo)
  quarlo_add_test(NAME gui_quarlo_process
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_quarlo_process.cpp
                  LIBS quarlo_test_support GUI)
  add_dependencies(gui_quarlo_process Quarlo)
  target_compile_definitions(gui_quarlo_process PRIVATE QUARLO_PROGRAM="$<TARGET_FILE:Quarlo>")
endif()
