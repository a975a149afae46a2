#!/usr/bin/env bash
# Memory per call level: the zone bytes one more level of a recursive
# Funprog holds (programs/call_level.src), the mean over 40 levels. No Lua
# twin: the figure is the runtime's own. Goal: 100 levels fit in the
# session's default 128 KB beside what an idle session holds (about 53 KB).
source "$(dirname "$0")/lib.sh"
install_program call_level
run_tamrol >/dev/null || { echo "call_level: tamrol failed" >&2; exit 1; }
[ -s "$work/inst/T/OUT" ] || { echo "call_level: the program wrote nothing" >&2; exit 1; }
b=$(tr -d ' \r\n' < "$work/inst/T/OUT")
printf '%-16s %9s bytes a level   goal <= 750 bytes\n' "call level" "$b"
