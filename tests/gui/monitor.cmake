# The system monitor, the exit commands and the Help menu in the main window under Xvfb, with the
# scriptable driver in place of libkestrane.so; and end to end against boardsim, primary on the
# battery library's stand-in and the real library, with the built Quarlo beside the window.
if(TARGET quarlo_gui AND TARGET acq_fake_kestrane)
  quarlo_add_test(NAME gui_monitor
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_monitor.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/MonitorTestKit.cpp
                  LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI)
endif()
if(TARGET quarlo_gui AND TARGET Quarlo AND TARGET kestrane AND TARGET primary AND TARGET boardsim
   AND TARGET susi)
  quarlo_add_test(NAME gui_monitor_e2e
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_monitor_e2e.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/MonitorTestKit.cpp
                  LIBS quarlo_gui acquisition kestrane quarlo_test_support GUI NETNS
                  LABELS e2e gui TIMEOUT 180)
  target_compile_definitions(gui_monitor_e2e PRIVATE
    QUARLO_PROGRAM="$<TARGET_FILE:Quarlo>" QUARLO_PRIMARY_BIN="$<TARGET_FILE:primary>"
    QUARLO_BOARDSIM_BIN="$<TARGET_FILE:boardsim>" QUARLO_SUSI_DIR="$<TARGET_FILE_DIR:susi>")
  add_dependencies(gui_monitor_e2e Quarlo primary boardsim susi)
endif()
