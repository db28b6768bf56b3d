# The record window: frame, record view, commands and the View Options dialog, each program on an
# X server of its own (they type keys and click).
if(TARGET quarlo_gui)
  foreach(topic record_frame record_view record_commands view_option_dialog)
    quarlo_add_test(NAME gui_${topic} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${topic}.cpp
                    LIBS quarlo_gui quarlo_test_support OWN_DISPLAY)
  endforeach()
endif()
