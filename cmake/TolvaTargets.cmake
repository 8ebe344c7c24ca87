# Every layer and feature folder is one static library built from the sources
# found below it, so adding a file never needs a CMake edit.
#
#   tolva_folder_library(<target> <folder> [EXCLUDE regex ...] [LINK dep ...])
#
# A folder with no sources yet gives an INTERFACE library so that dependants
# still link.
function(tolva_folder_library target folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h" "${folder}/*.qrc")
  foreach(rx IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${rx}")
  endforeach()
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(cpp_sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_LINK})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# A module the program opens on first use, `target`.so: the code of `library`
# (a static library that tests link too, built here position-independent
# with hidden symbols) behind the C entry point in `entry`. It is built beside
# the program, installed in lib/tarnwick, and built whenever `feature` is.
# Every symbol is resolved at link time, so a missing library shows in the
# build rather than on first use; a sanitizer build leaves its runtime's
# symbols to the program that loads the module.
function(tolva_program_module target entry library feature)
  set_target_properties(${library} PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  add_library(${target} MODULE ${entry})
  target_link_libraries(${target} PRIVATE ${library})
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    CXX_VISIBILITY_PRESET hidden)
  if(NOT TOLVA_SANITIZE AND NOT TOLVA_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  # A module is closed again after its use; one symbol of the kind GCC marks
  # unique (a function's static in a template) would keep it mapped for the
  # rest of the run.
  target_compile_options(${library} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  install(TARGETS ${target} LIBRARY DESTINATION lib/tarnwick)
  add_dependencies(${feature} ${target})
endfunction()

# Unit tests: every tests/<folder>/ becomes one GoogleTest executable whose
# cases are registered one by one with ctest under the label "unit", run on
# the offscreen Qt platform.
function(tolva_unit_tests target folder)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE tolva_test_main ${ARG_LINK})
  # Parameterised cases are named by their suite's name generator (or their
  # position), never by a dump of the parameter's bytes, which holds pointers.
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    PROPERTIES LABELS unit ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# X11 tests: every tests/x11/<name>_test.cpp is its own executable, run by
# the harness under its own Xvfb and window manager. A line
# "// x11-layouts: a b" in the file runs it once per monitor layout (default:
# side); a line "// x11-wms: openbox fluxbox" once per window manager as well
# (default: openbox; see tests/x11/run-under-x.sh for the names).
function(tolva_x11_tests folder)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${folder}/*_test.cpp")
  file(GLOB helpers CONFIGURE_DEPENDS "${folder}/support/*.cpp" "${folder}/support/*.h")
  # The support code is compiled once; every test executable takes all of its
  # objects (the foreign window's client mode runs from a static initialiser).
  add_library(tolva_x11_support OBJECT ${helpers})
  target_link_libraries(tolva_x11_support PUBLIC tolva_test_main ${ARG_LINK})
  foreach(test_source IN LISTS tests)
    get_filename_component(name ${test_source} NAME_WE)
    set(target x11_${name})
    add_executable(${target} ${test_source})
    target_link_libraries(${target} PRIVATE tolva_x11_support tolva_test_main ${ARG_LINK})
    file(STRINGS ${test_source} layout_line REGEX "^// x11-layouts:")
    set(layouts side)
    if(layout_line)
      string(REGEX REPLACE "^// x11-layouts:[ ]*" "" layouts "${layout_line}")
      separate_arguments(layouts)
    endif()
    file(STRINGS ${test_source} wm_line REGEX "^// x11-wms:")
    set(wms openbox)
    if(wm_line)
      string(REGEX REPLACE "^// x11-wms:[ ]*" "" wms "${wm_line}")
      separate_arguments(wms)
    endif()
    foreach(layout IN LISTS layouts)
      foreach(wm IN LISTS wms)
        # openbox keeps the plain name; every other window manager adds its own.
        set(test_name x11.${name}.${layout})
        if(NOT wm STREQUAL "openbox")
          set(test_name ${test_name}.${wm})
        endif()
        add_test(NAME ${test_name}
          COMMAND ${PROJECT_SOURCE_DIR}/tests/x11/run-under-x.sh --layout ${layout} --wm ${wm}
                  -- $<TARGET_FILE:${target}>)
        set_tests_properties(${test_name} PROPERTIES
          LABELS "x11;wm-${wm}" TIMEOUT 300
          # Each drives a real X server, window manager and clients with timing
          # windows; run alone they do not compete with the unit tests' load.
          RUN_SERIAL TRUE
          ENVIRONMENT "TOLVA_BUILD_DIR=${PROJECT_BINARY_DIR};TOLVA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
      endforeach()
    endforeach()
  endforeach()
endfunction()
