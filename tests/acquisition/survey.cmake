# The survey types (roll-along, optimum offset, common offset) through the acquisition cycle with
# the harness and the fake driver; the noise monitor's model without a window; and the noise
# monitor's readings end to end against boardsim, primary and the real libkestrane.so.
if(TARGET acquisition AND TARGET acq_cycle_harness)
  quarlo_add_test(NAME acq_rules_survey SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rules_survey.cpp
                  LIBS acq_harness_main acq_cycle_harness acq_fake_kestrane NOMAIN LABELS unit tsan)
  set_property(TEST acq_rules_survey PROPERTY ENVIRONMENT_MODIFICATION "DISPLAY=unset:")

  quarlo_add_test(NAME noise_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_noise_model.cpp
                  LIBS acq_harness_main acq_harness acq_fake_kestrane NOMAIN)
  set_property(TEST noise_model PROPERTY ENVIRONMENT_MODIFICATION "DISPLAY=unset:")

  if(TARGET kestrane AND TARGET primary AND TARGET boardsim)
    quarlo_add_test(NAME acq_e2e_noise SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_e2e_noise.cpp
                    LIBS acq_harness_main acq_harness acquisition kestrane NOMAIN NETNS LABELS e2e TIMEOUT 180)
    target_compile_definitions(acq_e2e_noise PRIVATE
      QUARLO_PRIMARY_BIN="$<TARGET_FILE:primary>" QUARLO_BOARDSIM_BIN="$<TARGET_FILE:boardsim>")
    add_dependencies(acq_e2e_noise primary boardsim)
    set_property(TEST acq_e2e_noise PROPERTY ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
  endif()
endif()
