# Run by the build after a test program is linked (cmake -P): lists the
# program's tests and writes one ctest test per test suite, which runs the
# suite's tests in one process (--gtest_filter=SUITE.*). A process of the
# sanitizer build costs about half a second of processor time to start and
# end, more than most tests; the tests of a suite share their fixture's
# set-up code and run one after the other as GoogleTest runs them anyway.
#
#   -D TEST_TARGET=name -D TEST_EXECUTABLE=path -D CTEST_FILE=out.cmake
#   -D TEST_ENV=VAR=value,... -D TEST_LOCK=resource (may be empty)
#   -D TEST_ALONE=suite,... : suites whose tests each need a process of their
#   own (one ctest test per test, as without this script)
#   -D TEST_WRAP=path (may be empty): a program each test runs through
cmake_minimum_required(VERSION 3.20)
if(NOT EXISTS "${TEST_EXECUTABLE}")
  message(FATAL_ERROR "test program not found: ${TEST_EXECUTABLE}")
endif()
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE out RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${rc}):\n${out}")
endif()
# Only the names matter: characters that CMake lists give a meaning to go.
string(REGEX REPLACE "[][;\\\\]" "" out "${out}")
string(REPLACE "\n" ";" lines "${out}")
string(REPLACE "," ";" env "${TEST_ENV}")
string(REPLACE "," ";" alone "${TEST_ALONE}")
get_filename_component(dir "${TEST_EXECUTABLE}" DIRECTORY)
set(props "WORKING_DIRECTORY [==[${dir}]==]")
if(env)
  string(APPEND props " ENVIRONMENT [==[${env}]==]")
endif()
if(TEST_LOCK)
  string(APPEND props " RESOURCE_LOCK ${TEST_LOCK}")
endif()
set(wrap "")
if(TEST_WRAP)
  set(wrap "[==[${TEST_WRAP}]==] ")
endif()
set(script "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ .]+)\\.( +#.*)?$")
    # A suite: "Name." or "Prefix/Name/0.  # TypeParam = ..."
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_" OR suite IN_LIST alone)
      continue()
    endif()
    set(name "${TEST_TARGET}/${suite}")
    string(APPEND script "add_test([==[${name}]==] ${wrap}[==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES ${props})\n")
  elseif(line MATCHES "^  ([^ ]+)" AND suite IN_LIST alone)
    set(test "${CMAKE_MATCH_1}")
    if(test MATCHES "^DISABLED_")
      continue()
    endif()
    set(name "${suite}.${test}")
    string(APPEND script "add_test([==[${name}]==] ${wrap}[==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${name}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES ${props} SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
