# Shared build settings and helper functions for kerv's libraries and programs.

# Strict IEEE floating point everywhere: results must be bit-identical across machines.
add_compile_options(-ffp-contract=off -fno-fast-math)
add_compile_options(-Wall -Wextra -Wpedantic)
if(KERV_WERROR)
  add_compile_options(-Werror)
endif()

if(KERV_FUZZ)
  # clang 16 with libstdc++ 12 reports a concepts level too low for <expected>; raise it.
  add_compile_options(-U__cpp_concepts -D__cpp_concepts=202002L -Wno-builtin-macro-redefined
                      -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(KERV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# kerv_add_library(<name> SOURCES ... [DEPS ...])
# Creates the library target <name> with alias kerv::<short name>; headers are included
# as "<name>/<file>.hpp" from libs/.
function(kerv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  string(REGEX REPLACE "^kerv_" "" short "${name}")
  add_library(kerv::${short} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/libs)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# kerv_add_tests(<name> SOURCES ... DEPS ...)
# One GoogleTest program per library; every test is registered with ctest.
function(kerv_add_tests name)
  if(NOT KERV_TESTS OR KERV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator each process start is costly: one ctest test per program.
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# kerv_add_bench(<name> SOURCES ... DEPS ...)
# Benchmark sources define no main(); the benchmark library supplies it.
function(kerv_add_bench name)
  if(NOT KERV_BENCH OR KERV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# kerv_add_fuzz(<reader> SOURCE <file> DEPS ...)
# A libFuzzer target <reader>_fuzz, built only with KERV_FUZZ; its seed corpus is
# fuzz/corpus/<reader>/ beside the source file.
function(kerv_add_fuzz reader)
  if(NOT KERV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SOURCE" "DEPS" ${ARGN})
  set(target ${reader}_fuzz)
  add_executable(${target} ${ARG_SOURCE})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  get_filename_component(dir ${ARG_SOURCE} DIRECTORY)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  endif()
  set_property(GLOBAL APPEND PROPERTY KERV_FUZZ_TARGETS ${target})
  set_property(GLOBAL APPEND PROPERTY KERV_FUZZ_LINES "${target} ${dir}/corpus/${reader}")
endfunction()
