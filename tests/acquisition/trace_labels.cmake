# What the traces of saved records carry about their acquisition (the anti-alias filter), end to
# end against boardsim, primary and the real libkestrane.so in a network namespace of its own.
if(TARGET acq_cycle_harness AND TARGET display AND TARGET kestrane AND TARGET primary AND TARGET boardsim)
  quarlo_add_test(NAME acq_e2e_trace_filter SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_e2e_trace_filter.cpp
                  LIBS acq_harness_main acq_cycle_harness display kestrane NOMAIN NETNS LABELS e2e TIMEOUT 180)
  target_compile_definitions(acq_e2e_trace_filter PRIVATE
    QUARLO_PRIMARY_BIN="$<TARGET_FILE:primary>" QUARLO_BOARDSIM_BIN="$<TARGET_FILE:boardsim>")
  add_dependencies(acq_e2e_trace_filter primary boardsim)
  set_property(TEST acq_e2e_trace_filter PROPERTY ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
endif()
