#!/usr/bin/env bash
# Peak resident memory of an idle session (a trivial MENU) against that of
# `lua5.4 -e ''`, as /usr/bin/time reports it.
source "$(dirname "$0")/lib.sh"
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 2; }
install_program start
t=$(cd "$work/inst" && TMRDIR="$work/inst" /usr/bin/time -f %M "$TAMROL" -a -b T </dev/null 2>&1 >/dev/null | tail -1)
l=$(/usr/bin/time -f %M lua5.4 -e '' 2>&1 | tail -1)
awk -v t="$t" -v l="$l" 'BEGIN {printf "%-16s tamrol %9d KB   lua %9d KB   ratio %6.2fx   goal <= 1.5x\n", "memory", t, l, t / l}'
