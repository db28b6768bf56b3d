# The acquisition controller: unit tests against the scriptable fake driver (FakeKestrane, linked
# in place of libkestrane.so), and the end-to-end run against boardsim, primary and the real
# library in a network namespace of its own.
if(TARGET acquisition)
  add_library(acq_fake_kestrane STATIC ${CMAKE_CURRENT_LIST_DIR}/FakeKestrane.cpp)
  target_include_directories(acq_fake_kestrane PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR})

  foreach(topic controller setup stacking simulated_geophone)
    quarlo_add_test(NAME acq_${topic} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${topic}.cpp
                    LIBS acquisition acq_fake_kestrane quarlo_test_support WX)
  endforeach()
  # The external-arm callback arrives on a thread of its own.
  set_property(TEST acq_setup APPEND PROPERTY LABELS tsan)

  if(TARGET kestrane AND TARGET primary AND TARGET boardsim)
    quarlo_add_test(NAME acq_e2e_controller SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_e2e_controller.cpp
                    LIBS acquisition kestrane quarlo_test_support WX NETNS LABELS e2e TIMEOUT 180)
    target_compile_definitions(acq_e2e_controller PRIVATE
      QUARLO_PRIMARY_BIN="$<TARGET_FILE:primary>" QUARLO_BOARDSIM_BIN="$<TARGET_FILE:boardsim>")
    add_dependencies(acq_e2e_controller primary boardsim)
    # When each sample of a record was taken: DELAY and SAMPLE_INTERVAL against the boards' truth.
    quarlo_add_test(NAME acq_e2e_record_timing SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_e2e_record_timing.cpp
                    LIBS acquisition kestrane quarlo_test_support WX NETNS LABELS e2e TIMEOUT 180)
    target_compile_definitions(acq_e2e_record_timing PRIVATE
      QUARLO_PRIMARY_BIN="$<TARGET_FILE:primary>" QUARLO_BOARDSIM_BIN="$<TARGET_FILE:boardsim>")
    add_dependencies(acq_e2e_record_timing primary boardsim)
  endif()
endif()
