# Build policy in one place: one helper per kind of target.
#
#   lumetra_library(NAME SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
#   lumetra_executable(NAME SOURCES ... [DEPS ...])          staged into the workstation root
#   lumetra_module(NAME [OUTPUT_SUBDIR dir] SOURCES ... [DEPS ...])
#       a measurement module: a shared library named NAME.so (no "lib" prefix), hidden
#       visibility, no undefined symbols, staged into the workstation (root or OUTPUT_SUBDIR)
#   lumetra_test(NAME SOURCES ... [DEPS ...] [ENVIRONMENT ...] [LABELS ...] [TIMEOUT s])
#       a GoogleTest executable registered with CTest, windows offscreen

set(LUMETRA_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/version_stamp.c.in" "${CMAKE_BINARY_DIR}/generated/version_stamp.c" @ONLY)

# A checking build instruments every target of the tree, helpers and test tools included,
# so that nothing links uninstrumented code against instrumented libraries.
if(LUMETRA_SANITIZE)
  add_compile_options(-fsanitize=${LUMETRA_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${LUMETRA_SANITIZE})
endif()

function(_lumetra_policy target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wno-unused-parameter>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wno-unused-parameter>)
  if(LUMETRA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Every executable and module carries the version in an ELF section ".lumetra_version";
# the version reader finds it there without loading the file.
function(lumetra_stamp_version target)
  target_sources(${target} PRIVATE "${CMAKE_BINARY_DIR}/generated/version_stamp.c")
endfunction()

function(lumetra_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  _lumetra_policy(${name})
endfunction()

function(lumetra_executable name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON
    RUNTIME_OUTPUT_DIRECTORY "${LUMETRA_STAGE_DIR}")
  _lumetra_policy(${name})
  lumetra_stamp_version(${name})
endfunction()

function(lumetra_module name)
  cmake_parse_arguments(A "" "OUTPUT_SUBDIR" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  target_link_libraries(${name} PRIVATE lumetra_sdk ${A_DEPS})
  set(outdir "${LUMETRA_STAGE_DIR}")
  if(A_OUTPUT_SUBDIR)
    set(outdir "${LUMETRA_STAGE_DIR}/${A_OUTPUT_SUBDIR}")
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so" AUTOMOC ON
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${outdir}")
  target_link_options(${name} PRIVATE "LINKER:--no-undefined")
  _lumetra_policy(${name})
  lumetra_stamp_version(${name})
  # The package installs every module of the instrument where the stage has it
  # (cmake/LumetraPackage.cmake); the test suite's own modules stay out of it.
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/instrument/" at)
  if(at EQUAL 0)
    set_property(GLOBAL APPEND PROPERTY LUMETRA_MODULES "${name}|${A_OUTPUT_SUBDIR}")
  endif()
endfunction()

function(lumetra_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    LUMETRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LUMETRA_STAGE_DIR="${LUMETRA_STAGE_DIR}"
    LUMETRA_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  _lumetra_policy(${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # gtest_discover_tests flattens list-valued PROPERTIES (only the first ENVIRONMENT entry
  # would survive), so the environment is set by running every test case through env(1).
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "/usr/bin/env;QT_QPA_PLATFORM=offscreen;LUMETRA_TEST_MARKER=1;LUMETRA_STAGE_DIR=${LUMETRA_STAGE_DIR};LUMETRA_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts;${A_ENVIRONMENT}")
  # Screenshots grab a real X server's screen: run alone, so that a loaded machine cannot leave a
  # window unpainted at the moment of the grab.
  set(serial)
  if("screenshot" IN_LIST A_LABELS OR "screenshots" IN_LIST A_LABELS OR "road" IN_LIST A_LABELS)
    set(serial RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ${serial}
      TIMEOUT ${A_TIMEOUT}
      LABELS "${A_LABELS}") # gtest_discover_tests keeps the first label of a list only: last here
endfunction()

# A window layer (reports, export, workflow, maintenance): every .cpp and .ui of the folder and
# of its subfolders (one subfolder per window family, included as "family/Header.h") builds
# into one library, linked to the layers below it that exist. Nothing to build: no target.
function(lumetra_window_layer name)
  cmake_parse_arguments(A "" "" "BELOW;PUBLIC_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
    "${CMAKE_CURRENT_SOURCE_DIR}/*.ui" "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
  if(NOT sources)
    return()
  endif()
  set(below)
  foreach(lib ${A_BELOW})
    if(TARGET ${lib})
      list(APPEND below ${lib})
    endif()
  endforeach()
  lumetra_library(${name} SOURCES ${sources} PUBLIC_DEPS ${below} ${A_PUBLIC_DEPS})
  set_target_properties(${name} PROPERTIES AUTOUIC ON AUTORCC ON)
endfunction()
