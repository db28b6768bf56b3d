# The record window: frame, record view, commands and the View Options dialog.
if(TARGET quarlo_gui)
  foreach(topic record_frame record_view record_commands view_option_dialog)
    quarlo_add_test(NAME gui_${topic} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${topic}.cpp
                    LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI)
  endforeach()
endif()
