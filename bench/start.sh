#!/usr/bin/env bash
# Session start: tamrol -a running a trivial MENU against `lua5.4 -e ''`.
source "$(dirname "$0")/lib.sh"
RUNS=${RUNS_START:-21}
install_program start
time_pair tamrol_here "lua5.4 -e ''"
awk -v t="$t" -v l="$l" -v tm="$tm" -v lm="$lm" 'BEGIN {printf "%-16s tamrol %9.2f ms   lua %9.2f ms   ratio %6.2fx   goal <= 1.2x   (medians %.2fx)\n", "start", t, l, t / l, tm / lm}'
