#!/usr/bin/env bash
# Memory per call level: what one more level of a recursive Funprog
# (programs/call_level.src: one Value Integer parameter, two Local
# Integers) really costs, both parts counted:
# - zones: the bytes one more level holds in the memory zones (class L,
#   saved state, the copy of the caller's variables a recursion sets
#   aside), dbglong(0) at the top and at the deepest of 40 levels, the mean;
# - machine stack: the native frames of one more level, the least stack
#   limit (to 1 KB) under which 440 levels run, less the least for 40
#   levels, over the 400 levels between.
# No Lua twin: the figures are the runtime's own. Goal: <= 750 bytes a
# level in all, and 100 levels fit in the session's default 128 KB beside
# what an idle session holds (about 53 KB).
source "$(dirname "$0")/lib.sh"
install_program call_level
run_tamrol >/dev/null || { echo "call_level: tamrol failed" >&2; exit 1; }
[ -s "$work/inst/T/OUT" ] || { echo "call_level: the program wrote nothing" >&2; exit 1; }
zone=$(tr -d ' \r\n' < "$work/inst/T/OUT")

# runs_in KB: whether the program installed runs under a stack limit of KB.
runs_in() {
  rm -f "$work/inst/T/OUT"
  (ulimit -s "$1" && cd "$work/inst" && TMRDIR="$work/inst" "$TAMROL" -a -b T </dev/null) \
    >/dev/null 2>&1 && [ -s "$work/inst/T/OUT" ]
}
# least_stack DEPTH: the least limit in KB under which DEPTH levels run.
least_stack() {
  local lo=16 hi=65536 mid
  sed "s/func DOWN(40)/func DOWN($1)/" "$here/programs/call_level.src" > "$work/inst/T/TRT/MENU.src"
  (cd "$work/inst" && TMRDIR="$work/inst" "$PRCOMP" T MENU >/dev/null) || exit 1
  runs_in "$hi" || { echo "call_level: $1 levels fail under ${hi} KB of stack" >&2; exit 1; }
  while ((hi - lo > 1)); do
    mid=$(((lo + hi) / 2))
    if runs_in "$mid"; then hi=$mid; else lo=$mid; fi
  done
  echo "$hi"
}
s40=$(least_stack 40)
s440=$(least_stack 440)
stack=$(((s440 - s40) * 1024 / 400))
zone=$(awk -v z="$zone" 'BEGIN {printf "%d", z + 0.5}')
printf '%-16s %9s bytes a level   goal <= 750 bytes  (zones %s, machine stack %s)\n' \
  "call level" "$((zone + stack))" "$zone" "$stack"
