# lib.sh - shared by the benchmark scripts: a private installation, the
# programs compiled by prcomp, whole-process timings and the figure line.
#
# A benchmark script sources this file and calls `pair NAME GOAL`: the 4GL
# program programs/NAME.src (installed as the process MENU, with the
# processes of programs/NAME.d/ beside it) is compiled and run by
# `tamrol -a -b`, the Lua program programs/NAME.lua by lua5.4, RUNS times
# each, in turn; the best times and their ratio are printed beside the
# goal, then the ratio of the medians.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
build=${TMR_BENCH_BUILD:-$top/build-bench}
RUNS=${RUNS:-5}
PRCOMP=$build/devtools/prcomp
TAMROL=$build/lang/tamrol
[ -x "$PRCOMP" ] && [ -x "$TAMROL" ] || { echo "build first: bench/setup" >&2; exit 2; }
command -v lua5.4 >/dev/null || { echo "lua5.4 is missing: bench/setup" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tmr_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# install NAME: a fresh installation in $work/inst with the application T
# holding the program NAME as MENU, compiled.
install_program() {
  local name=$1 inst=$work/inst
  rm -rf "$inst"; mkdir -p "$inst"
  cp -R "$top/install/." "$inst/"
  mkdir -p "$inst/T/TRT" "$inst/T/MCHTRA"; : > "$inst/T/.users"
  cp "$here/programs/$name.src" "$inst/T/TRT/MENU.src"
  [ -d "$here/programs/$name.d" ] && cp -R "$here/programs/$name.d/." "$inst/T/"
  (cd "$inst" && TMRDIR="$inst" "$PRCOMP" T "*" >/dev/null) || { echo "prcomp failed for $name" >&2; exit 1; }
}

# run_us CMD...: runs CMD once, prints its wall time in microseconds. The
# clock is the shell's own (EPOCHREALTIME): reading it through `date` would
# time two more processes on both sides and draw the ratio towards 1.
run_us() {
  local t0 t1
  t0=$EPOCHREALTIME; "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; t1=$EPOCHREALTIME
  echo $(( 10#${t1//[.,]/} - 10#${t0//[.,]/} ))
}

# median [DIV]: the median of the figures on stdin (one a line), divided
# by DIV (default 1), two decimals.
median() {
  sort -n | awk -v d="${1:-1}" '{a[NR]=$1} END {printf "%.2f", a[int((NR+1)/2)]/d}'
}

# best [DIV]: the least of the figures on stdin, divided by DIV, two
# decimals.
best() {
  sort -n | awk -v d="${1:-1}" 'NR == 1 {printf "%.2f", $1/d}'
}

# time_pair A B: runs the commands A and B (strings, evaluated) in turn,
# RUNS times each, one of A then one of B, so that a change of the machine's
# load falls on both sides alike; sets t and l to their best wall times in
# ms, tm and lm to their medians. The best time is the figure: on a shared
# virtual machine the same process runs at one speed or at a third slower
# from one run to the next (a neighbour on the same core), on both sides
# alike, and a median of few runs falls on either.
time_pair() {
  local i ta=() tb=()
  for ((i = 0; i < RUNS; i++)); do
    ta+=($(cd "$work/inst" && eval "run_us $1")) || exit 1
    tb+=($(cd "$work/inst" && eval "run_us $2")) || exit 1
  done
  t=$(printf '%s\n' "${ta[@]}" | best 1000)
  l=$(printf '%s\n' "${tb[@]}" | best 1000)
  tm=$(printf '%s\n' "${ta[@]}" | median 1000)
  lm=$(printf '%s\n' "${tb[@]}" | median 1000)
}

run_tamrol() { (cd "$work/inst" && TMRDIR="$work/inst" "$TAMROL" -a -b T </dev/null); }

# tamrol_here: the session as time_pair times it, already in the
# installation folder. A timed command must not open a subshell of its own:
# `( cd ... && cmd )` forks the shell before cmd, about 5 ms on this kind of
# machine, which the other side would not pay.
tamrol_here() { TMRDIR="$work/inst" "$TAMROL" -a -b T </dev/null; }

# pair NAME GOAL: the figure line of one benchmark.
pair() {
  local name=$1 goal=$2 t l tm lm
  install_program "$name"
  run_tamrol >/dev/null 2>&1 || { echo "tamrol failed for $name" >&2; exit 1; }
  # A background task whose MENU fails still ends with 0: the result it
  # writes shows that the work was done.
  [ -s "$work/inst/T/OUT" ] || [ "$name" = start ] || { echo "$name wrote no result" >&2; exit 1; }
  time_pair tamrol_here "lua5.4 '$here/programs/$name.lua'"
  awk -v n="$name" -v t="$t" -v l="$l" -v g="$goal" -v tm="$tm" -v lm="$lm" \
    'BEGIN {printf "%-16s tamrol %9.2f ms   lua %9.2f ms   ratio %6.2fx   goal <= %s   (medians %.2fx)\n", n, t, l, t / l, g, tm / lm}'
}
