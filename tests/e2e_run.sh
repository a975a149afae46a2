#!/bin/bash
# e2e_run.sh - the regression suite of 4GL programs.
#
#   e2e_run.sh PRCOMP TAMROL PROGRAMS_DIR INSTALL_TREE [NAME...]
#
# For each program PROGRAMS_DIR/NAME.src (all of them, or the NAMEs given):
# lays out a private installation (a copy of INSTALL_TREE as TMRDIR, one
# application folder "T"), installs the program as the process "MENU" (and
# the files of PROGRAMS_DIR/NAME.d/, if any, into the folder: more
# processes under TRT/, start-up files, tables...; those of
# PROGRAMS_DIR/NAME.sys/ into the system folder "sys", whose processes are
# named "!NAME"), brings every table described by a source FIL/*.srf in
# line with it ("$TABSYNC -s T TABLE", the program named by the environment
# variable TABSYNC), compiles every source of both folders' TRT/
# with PRCOMP, runs the application with "TAMROL -a -b T" (background task,
# test mode: today is 1 January 1989, random seed 314) and compares the
# file "OUT" that the program wrote in its folder with NAME.out, showing a
# unified diff on a mismatch.
#
# For each source PROGRAMS_DIR/errors/NAME.src: compiles it alone and
# checks the compiler's result against NAME.err, whose lines are
#   status N        the exit status of the compiler
#   at L C          a line of its output names line L, then column C
#   src L C         its standard error names the file at its own line L
#                   (the header counted), column C, as an editor jumps there
#   text WORDS      its output holds WORDS
#
# Exit status 0 when every program passes, 1 otherwise.
set -u

if [ $# -lt 4 ]; then
  echo "usage: $0 PRCOMP TAMROL PROGRAMS_DIR INSTALL_TREE [NAME...]" >&2
  exit 2
fi
abs() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
PRCOMP=$(abs "$1"); TAMROL=$(abs "$2"); PROGS=$(abs "$3"); TREE=$(abs "$4"); shift 4
WANT=("$@")
APP=T
fail=0
passed=0
work=$(mktemp -d "${TMPDIR:-/tmp}/tmr_e2e.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

wanted() {  # NAME -> true when it was asked for (or nothing was)
  [ ${#WANT[@]} -eq 0 ] && return 0
  local w
  for w in "${WANT[@]}"; do [ "$w" = "$1" ] && return 0; done
  return 1
}

# A fresh installation in $1 with an empty application folder.
layout() {
  rm -rf "$1"
  mkdir -p "$1"
  cp -R "$TREE"/. "$1"/ || return 1
  mkdir -p "$1/$APP/TRT" "$1/$APP/MCHTRA" || return 1
  : > "$1/$APP/.users"
}

# Compiles the process $2 of the installation $1 (folder $4, default the
# application's); output into $3.
compile() {
  (cd "$1" && env -u HOMEPATH TMRDIR="$1" timeout 60 "$PRCOMP" "${4:-$APP}" "$2") > "$3" 2>&1
}

run_program() {
  local name=$1 src=$2 inst="$work/$1" log="$work/$1.log"
  layout "$inst" || { echo "FAIL $name: no installation"; return 1; }
  cp "$src" "$inst/$APP/TRT/MENU.src"
  if [ -d "$PROGS/$name.d" ]; then cp -R "$PROGS/$name.d"/. "$inst/$APP"/; fi
  local t
  for t in "$inst/$APP"/FIL/*.srf; do
    [ -e "$t" ] || continue
    t=$(basename "$t" .srf)
    if [ -z "${TABSYNC:-}" ] || ! (cd "$inst" && env -u HOMEPATH TMRDIR="$inst" timeout 60 \
         "$TABSYNC" -s "$APP" "$t") > "$log" 2>&1; then
      echo "FAIL $name: tabsync $APP $t failed"; cat "$log"; return 1
    fi
  done
  if [ -d "$PROGS/$name.sys" ]; then
    mkdir -p "$inst/sys/TRT" "$inst/sys/MCHTRA" && : > "$inst/sys/.users" &&
      cp -R "$PROGS/$name.sys"/. "$inst/sys"/
  fi
  local s p f
  for f in "$APP" sys; do
    for s in "$inst/$f"/TRT/*.src; do
      p=$(basename "$s" .src)
      if ! compile "$inst" "$p" "$log" "$f"; then
        echo "FAIL $name: prcomp $f $p failed"; cat "$log"; return 1
      fi
    done
  done
  (cd "$inst" && env -u HOMEPATH TMRDIR="$inst" timeout 60 "$TAMROL" -a -b "$APP" < /dev/null) > "$log" 2>&1
  local rc=$?
  if [ $rc -ne 0 ]; then
    echo "FAIL $name: tamrol ended with status $rc"; cat -v "$log"; return 1
  fi
  if [ ! -f "$inst/$APP/OUT" ]; then
    echo "FAIL $name: the program wrote no OUT file"; cat -v "$log"; return 1
  fi
  if ! diff -u --label "$name.out (expected)" --label "$name (written)" \
       "${src%.src}.out" "$inst/$APP/OUT"; then
    echo "FAIL $name: output differs"; return 1
  fi
  return 0
}

check_error() {
  local name=$1 src=$2 inst="$work/err_$1" log="$work/err_$1.log"
  local exp="${src%.src}.err"
  layout "$inst" || { echo "FAIL errors/$name: no installation"; return 1; }
  cp "$src" "$inst/$APP/TRT/$name.src"
  compile "$inst" "$name" "$log"
  local rc=$? ok=0 key a b rest
  while read -r key a b; do
    case "$key" in
      status)
        [ "$rc" = "$a" ] || { echo "FAIL errors/$name: status $rc, expected $a"; ok=1; } ;;
      at)
        grep -Eq "(^|[^0-9])$a([^0-9]+)$b([^0-9]|\$)" "$log" ||
          { echo "FAIL errors/$name: no line $a column $b in the output"; ok=1; } ;;
      src)
        grep -Fq -- "$name.src:$a:$b: " "$log" ||
          { echo "FAIL errors/$name: no \"$name.src:$a:$b: \" on the standard error"; ok=1; } ;;
      text)
        rest="$a${b:+ $b}"
        grep -Fq -- "$rest" "$log" || { echo "FAIL errors/$name: no \"$rest\" in the output"; ok=1; } ;;
      ""|"#"*) ;;
      *) echo "FAIL errors/$name: bad line in $exp: $key"; ok=1 ;;
    esac
  done < "$exp"
  [ $ok -eq 0 ] || cat -v "$log"
  return $ok
}

shopt -s nullglob
for src in "$PROGS"/*.src; do
  name=$(basename "$src" .src)
  wanted "$name" || continue
  if run_program "$name" "$src"; then passed=$((passed + 1)); else fail=1; fi
done
for src in "$PROGS"/errors/*.src; do
  name=$(basename "$src" .src)
  wanted "errors/$name" || continue
  if check_error "$name" "$src"; then passed=$((passed + 1)); else fail=1; fi
done
echo "$passed passed"
exit $fail
