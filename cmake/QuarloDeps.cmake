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
    elseif(f STREQUAL "-DwxUSE_GUI=0")
      # wxBase's switch-off of wx's GUI headers, only for targets that link no wx GUI library:
      # one that also links wx::core or wx::gui (directly or through a library) sees the GUI
      # classes. A wxBase-only library such as records is the same either way.
      list(APPEND opts "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:QUARLO_WX_GUI>>>:-DwxUSE_GUI=0>")
    else()
      list(APPEND opts "${f}")
    endif()
  endforeach()
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_compile_options(${name} INTERFACE ${opts})
  target_link_libraries(${name} INTERFACE ${libs})
endfunction()

quarlo_wx_target(wx::base "base")
set_property(TARGET wx::base PROPERTY COMPATIBLE_INTERFACE_BOOL QUARLO_WX_GUI)
# The acquisition engine uses wx core types (command and key events) without opening a window,
# also in the sanitizer builds that leave the window program out.
quarlo_wx_target(wx::core "core,base")
set_target_properties(wx::core PROPERTIES INTERFACE_QUARLO_WX_GUI ON COMPATIBLE_INTERFACE_BOOL QUARLO_WX_GUI)
if(QUARLO_BUILD_GUI)
  quarlo_wx_target(wx::gui "core,base,adv,html,aui")
  set_target_properties(wx::gui PROPERTIES INTERFACE_QUARLO_WX_GUI ON COMPATIBLE_INTERFACE_BOOL QUARLO_WX_GUI)
endif()

pkg_check_modules(MXML IMPORTED_TARGET GLOBAL mxml)
if(NOT MXML_FOUND)
  message(FATAL_ERROR "Mini-XML (libmxml-dev) not found: run scripts/setup")
endif()
add_library(mxml ALIAS PkgConfig::MXML)
