# The instrument's keys under Xvfb: the on-screen keyboard, the key filters and the main
# window's key hook.
if(TARGET quarlo_gui)
  quarlo_add_test(NAME gui_keys
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_virtual_keyboard.cpp
                  LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI)
endif()
if(TARGET quarlo_gui)
  quarlo_add_test(NAME gui_key_filters
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_key_filters.cpp
                  LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI)
endif()
# A shot taken with the keys against boardsim, primary and the driver library.
if(TARGET quarlo_gui AND TARGET kestrane AND TARGET primary AND TARGET boardsim)
  quarlo_add_test(NAME gui_e2e_keys
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_e2e_keys.cpp
                  LIBS quarlo_gui acquisition kestrane quarlo_test_support GUI NETNS LABELS e2e gui TIMEOUT 300)
  target_compile_definitions(gui_e2e_keys PRIVATE
    QUARLO_PRIMARY_BIN="$<TARGET_FILE:primary>" QUARLO_BOARDSIM_BIN="$<TARGET_FILE:boardsim>")
  add_dependencies(gui_e2e_keys primary boardsim)
endif()
