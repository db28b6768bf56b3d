# The standard acquisition cycle: the nine states and the standard rules as one table of event x
# state cells and as scenarios (harness and fake driver), and the cycle end to end against
# boardsim, primary and the real libkestrane.so in a network namespace of its own.
if(TARGET acquisition AND TARGET acq_harness)
  add_library(acq_cycle_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/support/CycleHarness.cpp)
  target_link_libraries(acq_cycle_harness PUBLIC acq_harness)

  foreach(topic cycle_table cycle_scenarios)
    quarlo_add_test(NAME acq_${topic} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${topic}.cpp
                    LIBS acq_harness_main acq_cycle_harness acq_fake_kestrane NOMAIN LABELS unit tsan)
    set_property(TEST acq_${topic} PROPERTY ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
  endforeach()

  if(TARGET kestrane AND TARGET primary AND TARGET boardsim)
    quarlo_add_test(NAME acq_e2e_cycle SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_e2e_cycle.cpp
                    LIBS acq_harness_main acq_cycle_harness kestrane NOMAIN NETNS LABELS e2e TIMEOUT 240)
    target_compile_definitions(acq_e2e_cycle PRIVATE
      QUARLO_PRIMARY_BIN="$<TARGET_FILE:primary>" QUARLO_BOARDSIM_BIN="$<TARGET_FILE:boardsim>")
    add_dependencies(acq_e2e_cycle primary boardsim)
    set_property(TEST acq_e2e_cycle PROPERTY ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
    quarlo_add_test(NAME acq_e2e_board_faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_e2e_board_faults.cpp
                    LIBS acq_harness_main acq_cycle_harness kestrane NOMAIN NETNS LABELS e2e TIMEOUT 300)
    target_compile_definitions(acq_e2e_board_faults PRIVATE
      QUARLO_PRIMARY_BIN="$<TARGET_FILE:primary>" QUARLO_BOARDSIM_BIN="$<TARGET_FILE:boardsim>")
    add_dependencies(acq_e2e_board_faults primary boardsim)
    set_property(TEST acq_e2e_board_faults PROPERTY ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
  endif()
endif()
