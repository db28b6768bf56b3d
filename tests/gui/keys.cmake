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
