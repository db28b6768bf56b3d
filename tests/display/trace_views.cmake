# What the text file viewer shows of a file's bytes.
quarlo_add_test(NAME display_test_text_viewer_text
                SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_text_viewer_text.cpp
                LIBS display quarlo_test_support WX)
