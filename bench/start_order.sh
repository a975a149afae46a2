#!/usr/bin/env bash
# Writes cmake/start_order.txt: the functions of tamrol that an idle session
# (programs/start.src) runs from its start to its end, then those that the
# statements of the benchmark programs run besides (loops, arithmetic,
# texts, arrays, Sorta, calls; each program with a small count), as the
# linker names them. The programs' link places these functions together at
# the head of their code in this order (cmake/tmr.cmake), so that a session
# maps a few pages of code instead of most of it, and a running program a
# few more. Run it after bench/setup when the start-up or the statements'
# paths changed much; a stale list only costs memory, never behaviour.
source "$(dirname "$0")/lib.sh"
command -v valgrind >/dev/null || { echo "valgrind is missing (Debian package valgrind)" >&2; exit 2; }
install_program start
# The first session of an installation and a later one take different
# paths (files made, counters read): both are profiled.
for run in 1 2; do
  (cd "$work/inst" && TMRDIR="$work/inst" valgrind -q --tool=callgrind --demangle=no \
     --callgrind-out-file="$work/callgrind.$run" "$TAMROL" -a -b T </dev/null >/dev/null 2>&1) \
    || { echo "the session failed under valgrind" >&2; exit 1; }
done
# The benchmark programs, their long loops cut to 2,000 turns.
programs="loop_empty int_mod decimal_sum decimal_round strings gosub call_subprog call_func call_from sorta"
for name in $programs; do
  install_program "$name"
  sed -E -i 's/To [0-9]{5,}$/To 2000/' "$work/inst/T/TRT/MENU.src"
  (cd "$work/inst" && TMRDIR="$work/inst" "$PRCOMP" T "*" >/dev/null) || { echo "prcomp failed for $name" >&2; exit 1; }
  (cd "$work/inst" && TMRDIR="$work/inst" valgrind -q --tool=callgrind --demangle=no \
     --callgrind-out-file="$work/callgrind.$name" "$TAMROL" -a -b T </dev/null >/dev/null 2>&1) \
    || { echo "$name failed under valgrind" >&2; exit 1; }
done
# names RUN...: the program's functions that the runs executed, sorted.
names() {
  for run in "$@"; do
    callgrind_annotate --threshold=100 "$work/callgrind.$run" \
      | sed -nE 's/^ *[0-9,]+ +\([^)]*\) +[^ ]*:([^ :]+) \[(.*)\]$/\1 \2/p' \
      | awk -v prog="$TAMROL" '$2 == prog { print $1 }' \
      | grep -v '^0x'
  # A recursive function's deeper calls are reported apart as NAME'2,
  # NAME'3...: the section is NAME's.
  # A complete constructor or destructor (C1, D1) that is an alias of the
  # base one lives in the base one's section (C2, D2): both are listed.
  done | sed -E "s/'[0-9]+\$//" | sed -E 'p; s/([CD])1E/\12E/' | LC_ALL=C sort -u
}
names 1 2 > "$work/start"
names $programs | LC_ALL=C comm -13 "$work/start" - > "$work/statements"
list=$top/cmake/start_order.txt
{
  echo "# Functions an idle session of tamrol runs, then those the statements of"
  echo "# the benchmark programs run besides, placed together in this order by the"
  echo "# link. Written by bench/start_order.sh; edit by running it again."
  cat "$work/start" "$work/statements"
} > "$list"
echo "$(wc -l < "$work/start") start functions and $(wc -l < "$work/statements") statement functions in $list"
