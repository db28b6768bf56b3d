# The acquisition setup dialog under Xvfb, against the fake driver (linked in place of
# libkestrane.so), with its control tree's golden file in tests/data/golden/.
if(TARGET quarlo_gui AND TARGET acq_fake_kestrane)
  quarlo_add_test(NAME gui_acquisition_setup
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_acquisition_setup_dialog.cpp
                  LIBS quarlo_gui acq_fake_kestrane quarlo_test_support GUI)
endif()
