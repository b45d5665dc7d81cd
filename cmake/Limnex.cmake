# Shared build rules: warnings, sanitizers, and the helpers that declare tests, fuzzers and benchmarks.

add_compile_options(-Wall -Wextra)
# Every vector form of a kernel must round as its plain form does: no fused multiply-adds behind our back.
add_compile_options(-ffp-contract=off)
# Compressed debug sections: the tests' build with debug info takes a fifth of the disk it otherwise would.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-gz LIMNEX_COMPRESSED_DEBUG)
if(LIMNEX_COMPRESSED_DEBUG)
  add_compile_options(-gz)
  add_link_options(-gz)
endif()

# The fuzz tree is the sanitized tree as well: one AddressSanitizer + UBSan build of the libraries serves the
# fuzzers and the unit suites. Only the code the fuzzers reach carries their coverage hooks (see
# limnex_instrument_fuzzed).
if(LIMNEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "LIMNEX_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  set(LIMNEX_SANITIZE ON)
  add_custom_target(fuzzers)
endif()
if(LIMNEX_SANITIZE)
  # Undefined behaviour ends the program as an address fault does, so no test passes over it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Every test program this tree runs; the ones that need the stand-in host are left out (see limnex_test).
  add_custom_target(sanitized_tests)
endif()

find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)

# The wxWidgets toolkit, for the targets that use it: limnex_wx carries its include folders, definitions and
# flags with the core and base libraries; limnex_wx_aui, limnex_wx_html and limnex_wx_gl add one library each.
find_package(wxWidgets REQUIRED COMPONENTS core base)
add_library(limnex_wx INTERFACE)
target_include_directories(limnex_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(limnex_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(limnex_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(limnex_wx INTERFACE ${wxWidgets_LIBRARIES})
foreach(component aui html gl)
  find_package(wxWidgets REQUIRED COMPONENTS ${component} core base)
  add_library(limnex_wx_${component} INTERFACE)
  target_link_libraries(limnex_wx_${component} INTERFACE limnex_wx ${wxWidgets_LIBRARIES})
endforeach()

# limnex_generated_images(<target> <program> <folder> <comment>)
# A build step that runs a drawing program into a folder of the extension, and the target every build
# makes; the step runs again whenever the program changes.
function(limnex_generated_images target program folder comment)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${program} ${folder}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${program}
    COMMENT "${comment}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${stamp})
endfunction()

# Runs a test command on an X server of its own (see the script).
set(LIMNEX_OWN_DISPLAY ${PROJECT_SOURCE_DIR}/tests/own-display)

# limnex_test(<name> LABEL <folder> [GUI] [HOST] SOURCES <files...> LIBS <libs...> [PROPERTIES <ctest props...>])
# One GoogleTest executable; every test case in it becomes a ctest test carrying the folder label.
# Discovery runs at test time so GUI tests find the display that xvfb-run provides. A GUI program links the
# harness of tests/gui, whose main starts an X server of its own and the user-interface library.
# HOST marks a program that runs the stand-in host: the sanitized tree neither builds nor runs it, since a
# plain Ruby cannot load a sanitized module.
function(limnex_test name)
  cmake_parse_arguments(T "GUI;HOST" "LABEL" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    set(main limnex_gui_test)
  else()
    set(main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock ${main} Threads::Threads)
  target_compile_definitions(${name} PRIVATE LIMNEX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/${T_LABEL}/data"
    LIMNEX_OWN_DISPLAY="${LIMNEX_OWN_DISPLAY}")
  if(LIMNEX_SANITIZE)
    if(T_HOST)
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
      return()
    endif()
    add_dependencies(sanitized_tests ${name})
    # The sanitizers' options live in the program, so that it runs the same under ctest and by hand.
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/sanitizer/SanitizerOptions.cpp)
    # The test sources themselves are assertions, not hot loops: unoptimised they build in far less time,
    # and the libraries under test keep the tree's optimisation.
    target_compile_options(${name} PRIVATE -O0)
    # One process per program: a sanitized start (shadow memory, the toolkit, an X server) costs more than
    # most tests, and the leak check at exit then covers every test of the program.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "LANG=C.UTF-8" ${T_PROPERTIES})
    return()
  endif()
  # The test sources are assertions and fixtures: at -O1 with line tables they build in two thirds of the
  # time, still optimised, and a failure's backtrace keeps its lines. The libraries under test keep -O2 -g.
  target_compile_options(${name} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "LANG=C.UTF-8" ${T_PROPERTIES})
endfunction()

# limnex_fuzzer(<name> LABEL <folder> SOURCES <files...> LIBS <libs...>)
# A libFuzzer target, built only in the fuzz tree. Seeds come from tests/<folder>/corpus/<name> when present;
# each fuzzer is registered as a ctest test that runs for LIMNEX_FUZZ_SECONDS.
set(LIMNEX_FUZZ_SECONDS 30 CACHE STRING "Seconds each fuzzer runs under ctest")
function(limnex_fuzzer name)
  cmake_parse_arguments(F "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT LIMNEX_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS} Threads::Threads)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
  set_property(GLOBAL APPEND PROPERTY LIMNEX_FUZZERS ${name})
  set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  set(seeds ${PROJECT_SOURCE_DIR}/tests/${F_LABEL}/corpus/${name})
  file(MAKE_DIRECTORY ${work})
  set(dirs ${work})
  if(EXISTS ${seeds})
    list(APPEND dirs ${seeds})
  endif()
  add_test(NAME fuzz.${name}
    COMMAND ${name} -max_total_time=${LIMNEX_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10
            -print_final_stats=1 ${dirs})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS "${F_LABEL};fuzz" ENVIRONMENT "LANG=C.UTF-8")
endfunction()

# limnex_instrument_fuzzed()
# Called once every target exists: gives the fuzzers and every library of this project they link, directly
# or through another, the coverage hooks libFuzzer steers by. The test programs and the GUI libraries stay
# without them, which keeps their build and run as cheap as plain ASan + UBSan.
function(limnex_instrument_fuzzed)
  get_property(pending GLOBAL PROPERTY LIMNEX_FUZZERS)
  set(seen)
  list(LENGTH pending count)
  while(count GREATER 0)
    list(POP_FRONT pending target)
    list(LENGTH pending count)
    if(NOT TARGET ${target} OR target IN_LIST seen)
      continue()
    endif()
    get_target_property(imported ${target} IMPORTED)
    get_target_property(type ${target} TYPE)
    if(imported OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    list(APPEND seen ${target})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
      list(LENGTH pending count)
    endif()
  endwhile()
endfunction()

# limnex_bench(<name> SOURCES <files...> LIBS <libs...>)
function(limnex_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(LIMNEX_FUZZ OR NOT LIMNEX_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
endfunction()
