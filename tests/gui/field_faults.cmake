# Field faults: saves onto cards that are pulled, full or read-only (small file systems in a
# mount namespace of the test's own), and the built program on an instrument whose server and
# boards are killed and restarted.
if(TARGET quarlo_gui)
  quarlo_add_test(NAME gui_field_media
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_field_media.cpp
                  LIBS quarlo_gui acquisition acq_fake_kestrane quarlo_test_support GUI MOUNTNS)
endif()
quarlo_add_real_quarlo_test(NAME gui_real_field_faults
                            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_real_field_faults.cpp
                            LIBS records TIMEOUT 600)
if(TARGET gui_real_field_faults)
  target_compile_definitions(gui_real_field_faults PRIVATE
    QUARLO_PRIMARY_BIN="$<TARGET_FILE:primary>" QUARLO_BOARDSIM_BIN="$<TARGET_FILE:boardsim>"
    QUARLO_SUSI_DIR="$<TARGET_FILE_DIR:susi>")
endif()
