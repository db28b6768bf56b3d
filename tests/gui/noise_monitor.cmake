# The noise monitor's dialog and bar graph under Xvfb, against the fake driver (linked in place
# of libkestrane.so).
if(TARGET quarlo_gui AND TARGET acq_fake_kestrane)
  quarlo_add_test(NAME noise_gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_noise_monitor.cpp
                  LIBS quarlo_gui acq_fake_kestrane quarlo_test_support GUI)
endif()
