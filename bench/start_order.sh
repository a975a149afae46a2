#!/usr/bin/env bash
# Writes cmake/start_order.txt: the functions of tamrol that an idle session
# (programs/start.src) runs from its start to its end, as the linker names
# them. The programs' link places these functions together at the head of
# their code (cmake/tmr.cmake), so that a session maps a few pages of code
# instead of most of it. Run it after bench/setup when the start-up path
# changed much; a stale list only costs memory, never behaviour.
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
list=$top/cmake/start_order.txt
{
  echo "# Functions an idle session of tamrol runs, placed together by the link."
  echo "# Written by bench/start_order.sh; edit by running it again."
  for run in 1 2; do
    callgrind_annotate --threshold=100 "$work/callgrind.$run" \
      | sed -nE 's/^ *[0-9,]+ +\([^)]*\) +[^ ]*:([^ :]+) \[(.*)\]$/\1 \2/p' \
      | awk -v prog="$TAMROL" '$2 == prog { print $1 }' \
      | grep -v '^0x'
  # A complete constructor or destructor (C1, D1) that is an alias of the
  # base one lives in the base one's section (C2, D2): both are listed.
  done | sed -E 'p; s/([CD])1E/\12E/' | LC_ALL=C sort -u
} > "$list"
echo "$(grep -vc '^#' "$list") functions in $list"
