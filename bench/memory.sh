#!/usr/bin/env bash
# Peak resident memory of an idle session (a trivial MENU) against that of
# `lua5.4 -e ''`, as /usr/bin/time reports it: the medians of RUNS runs of
# each, taken in turn (the figure moves by a few hundred KB from one run to
# the next with where the loader places the libraries).
source "$(dirname "$0")/lib.sh"
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 2; }
install_program start
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null </dev/null | tail -1; }
ta=() tb=()
for ((i = 0; i < RUNS; i++)); do
  ta+=($(cd "$work/inst" && TMRDIR="$work/inst" peak_kb "$TAMROL" -a -b T))
  tb+=($(peak_kb lua5.4 -e ''))
done
t=$(printf '%s\n' "${ta[@]}" | median)
l=$(printf '%s\n' "${tb[@]}" | median)
awk -v t="$t" -v l="$l" 'BEGIN {printf "%-16s tamrol %9d KB   lua %9d KB   ratio %6.2fx   goal <= 1.2x\n", "memory", t, l, t / l}'
