# The kit for end-to-end tests of the built Quarlo program (RealQuarlo.h) and the function that
# declares such a test: it runs in a network namespace of its own (the fixed ports) on an X
# display of its own, and builds the program, primary, boardsim and the battery double first.
#   quarlo_add_real_quarlo_test(NAME name SOURCES file.cpp... [TIMEOUT s] [ENV VAR=value...]
#                               [CASES a b ...])
# With CASES each parameterised case (test name ending in "/a", "/b", ...) runs in a process of
# its own: the first as `name`, the others as `name_b`, ...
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
  cmake_parse_arguments(R "" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;CASES" ${ARGN})
  if(NOT TARGET quarlo_real_quarlo)
    return()
  endif()
  if(NOT R_TIMEOUT)
    set(R_TIMEOUT 240)
  endif()
  set(first_case)
  if(R_CASES)
    list(POP_FRONT R_CASES first)
    set(first_case "GTEST_FILTER=*/${first}")
  endif()
  quarlo_add_test(NAME ${R_NAME} SOURCES ${R_SOURCES}
                  LIBS quarlo_real_quarlo quarlo_test_support ${R_LIBS} GUI NETNS
                  LABELS e2e gui TIMEOUT ${R_TIMEOUT} ENV ${R_ENV} ${first_case})
  foreach(case ${R_CASES})
    set(case_env ${R_ENV} "GTEST_FILTER=*/${case}")
    add_test(NAME ${R_NAME}_${case}
             COMMAND ${CMAKE_SOURCE_DIR}/tests/netns-run ${CMAKE_SOURCE_DIR}/tests/display-run $<TARGET_FILE:${R_NAME}>)
    set_tests_properties(${R_NAME}_${case} PROPERTIES LABELS "e2e;gui" TIMEOUT ${R_TIMEOUT}
                         ENVIRONMENT "${case_env}")
    if(NOT QUARLO_HAVE_NETNS)
      set_tests_properties(${R_NAME}_${case} PROPERTIES RESOURCE_LOCK fixed-ports)
    endif()
  endforeach()
endfunction()
