# Run by ctest (cmake -P): a fuzz target's short run in the suite. The
# target runs each input of its corpus folder (what earlier runs of this
# build kept) and of its seeds, then RUNS inputs of its own making: a fixed
# amount of work rather than a fixed time, so a loaded machine makes the
# same check, only later, and an idle one is not held up. A finding (a
# crash, a sanitizer report, a leak) fails the test; its input is left in
# the working folder.
#
#   -D FUZZ_TARGET=path -D CORPUS=folder -D SEEDS=folder (may be empty)
#   -D RUNS=n -D TIMEOUT=seconds (0 or absent: libFuzzer's own, 20 minutes)
#
# With a TIMEOUT, an input that runs longer is a finding (timeout-*).
cmake_minimum_required(VERSION 3.20)
set(limit)
if(TIMEOUT AND NOT TIMEOUT EQUAL 0)
  set(limit -timeout=${TIMEOUT})
endif()
set(inputs 0)
foreach(d ${CORPUS} ${SEEDS})
  file(GLOB files LIST_DIRECTORIES false "${d}/*")
  list(LENGTH files n)
  math(EXPR inputs "${inputs} + ${n}")
endforeach()
math(EXPR runs "${inputs} + ${RUNS}")
execute_process(COMMAND "${FUZZ_TARGET}" -runs=${runs} -rss_limit_mb=2048 ${limit} "${CORPUS}" ${SEEDS}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZ_TARGET} -runs=${runs} failed (${rc})")
endif()
