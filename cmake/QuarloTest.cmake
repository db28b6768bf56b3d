# quarlo_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS unit|e2e|gui ...]
#                 [NETNS] [WX] [GUI] [TIMEOUT <s>] [ENV <VAR=value>...])
# One GoogleTest executable, run by CTest as one test.
#   WX     links the wxBase test main (wx initialised, asserts fail the test, HOME and the
#          registry files in a temporary folder); otherwise GoogleTest's own main.
#   GUI    a window test: links the wxApp test main (tests/support/gui_test_main.cpp, with
#          support/GuiTest.h) and the window libraries; label gui unless LABELS says otherwise.
#          Runs on an Xvfb display of its own (tests/display-run), so that captures never
#          hold another test's windows.
#   NETNS  runs the test through tests/netns-run (own network namespace for the fixed ports)
#          and takes the "fixed-ports" resource lock for machines where no namespace can be made.
#   MOUNTNS runs the test through tests/mountns-run (own mount namespace, where it may mount
#          small file systems of its own); not together with NETNS.
# Can this machine make a private network namespace? Without one, tests on the fixed ports
# take turns.
execute_process(COMMAND unshare -rn sh -c "ip link set lo up" RESULT_VARIABLE netns_rc
                OUTPUT_QUIET ERROR_QUIET)
if(netns_rc EQUAL 0)
  set(QUARLO_HAVE_NETNS ON)
else()
  set(QUARLO_HAVE_NETNS OFF)
  message(STATUS "No private network namespace here: fixed-port tests run one at a time")
endif()

function(quarlo_add_test)
  cmake_parse_arguments(T "NETNS;MOUNTNS;WX;GUI;NOMAIN" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest Threads::Threads)
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE quarlo_test_main_gui)
    if(NOT T_LABELS)
      set(T_LABELS gui)
    endif()
  elseif(T_WX)
    target_link_libraries(${T_NAME} PRIVATE quarlo_test_main_wx)
  elseif(NOT T_NOMAIN)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    QUARLO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QUARLO_BINARY_DIR="${CMAKE_BINARY_DIR}"
    QUARLO_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  # Window tests each get an X display of their own (tests/display-run), inside the network
  # namespace when they have one.
  set(command $<TARGET_FILE:${T_NAME}>)
  if(T_GUI)
    set(command ${CMAKE_SOURCE_DIR}/tests/display-run ${command})
  endif()
  if(T_MOUNTNS)
    add_test(NAME ${T_NAME} COMMAND ${CMAKE_SOURCE_DIR}/tests/mountns-run ${command})
  elseif(T_NETNS)
    add_test(NAME ${T_NAME} COMMAND ${CMAKE_SOURCE_DIR}/tests/netns-run ${command})
    if(NOT QUARLO_HAVE_NETNS)
      set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK fixed-ports)
    endif()
  else()
    add_test(NAME ${T_NAME} COMMAND ${command})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
  if(T_ENV)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()
