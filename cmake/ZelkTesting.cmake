# One GoogleTest binary per module, registered with CTest as one test (or as a few shards):
#   zelk_add_tests(<name> SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENV VAR=value ...] [SHARDS n] [TIMEOUT s] [COST s])
# A whole binary per CTest entry keeps the process start-up (costly under the sanitizers) to one per
# module; the binary's own output names any failing case. Each binary runs with a home folder of its
# own below the build folder, so nothing a test stores by default (settings, the registry hive, a
# recording on C:) lands in the real home or in another binary's way.
find_package(GTest REQUIRED)

# GoogleTest and the standard headers nearly every test unit reads, parsed once for all test
# binaries: one precompiled header per binary took 110 MB each under the sanitizers. Sharing it
# needs one code model, so every test unit is position-independent as the Qt ones must be.
set(ZELK_TEST_PCH_FLAGS -fPIC)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # ccache's preprocessor mode needs GCC to name the precompiled header in its output.
  list(APPEND ZELK_TEST_PCH_FLAGS -fpch-preprocess)
endif()
add_library(zelk_test_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/TestPch.cpp)
target_link_libraries(zelk_test_pch PRIVATE GTest::gmock GTest::gtest)
target_compile_options(zelk_test_pch PRIVATE ${ZELK_TEST_PCH_FLAGS})
target_precompile_headers(zelk_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> <functional> <memory> <string> <vector>)

function(zelk_add_tests name)
  cmake_parse_arguments(ARG "" "SHARDS;TIMEOUT;COST" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_options(${name} PRIVATE ${ZELK_TEST_PCH_FLAGS})
  target_precompile_headers(${name} REUSE_FROM zelk_test_pch)
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  # Seconds an entry may run; a case that waits out minutes of the clock asks for more.
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # A binary whose cases run for minutes is split into shards, each its own CTest entry, so that the
  # entries run side by side and each stays within its time limit.
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${name})
    set(env ${ARG_ENV})
    if(ARG_SHARDS GREATER 1)
      set(test ${name}_${shard})
      list(APPEND env GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${shard})
    endif()
    add_test(NAME ${test} COMMAND ${name} --gtest_brief=1)
    set(home ${CMAKE_BINARY_DIR}/test-home/${test})
    file(MAKE_DIRECTORY ${home})
    set_tests_properties(${test} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/.config;${env}")
    # The seconds an entry that waits out the clock or other processes takes: a build without CTest's
    # record of earlier runs (a clean CI) then starts it first, and the short entries fill the cores
    # while it waits, instead of its minutes coming last.
    if(ARG_COST)
      set_tests_properties(${test} PROPERTIES COST ${ARG_COST})
    endif()
  endforeach()
endfunction()
