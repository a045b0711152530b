# One GoogleTest binary per module, registered with CTest as one test:
#   zelk_add_tests(<name> SOURCES a.cpp b.cpp LIBS lib1 lib2)
# A whole binary per CTest entry keeps the process start-up (costly under the sanitizers) to one per
# module; the binary's own output names any failing case. Each binary runs with a home folder of its
# own below the build folder, so nothing a test stores by default (settings, the registry hive, a
# recording on C:) lands in the real home or in another binary's way.
find_package(GTest REQUIRED)

function(zelk_add_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  # GoogleTest and the standard headers nearly every test unit reads, parsed once per binary.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <functional> <memory> <string> <vector>)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # ccache's preprocessor mode needs GCC to name the precompiled header in its output.
    target_compile_options(${name} PRIVATE -fpch-preprocess)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${home})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/.config")
endfunction()
