# The headless harness of the acquisition engine (a library the state-machine suites link: the
# stand-in windows, status field and modal boxes, the event loop) and its test main, and the
# suites of the machine's core: events and keys, the polls and the time-out.
if(TARGET acquisition)
  add_library(acq_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/support/Harness.cpp)
  target_include_directories(acq_harness PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(acq_harness PUBLIC acquisition quarlo_test_support GTest::gtest)

  add_library(acq_harness_main STATIC ${CMAKE_CURRENT_LIST_DIR}/support/acq_harness_main.cpp)
  target_link_libraries(acq_harness_main PUBLIC acq_harness)

  foreach(topic fsm_core polls)
    quarlo_add_test(NAME acq_${topic} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${topic}.cpp
                    LIBS acq_harness_main acq_harness acq_fake_kestrane NOMAIN LABELS unit tsan)
    # Headless: no display, even under xvfb-run.
    set_property(TEST acq_${topic} PROPERTY ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
  endforeach()

  if(QUARLO_BUILD_GUI)
    quarlo_add_test(NAME acq_keys_gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_keys_gui.cpp
                    LIBS acq_harness acq_fake_kestrane GUI)
  endif()
endif()
