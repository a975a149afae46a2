#!/usr/bin/env bash
# daemon_load.sh - the listener daemon under load: CLIENTS (default 200)
# daemon queries (tmrdwhat, kind 9) started at once against one tmrd on
# 127.0.0.1; prints how many were answered and the time of the slowest.
#
#   bench/daemon_load.sh [BUILD]     BUILD: a build folder holding
#                                    frontend/tmrd, tmrsrv and tmrdwhat
#                                    (default build/normal)
#
# Not part of the test suite. The accept queue of the daemon is the
# system's largest (net.core.somaxconn), or TMRBACKLOG when set.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
build=${1:-$top/build/normal}
case "$build" in /*) ;; *) build=$PWD/$build ;; esac
fe=$build/frontend
for p in tmrd tmrsrv tmrdwhat; do
  [ -x "$fe/$p" ] || { echo "missing $fe/$p: build the frontend first" >&2; exit 2; }
done
N=${CLIENTS:-200}
work=$(mktemp -d "${TMPDIR:-/tmp}/tmr_dload.XXXXXX")
inst=$work/inst
cp -R "$top/install/." "$inst/"
mkdir -p "$inst/bin" "$work/res"
ln -s "$fe/tmrsrv" "$inst/bin/tmrsrv"
ln -s "$fe/tmrdwhat" "$inst/bin/tmrdwhat"
export TMRDIR=$inst TMRREG=$inst/reg TMRSHMNS=dload$$_ TMRMODE0=9 TMRRSN=1
# A port that was free a moment ago (the daemon takes a port number).
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$fe/tmrd" -s "$port" >"$work/tmrd.log" 2>&1 &
daemon=$!
cleanup() {
  kill -9 "$daemon" 2>/dev/null; wait "$daemon" 2>/dev/null
  rm -f /dev/shm/"$TMRSHMNS"* 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 300); do
  "$fe/tmrdwhat" "$port" >/dev/null 2>&1 && break
  sleep 0.02
done
"$fe/tmrdwhat" "$port" >/dev/null 2>&1 || { echo "the daemon does not answer on $port" >&2; exit 1; }

query() {  # $1: the client's number; writes "status milliseconds"
  local t0 t1 rc
  t0=$(date +%s%N)
  "$fe/tmrdwhat" "$port" >"$work/res/$1.out" 2>&1
  rc=$?
  t1=$(date +%s%N)
  echo "$rc $(( (t1 - t0) / 1000000 ))" >"$work/res/$1"
}
start=$(date +%s%N)
for i in $(seq "$N"); do query "$i" & done
wait $(jobs -p | grep -v "^$daemon\$")
total=$(( ($(date +%s%N) - start) / 1000000 ))
answered=0; slowest=0
for i in $(seq "$N"); do
  read -r rc ms <"$work/res/$i"
  if [ "$rc" = 0 ] && grep -q "^TMRDIR : " "$work/res/$i.out"; then answered=$((answered + 1)); fi
  [ "$ms" -gt "$slowest" ] && slowest=$ms
done
printf '%-16s %d of %d answered   slowest %d ms   all in %d ms\n' daemon_load "$answered" "$N" "$slowest" "$total"
[ "$answered" = "$N" ]
