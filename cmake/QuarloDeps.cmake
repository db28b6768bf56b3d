# Imported targets for the Debian packages the project uses: wx::base, wx::core, wx::gui, mxml,
# gtest.
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)

find_program(WX_CONFIG wx-config REQUIRED)

# wx-config flags, with wx's include folders as system headers so that our warnings stay ours.
function(quarlo_wx_target name components)
  execute_process(COMMAND ${WX_CONFIG} --cxxflags ${components}
                  OUTPUT_VARIABLE cxxflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${WX_CONFIG} --libs ${components}
                  OUTPUT_VARIABLE libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(cxxflags UNIX_COMMAND "${cxxflags}")
  separate_arguments(libs UNIX_COMMAND "${libs}")
  set(opts "")
  foreach(f IN LISTS cxxflags)
    # wxBase's -DwxUSE_GUI=0 would travel from the wxBase-only libraries (records, display) into
    # every window target that links them; the base classes are the same either way.
    if(f STREQUAL "-DwxUSE_GUI=0")
      continue()
    endif()
    if(f MATCHES "^-I(.*)")
      list(APPEND opts "SHELL:-isystem ${CMAKE_MATCH_1}")
    else()
      list(APPEND opts "${f}")
    endif()
  endforeach()
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_compile_options(${name} INTERFACE ${opts})
  target_link_libraries(${name} INTERFACE ${libs})
endfunction()

quarlo_wx_target(wx::base "base")
# The acquisition engine uses wx core types (command and key events) without opening a window,
# also in the sanitizer builds that leave the window program out.
quarlo_wx_target(wx::core "core,base")
if(QUARLO_BUILD_GUI)
  quarlo_wx_target(wx::gui "core,base,adv,html,aui")
endif()

pkg_check_modules(MXML IMPORTED_TARGET GLOBAL mxml)
if(NOT MXML_FOUND)
  message(FATAL_ERROR "Mini-XML (libmxml-dev) not found: run scripts/setup")
endif()
add_library(mxml ALIAS PkgConfig::MXML)
