# The acquisition setup dialog's live handlers and the new acquisition, header info and FIR
# filter dialogs under Xvfb, against the fake driver (linked in place of libkestrane.so); and the
# live handlers end to end against boardsim, primary and the real libkestrane.so.
if(TARGET quarlo_gui AND TARGET acq_fake_kestrane)
  quarlo_add_test(NAME gui_setup_live SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_setup_live.cpp
                  LIBS quarlo_gui acq_fake_kestrane quarlo_test_support GUI)
endif()
if(TARGET quarlo_gui)
  quarlo_add_test(NAME gui_setup_dialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_setup_dialogs.cpp
                  LIBS quarlo_gui quarlo_test_support GUI)
endif()
if(TARGET quarlo_gui AND TARGET kestrane AND TARGET primary AND TARGET boardsim)
  quarlo_add_test(NAME gui_e2e_setup_live SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_e2e_setup_live.cpp
                  LIBS quarlo_gui kestrane quarlo_test_support GUI NETNS LABELS gui e2e TIMEOUT 180)
  target_compile_definitions(gui_e2e_setup_live PRIVATE
    QUARLO_PRIMARY_BIN="$<TARGET_FILE:primary>" QUARLO_BOARDSIM_BIN="$<TARGET_FILE:boardsim>")
  add_dependencies(gui_e2e_setup_live primary boardsim)
endif()
