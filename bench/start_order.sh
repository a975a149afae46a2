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
# Writes cmake/start_data.txt too: the variables the idle sessions touch,
# which the link gathers at the head of .data and .bss.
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
# The variables the two sessions touch: every data access of the program's
# own image (lackey's trace), named by the program's symbol table.
for run in 1 2; do
  (cd "$work/inst" && TMRDIR="$work/inst" valgrind -q --tool=lackey --trace-mem=yes \
     --log-file="$work/lackey.$run" "$TAMROL" -a -b T </dev/null >/dev/null 2>&1) \
    || { echo "the session failed under lackey" >&2; exit 1; }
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

# The touched variables, smallest first (mangled names: each is the name of
# its section .data.NAME or .bss.NAME). Valgrind places a position-
# independent program at 0x108000; the trace must show main's first
# instruction there, or the list is not written.
data_list=$top/cmake/start_data.txt
main_at=$(nm --defined-only "$TAMROL" | awk '$3 == "main" { print $1 }')
# (Copies of library variables, NAME@VERSION, have no section of their own.)
# The variables defined inline in headers are unique symbols (u): each has a
# section of its own too, and spread among the large tables each cost a page.
nm -n -S --defined-only "$TAMROL" | awk '$3 ~ /^[bBdDu]$/ && NF == 4 && $4 !~ /@/' > "$work/data_syms"
touched=$(cat "$work/lackey.1" "$work/lackey.2" | awk -v main_at="$main_at" -v syms="$work/data_syms" '
  function hex(h,   i, n, c) {
    n = 0; h = tolower(h)
    for (i = 1; i <= length(h); i++) { c = index("0123456789abcdef", substr(h, i, 1)) - 1; n = n * 16 + c }
    return n
  }
  BEGIN {
    base = hex("108000"); main_i = base + hex(main_at)
    while ((getline line < syms) > 0) {
      split(line, f, " "); n++; at[n] = hex(f[1]); size[n] = hex(f[2]); name[n] = f[4]
    }
    lo_all = at[1]; hi_all = at[n] + size[n]
  }
  /^I/ { if (!seen_main) { split(substr($0, 4), g, ","); if (hex(g[1]) == main_i) seen_main = 1 }; next }
  {
    split(substr($0, 4), g, ","); a = hex(g[1]) - base
    if (a < lo_all || a >= hi_all) next
    lo = 1; hi = n
    while (lo < hi) { mid = int((lo + hi + 1) / 2); if (at[mid] <= a) lo = mid; else hi = mid - 1 }
    if (at[lo] <= a && a < at[lo] + (size[lo] > 0 ? size[lo] : 1) && !(name[lo] in got)) {
      got[name[lo]] = size[lo]
    }
  }
  END {
    if (!seen_main) { print "no main at the expected place" > "/dev/stderr"; exit 1 }
    for (k in got) print got[k], k
  }') || { echo "the data trace could not be read" >&2; exit 1; }
{
  echo "# Variables an idle session of tamrol touches (mangled names), smallest"
  echo "# first, placed together in this order at the head of .data and .bss by"
  echo "# the link. Written by bench/start_order.sh; edit by running it again."
  printf '%s\n' "$touched" | LC_ALL=C sort -k1,1n -k2 | awk '{ print $2 }'
} > "$data_list"
echo "$(printf '%s\n' "$touched" | wc -l) variables in $data_list"
