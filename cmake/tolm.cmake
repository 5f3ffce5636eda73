# Helpers shared by every component folder.
#
# tolm_component(NAME <target> SOURCES ... [DEPS ...] [NO_UNITY])
#   One static library per folder: public headers in include/, sources in src/. NO_UNITY
#   compiles its sources file by file.
# tolm_component_tests(NAME <target> SOURCES ... [DEPS ...])
#   The folder's GoogleTest binary, registered with CTest test by test.
# tolm_component_benchmark(NAME <target> SOURCES ... [DEPS ...])
#   A Google Benchmark program (built, never run by the test command).
# tolm_test_code(<target>)
#   Build settings of test-only code (the test binaries above get them already; a test-only
#   Python module calls it itself).
#
# Build cost. Libraries, the extension module and the benchmarks are built with the release
# optimisation (TOLM_OPTIMIZATION, TOLM_CODEC_OPTIMIZATION; see CMakeLists.txt); test-only code is built with TOLM_TEST_OPTIMIZATION, which halves the
# compile time of the heaviest test files. With TOLM_UNITY (on by default) the sources of the
# libraries, the extension module and the test code are compiled in combined batches (CMake's
# unity build), so the headers and templates their files share are compiled once per batch
# instead of once per file. Names at namespace scope, anonymous namespaces included, are
# therefore shared by every file of a batch: give file-local helpers names of their own
# (test files whose helpers share names keep them in a namespace named after the file).
# The record codec's own library stays file by file: in one batch g++ compiles the JSON
# writer's inner calls less tightly (about a fifth more instructions per written document),
# and its few files cost little to compile.

set(TOLM_TEST_OPTIMIZATION "-O0" CACHE STRING
  "Optimisation flag of test binaries and test-only modules (empty: the build type's)")
# (Named TOLM_UNITY because build directories configured before unity builds were the default
# hold TOLM_UNITY_BUILD=OFF in their cache.)
option(TOLM_UNITY "Compile each target's sources in combined batches" ON)
# Files per batch. Larger batches save more repeated work, smaller ones keep the build
# parallel and a one-file change cheap; on a clean build 16 took about a tenth less CPU time
# than 8, and a batch of 16 compiles in well under a minute.
set(TOLM_UNITY_BATCH 16 CACHE STRING "Sources per unity batch")

# tolm_unity(<target> <batch size>): a unity build of the target's sources, when enabled.
function(tolm_unity target batch)
  if(TOLM_UNITY AND batch GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    # Each source is an included file of its batch, so g++ takes a file-local type used in a
    # coroutine frame or a template for one declared in a header.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

function(tolm_test_code target)
  if(TOLM_TEST_OPTIMIZATION)
    # After the build type's flags on the command line, so this one wins.
    target_compile_options(${target} PRIVATE ${TOLM_TEST_OPTIMIZATION})
  endif()
  tolm_unity(${target} ${TOLM_UNITY_BATCH})
endfunction()

function(tolm_component)
  cmake_parse_arguments(ARG "NO_UNITY" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_NAME}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(NOT ARG_NO_UNITY)
    tolm_unity(${ARG_NAME} ${TOLM_UNITY_BATCH})
  endif()
endfunction()

function(tolm_component_tests)
  if(NOT TOLM_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  tolm_test_code(${ARG_NAME})
  # A hung test fails after a minute instead of stalling the whole run.
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)
endfunction()

function(tolm_component_benchmark)
  if(NOT TOLM_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
