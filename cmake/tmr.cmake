# Build helpers shared by every room of the tree.
#
# A room (core, lang, data, ...) is one static library made of every .cpp
# below its folder, except unit tests (*_test.cpp), fuzz targets (*_fuzz.cpp)
# and the folders of its programs, which are listed by the room. Test
# binaries and fuzz targets link the shared test support (tests/support).

# tmr_room(NAME [PROGRAM_DIRS dir...] [DEPS lib...] [TEST_LOCK name])
# TEST_LOCK: the room's tests never run at the same time as other tests
# holding the same lock (a resource shared between processes).
function(tmr_room name)
  cmake_parse_arguments(R "" "TEST_LOCK" "PROGRAM_DIRS;DEPS" ${ARGN})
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
    target_link_libraries(${name}_tests PRIVATE ${name} tmr_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name}_tests PRIVATE
      TMR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      TMR_BINARY_DIR="${CMAKE_BINARY_DIR}"
      TMR_INSTALL_TREE="${TMR_INSTALL_TREE}")
    set(lock)
    if(R_TEST_LOCK)
      set(lock RESOURCE_LOCK ${R_TEST_LOCK})
    endif()
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TMR_SOURCE_DIR=${CMAKE_SOURCE_DIR};TMR_BINARY_DIR=${CMAKE_BINARY_DIR}" ${lock})
  endif()

  if(TMR_FUZZ)
    foreach(f ${fuzz_src})
      get_filename_component(fname ${f} NAME_WE)
      get_filename_component(fdir ${f} DIRECTORY)
      add_executable(${fname} ${f})
      target_compile_options(${fname} PRIVATE -fsanitize=fuzzer)
      target_link_options(${fname} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${fname} PRIVATE ${name} tmr_test_support)
      # A short run in every test pass: a finding fails the test. The run
      # starts from the target's seeds (NAME_fuzz.seeds/ beside it, read
      # only); what it finds goes to a corpus folder of the build.
      set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${fname}.corpus)
      file(MAKE_DIRECTORY ${corpus})
      set(seeds)
      if(IS_DIRECTORY ${fdir}/${fname}.seeds)
        set(seeds ${fdir}/${fname}.seeds)
      endif()
      add_test(NAME ${fname} COMMAND ${fname} -max_total_time=15 -rss_limit_mb=2048 ${corpus} ${seeds})
    endforeach()
  endif()
endfunction()

# tmr_program(NAME SOURCES... LIBS lib...)
function(tmr_program name)
  cmake_parse_arguments(P "" "" "LIBS" ${ARGN})
  add_executable(${name} ${P_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  # Every program carries the product version note (core/sys/version_note.h).
  target_link_options(${name} PRIVATE "LINKER:--undefined=tmr_version_note")
  # The C++ runtime is linked into each program: a session starts without
  # the loader resolving the thousands of symbols of libstdc++ and libgcc_s
  # (the libraries the programs load, Q5Serv and tmrmnt130, have C entries
  # only, so no C++ object or exception crosses between two runtimes).
  target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
endfunction()
