# The dialog gallery under Xvfb on the instrument's 800 x 600 screen: every setup and geometry
# dialog on canned data, against the fake driver, with a screenshot and a golden control tree
# (tests/data/golden/gallery/) each.
if(TARGET quarlo_gui AND TARGET acq_fake_kestrane)
  quarlo_add_test(NAME dialog_gallery
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_dialog_gallery.cpp
                  LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI
                  ENV "QUARLO_TEST_SCREEN=800x600x24")
endif()
