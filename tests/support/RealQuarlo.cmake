# The kit for end-to-end tests of the built Quarlo program (RealQuarlo.h) and the function that
# declares such a test: it runs in a network namespace of its own (the fixed ports) on an X
# display of its own, and builds the program, primary, boardsim and the battery double first.
#   quarlo_add_real_quarlo_test(NAME name SOURCES file.cpp... [TIMEOUT s])
if(QUARLO_BUILD_GUI AND TARGET Quarlo AND TARGET primary AND TARGET boardsim AND TARGET susi)
  find_package(X11 REQUIRED)
  add_library(quarlo_real_quarlo STATIC ${CMAKE_CURRENT_LIST_DIR}/RealQuarlo.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/StateField.cpp)
  target_include_directories(quarlo_real_quarlo PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(quarlo_real_quarlo PUBLIC quarlo_test_main_gui X11::X11)
  target_compile_definitions(quarlo_real_quarlo PRIVATE
    QUARLO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QUARLO_PROGRAM="$<TARGET_FILE:Quarlo>"
    QUARLO_PRIMARY_BIN="$<TARGET_FILE:primary>" QUARLO_BOARDSIM_BIN="$<TARGET_FILE:boardsim>"
    QUARLO_SUSI_DIR="$<TARGET_FILE_DIR:susi>")
  add_dependencies(quarlo_real_quarlo Quarlo primary boardsim susi)
endif()

function(quarlo_add_real_quarlo_test)
  cmake_parse_arguments(R "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET quarlo_real_quarlo)
    return()
  endif()
  if(NOT R_TIMEOUT)
    set(R_TIMEOUT 240)
  endif()
  quarlo_add_test(NAME ${R_NAME} SOURCES ${R_SOURCES}
                  LIBS quarlo_real_quarlo quarlo_test_support ${R_LIBS} GUI NETNS
                  LABELS e2e gui TIMEOUT ${R_TIMEOUT})
endfunction()
