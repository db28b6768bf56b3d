# The instrument's own screen, 800 x 600 (tests/display-run with QUARLO_TEST_SCREEN): the dialogs
# and boxes the program shows fit it, and the power-off countdown shows above every window.
if(TARGET quarlo_gui AND TARGET acq_fake_kestrane)
  quarlo_add_test(NAME gui_small_screen
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_small_screen.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/MonitorTestKit.cpp
                  LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI
                  ENV "QUARLO_TEST_SCREEN=800x600x24")
  # Where the program's windows lie and how they are stacked: asked of the X server.
  find_package(X11 REQUIRED)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  target_link_libraries(gui_small_screen PRIVATE X11::X11 PkgConfig::GTK3)
endif()
# The built program on that screen with no window manager; each case in a process of its own.
quarlo_add_real_quarlo_test(NAME gui_real_small_screen
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_small_screen.cpp
                            LIBS records
                            ENV "QUARLO_TEST_SCREEN=800x600x24"
                                "GTEST_FILTER=*.TheCountdownShowsAboveTheSetupDialogWhichKeepsTheKeys")
if(TARGET gui_real_small_screen)
  set(case AFailedSaveShowsOneBoxWithItsCauseAndTheNextKeyReachesTheWindow)
  add_test(NAME gui_real_small_screen_failed_save
           COMMAND ${CMAKE_SOURCE_DIR}/tests/netns-run ${CMAKE_SOURCE_DIR}/tests/display-run
                   $<TARGET_FILE:gui_real_small_screen>)
  set_tests_properties(gui_real_small_screen_failed_save PROPERTIES LABELS "e2e;gui" TIMEOUT 240
                       ENVIRONMENT "QUARLO_TEST_SCREEN=800x600x24;GTEST_FILTER=*.${case}")
  if(NOT QUARLO_HAVE_NETNS)
    set_tests_properties(gui_real_small_screen_failed_save PROPERTIES RESOURCE_LOCK fixed-ports)
  endif()
endif()
