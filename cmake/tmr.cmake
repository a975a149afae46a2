# Build helpers shared by every room of the tree.
#
# A room (core, lang, data, ...) is one static library made of every .cpp
# below its folder, except unit tests (*_test.cpp), fuzz targets (*_fuzz.cpp)
# and the folders of its programs, which are listed by the room. Test
# binaries and fuzz targets link the shared test support (tests/support).

# Faster builds for CI (scripts/test turns both on; a developer's build
# keeps one object per source, which the shared compiler cache likes best):
# TMR_PCH precompiles the headers every test program includes (GoogleTest
# and a few standard headers) once per test program; TMR_UNITY compiles the
# sources of each library and test program in batches of
# TMR_UNITY_BATCH (CMake's unity build). File-local names (`static`, an
# unnamed namespace) must then differ between the files of a folder.
option(TMR_PCH "Precompiled headers for the test programs" OFF)
option(TMR_UNITY "Unity builds of the libraries and test programs" OFF)
set(TMR_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
# The test programs' own code (every program given to tmr_tests: the
# rooms' unit tests and the process tests of tests/) is compiled without
# optimisation: it runs once per test and its compile time dominates the
# build, while the libraries and programs under test keep the build
# type's options.
set(TMR_TEST_COPTS "-O0" CACHE STRING "Compile options added to the test programs' own sources")
# Inputs each fuzz target makes in the suite, after those of its corpus
# and seeds (cmake/fuzz_run.cmake): a short run from the seeds that
# catches a regression on the paths they reach, a second or two for most
# targets (scripts/fuzz_long runs them for long).
set(TMR_FUZZ_RUNS 2000 CACHE STRING "Inputs each fuzz target makes in the suite")
# The targets whose inputs take longest to run (several milliseconds each
# in the sanitizer build) make a quarter as many.
set(TMR_FUZZ_SLOW sql_request_fuzz short_way_oracle_fuzz archive_writer_index_fuzz
    archive_writer_fuzz unit_pool_fuzz message_file_fuzz fsr_direct_fuzz user_files_fuzz)
# The targets whose every input must end within 2 seconds (libFuzzer's
# -timeout: a slower input is a finding): servers whose one request must
# cost no more than its own size and the data it names. scripts/fuzz_long
# gives them the same limit.
set(TMR_FUZZ_TIMED fsq_decode_fuzz)

# tmr_test_link(TARGET): how a test program or fuzz target is linked. In
# the sanitizer build it is not position-independent: the coverage tables
# of the fuzzing instrumentation hold one address per branch of the
# libraries, which a position-independent program has the loader relocate
# at every start (about a quarter of a test process's start, and ctest
# starts one process per test); a fixed address resolves them at link time.
function(tmr_test_link target)
  if(TMR_SANITIZE OR TMR_FUZZ)
    target_link_options(${target} PRIVATE -no-pie)
  endif()
endfunction()

# tmr_test_pch(TARGET): the test program's precompiled headers (TMR_PCH).
function(tmr_test_pch target)
  if(TMR_PCH)
    target_precompile_headers(${target} PRIVATE
      <gtest/gtest.h> <gmock/gmock.h> <cstdint> <cstdio> <cstring> <string> <vector>)
  endif()
endfunction()

# Folders compiled file by file even in a unity build (none today): a
# folder whose files cannot yet be told apart by their file-local names.
set(TMR_UNITY_SKIP)

# tmr_unity(TARGET SOURCES...): the target's sources built in batches
# (TMR_UNITY). A batch holds files of one folder only, up to
# TMR_UNITY_BATCH of them in name order: the files that can be compiled
# together are those of a folder, whatever is added elsewhere.
function(tmr_unity target)
  if(NOT TMR_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  foreach(f ${ARGN})
    get_filename_component(dir ${f} DIRECTORY)
    file(RELATIVE_PATH dir ${CMAKE_SOURCE_DIR} ${dir})
    if(dir IN_LIST TMR_UNITY_SKIP)
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${dir}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR batch "${count_${key}} / ${TMR_UNITY_BATCH}")
    math(EXPR count_${key} "${count_${key}} + 1")
    set_source_files_properties(${f} PROPERTIES UNITY_GROUP "${key}_${batch}")
  endforeach()
endfunction()

# tmr_tests(TARGET [LOCK name] [ENV VAR=value...] [ALONE suite...]): the
# ctest tests of a GoogleTest program. By default one ctest test per test
# (each in a process of its own); with TMR_TEST_SUITES one per test suite
# (named PROGRAM/SUITE), whose tests run in one process as GoogleTest runs
# them: a process of the sanitizer build costs about half a second of
# processor time to start and end, more than most of its tests. The
# suites listed in ALONE keep one process per test (a test that leaves
# state behind in the process that the next test of its suite would meet).
# LOCK: tests never run at the same time as other tests holding the same
# lock (a resource shared between processes). The lock pam_wrapper also
# runs each test through pam_wrapper_retry.sh (a test failed only because
# pam_wrapper could not make a process's folder runs again).
set(TMR_PAM_RETRY ${CMAKE_CURRENT_LIST_DIR}/pam_wrapper_retry.sh)
option(TMR_TEST_SUITES "One ctest test per GoogleTest suite (else per test)" OFF)
function(tmr_tests target)
  cmake_parse_arguments(T "" "LOCK" "ENV;ALONE" ${ARGN})
  target_compile_options(${target} PRIVATE ${TMR_TEST_COPTS})
  set(wrap "")
  if(T_LOCK STREQUAL "pam_wrapper")
    set(wrap ${TMR_PAM_RETRY})
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${wrap})
  endif()
  if(NOT TMR_TEST_SUITES)
    set(lock)
    if(T_LOCK)
      set(lock RESOURCE_LOCK ${T_LOCK})
    endif()
    if(T_ENV)
      list(JOIN T_ENV ";" env)
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${env}" ${lock})
    else()
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${lock})
    endif()
    return()
  endif()
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  list(JOIN T_ENV "," env)
  list(JOIN T_ALONE "," alone)
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${base}_suites.cmake
    COMMAND ${CMAKE_COMMAND} -D TEST_TARGET=${target} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}>
      -D CTEST_FILE=${base}_suites.cmake -D TEST_ENV=${env} -D TEST_LOCK=${T_LOCK}
      -D TEST_ALONE=${alone} -D TEST_WRAP=${wrap} -P ${CMAKE_SOURCE_DIR}/cmake/gtest_suites.cmake
    VERBATIM)
  file(WRITE ${base}_include.cmake
    "if(EXISTS \"${base}_suites.cmake\")\n"
    "  include(\"${base}_suites.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# tmr_room(NAME [PROGRAM_DIRS dir...] [DEPS lib...] [TEST_LOCK name]
#          [TEST_ALONE suite...])
# TEST_LOCK, TEST_ALONE: the LOCK and ALONE of tmr_tests for the room's
# test program.
function(tmr_room name)
  cmake_parse_arguments(R "" "TEST_LOCK" "PROGRAM_DIRS;DEPS;TEST_ALONE" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_src)
  set(test_src)
  set(fuzz_src)
  foreach(f ${all})
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${f})
    set(in_program OFF)
    foreach(d ${R_PROGRAM_DIRS})
      if(rel MATCHES "^${d}/")
        set(in_program ON)
      endif()
    endforeach()
    if(f MATCHES "_test\\.cpp$")
      list(APPEND test_src ${f})
    elseif(f MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzz_src ${f})
    elseif(NOT in_program)
      list(APPEND lib_src ${f})
    endif()
  endforeach()

  if(lib_src)
    add_library(${name} STATIC ${lib_src})
    tmr_unity(${name} ${lib_src})
  else()
    # An empty room still gives its library target, so that programs can
    # name it before its first source lands.
    add_library(${name} INTERFACE)
  endif()
  if(lib_src)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${R_DEPS})
  else()
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${R_DEPS})
  endif()

  if(test_src)
    add_executable(${name}_tests ${test_src})
    tmr_test_pch(${name}_tests)
    tmr_test_link(${name}_tests)
    tmr_unity(${name}_tests ${test_src})
    target_link_libraries(${name}_tests PRIVATE ${name} tmr_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name}_tests PRIVATE
      TMR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      TMR_BINARY_DIR="${CMAKE_BINARY_DIR}"
      TMR_INSTALL_TREE="${TMR_INSTALL_TREE}")
    tmr_tests(${name}_tests LOCK ${R_TEST_LOCK} ALONE ${R_TEST_ALONE}
      ENV TMR_SOURCE_DIR=${CMAKE_SOURCE_DIR} TMR_BINARY_DIR=${CMAKE_BINARY_DIR})
  endif()

  if(TMR_FUZZ)
    foreach(f ${fuzz_src})
      get_filename_component(fname ${f} NAME_WE)
      get_filename_component(fdir ${f} DIRECTORY)
      add_executable(${fname} ${f})
      target_compile_options(${fname} PRIVATE -fsanitize=fuzzer)
      target_link_options(${fname} PRIVATE -fsanitize=fuzzer)
      tmr_test_link(${fname})
      target_link_libraries(${fname} PRIVATE ${name} tmr_test_support)
      # A short run in every test pass (cmake/fuzz_run.cmake): a finding
      # fails the test. The run starts from the target's seeds
      # (NAME_fuzz.seeds/ beside it, read only); what it finds goes to a
      # corpus folder of the build.
      set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${fname}.corpus)
      file(MAKE_DIRECTORY ${corpus})
      set(seeds)
      if(IS_DIRECTORY ${fdir}/${fname}.seeds)
        set(seeds ${fdir}/${fname}.seeds)
      endif()
      set(runs ${TMR_FUZZ_RUNS})
      if(fname IN_LIST TMR_FUZZ_SLOW)
        math(EXPR runs "${runs} / 4")
      endif()
      set(timeout 0)
      if(fname IN_LIST TMR_FUZZ_TIMED)
        set(timeout 2)
      endif()
      add_test(NAME ${fname} COMMAND ${CMAKE_COMMAND} -D FUZZ_TARGET=$<TARGET_FILE:${fname}>
        -D CORPUS=${corpus} -D SEEDS=${seeds} -D RUNS=${runs} -D TIMEOUT=${timeout}
        -P ${CMAKE_SOURCE_DIR}/cmake/fuzz_run.cmake)
    endforeach()
  endif()
endfunction()

# Relative relocations of a position-independent program packed into a
# bitmap (DT_RELR, glibc 2.36 and later) when the linker can: the loader
# reads about 1 KB instead of the 150 KB of a relocation table with one entry
# per pointer, and a session's resident image shrinks by as much.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" TMR_HAVE_RELR)

# The LLVM linker where it is installed: it links the test programs and
# fuzz targets, which each take in the big room libraries (and in the
# sanitizer build their runtime), in a fraction of the time of GNU ld.
# The programs placed by the start script below keep GNU ld, whose own
# default script it is. lld 14 has no packed relocations (it warns and
# ignores the option), so a program it links packs them only when it can.
# One thread per link: the build already runs links side by side, and
# lld's threads cost about a fifth more processor time for one link.
check_linker_flag(CXX "-fuse-ld=lld" TMR_HAVE_LLD)
set(TMR_LLD_OPTIONS -fuse-ld=lld LINKER:--threads=1)
if(TMR_HAVE_LLD)
  add_link_options(${TMR_LLD_OPTIONS})
  check_linker_flag(CXX "-fuse-ld=lld;LINKER:--fatal-warnings,-z,pack-relative-relocs" TMR_HAVE_LLD_RELR)
endif()

# The functions an idle session runs from its start to its end, then those
# the statements of common programs run, listed in that order in
# cmake/start_order.txt (one symbol a line, written by bench/start_order.sh),
# are placed together at the head of .text: scattered over the whole 1.5 MB
# of code they made the kernel map most of it (it maps the pages around each
# page a program touches); gathered they fill a few dozen pages. The link
# uses the linker's own default script with the list added right after the
# hot functions, inside .text (one .text section, as debuggers and
# profilers expect). A name no longer in the program matches nothing; a
# function missing from the list stays where it was. A linker that prints
# no default script of that form (not GNU ld) links as before, and so does
# a build without TMR_START_ORDER (the option adds -ffunction-sections).
#
# The variables an idle session touches (cmake/start_data.txt, mangled
# names, written by the same script; smallest first) are placed likewise at
# the head of .data and .bss (TMR_START_DATA adds -fdata-sections): spread among
# the large tables they made a session fault in one page of zeroes for each
# small variable; gathered they share a few pages.
set(TMR_START_LIST ${CMAKE_SOURCE_DIR}/cmake/start_order.txt)
set(TMR_START_DATA ${CMAKE_SOURCE_DIR}/cmake/start_data.txt)
set(TMR_START_SCRIPT ${CMAKE_BINARY_DIR}/start_order.ld)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TMR_START_LIST} ${TMR_START_DATA})
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -Wl,--verbose -x c++ /dev/null -o /dev/null
  OUTPUT_VARIABLE tmr_ld_verbose ERROR_QUIET)
set(tmr_hot_line "    *(.text.hot .text.hot.*)\n")
string(FIND "${tmr_ld_verbose}" "${tmr_hot_line}" tmr_hot_at)
string(FIND "${tmr_ld_verbose}" "==================================================\n" tmr_script_at)
string(FIND "${tmr_ld_verbose}" "==================================================\n" tmr_script_end REVERSE)
set(TMR_HAVE_START_SCRIPT OFF)
if(TMR_START_ORDER AND tmr_hot_at GREATER 0 AND tmr_script_at GREATER 0 AND tmr_script_end GREATER tmr_hot_at)
  math(EXPR from "${tmr_script_at} + 51")
  math(EXPR len "${tmr_script_end} - ${from}")
  string(SUBSTRING "${tmr_ld_verbose}" ${from} ${len} tmr_script)
  file(STRINGS ${TMR_START_LIST} tmr_start_syms REGEX "^[^#]")
  set(tmr_list "${tmr_hot_line}    /* functions of a session's start (cmake/start_order.txt) */\n")
  foreach(sym ${tmr_start_syms})
    string(APPEND tmr_list "    *(.text.${sym})\n")
  endforeach()
  string(REPLACE "${tmr_hot_line}" "${tmr_list}" tmr_script "${tmr_script}")
  set(tmr_data_line "    *(.data .data.* .gnu.linkonce.d.*)\n")
  set(tmr_bss_line "   *(.bss .bss.* .gnu.linkonce.b.*)\n")
  if(EXISTS ${TMR_START_DATA})
    file(STRINGS ${TMR_START_DATA} tmr_data_syms REGEX "^[^#]")
    set(tmr_data "    /* variables of a session's start (cmake/start_data.txt) */\n")
    # (The C runtime's flag of the end, completed.0, lies in crtbegin's
    # .bss, a section of no name of its own: written at every exit.)
    set(tmr_bss "   /* variables of a session's start (cmake/start_data.txt) */\n   *crtbegin*.o(.bss)\n")
    foreach(sym ${tmr_data_syms})
      string(APPEND tmr_data "    *(.data.${sym})\n")
      string(APPEND tmr_bss "   *(.bss.${sym})\n")
    endforeach()
    string(REPLACE "${tmr_data_line}" "${tmr_data}${tmr_data_line}" tmr_script "${tmr_script}")
    string(REPLACE "${tmr_bss_line}" "${tmr_bss}${tmr_bss_line}" tmr_script "${tmr_script}")
  endif()
  file(CONFIGURE OUTPUT ${TMR_START_SCRIPT} CONTENT "${tmr_script}" @ONLY)
  set(TMR_HAVE_START_SCRIPT ON)
endif()

# tmr_program(NAME SOURCES... LIBS lib...)
function(tmr_program name)
  cmake_parse_arguments(P "" "" "LIBS" ${ARGN})
  add_executable(${name} ${P_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  # Every program carries the product version note (core/sys/host/version_note.h).
  target_link_options(${name} PRIVATE "LINKER:--undefined=tmr_version_note")
  # The C++ runtime is linked into each program: a session starts without
  # the loader resolving the thousands of symbols of libstdc++ and libgcc_s
  # (the libraries the programs load, Q5Serv and tmrmnt130, have C entries
  # only, so no C++ object or exception crosses between two runtimes).
  target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  # A library is recorded as needed only when the program calls into it:
  # the compiler driver always adds libm, which the programs reach through
  # core/sys/host/math_library.h at the first use alone.
  target_link_options(${name} PRIVATE "LINKER:--as-needed")
  set(relr ${TMR_HAVE_RELR})
  if(TMR_HAVE_START_SCRIPT)
    get_target_property(opts ${name} LINK_OPTIONS)
    if(opts)
      list(REMOVE_ITEM opts ${TMR_LLD_OPTIONS})
      set_target_properties(${name} PROPERTIES LINK_OPTIONS "${opts}")
    endif()
    target_link_options(${name} PRIVATE "LINKER:-T,${TMR_START_SCRIPT}")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${TMR_START_SCRIPT})
  elseif(TMR_HAVE_LLD)
    set(relr ${TMR_HAVE_LLD_RELR})
  endif()
  if(relr)
    target_link_options(${name} PRIVATE "LINKER:-z,pack-relative-relocs")
  endif()
endfunction()
