# The instrument's keys without a window: the on-screen keyboard's grid and characters, the key
# filters' rules and the digit accelerators.
if(TARGET display)
  quarlo_add_test(NAME display_keys
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_on_screen_keys.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/test_key_rules.cpp
                  LIBS display quarlo_test_support WX)
endif()
