# The survey types on the real chain: a roll-along then a standard record, shot with the keys
# against boardsim, primary and the driver library.
if(TARGET quarlo_gui AND TARGET kestrane AND TARGET primary AND TARGET boardsim)
  quarlo_add_test(NAME gui_e2e_survey
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_e2e_survey.cpp
                  LIBS quarlo_gui acquisition kestrane quarlo_test_support GUI NETNS LABELS e2e gui TIMEOUT 300)
  target_compile_definitions(gui_e2e_survey PRIVATE
    QUARLO_PRIMARY_BIN="$<TARGET_FILE:primary>" QUARLO_BOARDSIM_BIN="$<TARGET_FILE:boardsim>")
  add_dependencies(gui_e2e_survey primary boardsim)
endif()
