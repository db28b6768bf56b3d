# The acquisition window over a fake state machine (no driver listening): event routing, the
# actions, clearing traces, the noise monitor, a failed geophone test, the status field.
# Nothing listens in its own network namespace: the driver library finds no server.
if(TARGET quarlo_gui AND TARGET kestrane)
  quarlo_add_test(NAME gui_acquisition_window
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_acquisition_window.cpp
                  LIBS quarlo_gui acquisition kestrane quarlo_test_support GUI NETNS)
endif()
# The acquisition window's heap through a whole cycle at the largest record, simulated data: at
# most 2.1 times the record's doubles at every moment. Each stacking mode in a process of its own.
if(TARGET quarlo_gui AND TARGET kestrane)
  quarlo_add_test(NAME gui_acquisition_memory
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_acquisition_memory.cpp
                  LIBS quarlo_gui acquisition kestrane quarlo_test_support GUI NETNS
                  ENV "GTEST_FILTER=*.AutomaticStacking*")
  add_test(NAME gui_acquisition_memory_preview
           COMMAND ${CMAKE_SOURCE_DIR}/tests/netns-run ${CMAKE_SOURCE_DIR}/tests/display-run
                   $<TARGET_FILE:gui_acquisition_memory>)
  set_tests_properties(gui_acquisition_memory_preview PROPERTIES LABELS gui TIMEOUT 300
                       ENVIRONMENT "GTEST_FILTER=*.PreviewStacking*")
  if(NOT QUARLO_HAVE_NETNS)
    set_tests_properties(gui_acquisition_memory_preview PROPERTIES RESOURCE_LOCK fixed-ports)
  endif()
endif()
if(TARGET quarlo_gui AND TARGET kestrane AND TARGET primary AND TARGET boardsim)
  quarlo_add_test(NAME gui_e2e_acquisition_window
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_e2e_acquisition_window.cpp
                  LIBS quarlo_gui acquisition kestrane quarlo_test_support GUI NETNS LABELS e2e gui TIMEOUT 300
                  ENV "GTEST_FILTER=*.GeophoneTestThenTwoStackedShots")
  target_compile_definitions(gui_e2e_acquisition_window PRIVATE
    QUARLO_PRIMARY_BIN="$<TARGET_FILE:primary>" QUARLO_BOARDSIM_BIN="$<TARGET_FILE:boardsim>")
  add_dependencies(gui_e2e_acquisition_window primary boardsim)
  set(more_cases "gui_e2e_acquisition_window:AnAutomaticSaveNamesItsFileAndItsStackStaysOnScreenUntilTheNextShot"
      "gui_e2e_acquisition_window:CtrlSInOptimumOffsetSavesTheRecordAndClosingAsksNothing"
      "gui_e2e_acquisition_window:TheTenthGeophoneTestReplacesTheOldestPairWhole")
  # The full card is a small file system mounted in a mount namespace of the test's own.
  add_test(NAME gui_e2e_acquisition_window_AGeophoneTestOnAFullCardKeepsNeitherFileAndSaysWhyOnce
           COMMAND ${CMAKE_SOURCE_DIR}/tests/netns-run ${CMAKE_SOURCE_DIR}/tests/mountns-run
                   ${CMAKE_SOURCE_DIR}/tests/display-run $<TARGET_FILE:gui_e2e_acquisition_window>)
  set_tests_properties(gui_e2e_acquisition_window_AGeophoneTestOnAFullCardKeepsNeitherFileAndSaysWhyOnce
                       PROPERTIES LABELS "e2e;gui" TIMEOUT 300
                       ENVIRONMENT "GTEST_FILTER=*.AGeophoneTestOnAFullCardKeepsNeitherFileAndSaysWhyOnce")
  if(NOT QUARLO_HAVE_NETNS)
    set_tests_properties(gui_e2e_acquisition_window_AGeophoneTestOnAFullCardKeepsNeitherFileAndSaysWhyOnce
                         PROPERTIES RESOURCE_LOCK fixed-ports)
  endif()
  foreach(entry ${more_cases})
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 program)
    list(GET parts 1 case)
    add_test(NAME ${program}_${case}
             COMMAND ${CMAKE_SOURCE_DIR}/tests/netns-run ${CMAKE_SOURCE_DIR}/tests/display-run $<TARGET_FILE:${program}>)
    set_tests_properties(${program}_${case} PROPERTIES LABELS "e2e;gui" TIMEOUT 300
                         ENVIRONMENT "GTEST_FILTER=*.${case}:*/${case}")
    if(NOT QUARLO_HAVE_NETNS)
      set_tests_properties(${program}_${case} PROPERTIES RESOURCE_LOCK fixed-ports)
    endif()
  endforeach()
endif()
