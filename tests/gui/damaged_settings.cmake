# Damaged stored values of every kind, loaded by their owners: the box that names them and the
# file written back.
if(TARGET quarlo_gui)
  quarlo_add_test(NAME gui_damaged_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_damaged_settings.cpp
                  LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI)
endif()
