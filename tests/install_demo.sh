#!/usr/bin/env bash
# The installation as an operator makes it: `cmake --install BUILD --prefix
# DIR` into a temporary prefix, then the demo application run from that
# installation alone - its programs from DIR/bin, its sources from
# DIR/share/tamrol/demo, TMRDIR=DIR, a clean environment, the current
# folder DIR - and its report checked; the daemon's unit started as systemd
# would start it, on a machine that knows no service "tamrol".
#
#   tests/install_demo.sh CMAKE BUILD
set -euo pipefail
cmake=$1 build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tmrinst.XXXXXX")
trap 'rm -rf "$work"' EXIT
dir=$work/opt/tamrol
fail() { echo "FAIL: $*"; exit 1; }

# The unit's port: one that nothing listens on now (bash's /dev/tcp),
# taken below the ports the other tests' servers are handed (20000-31999,
# tests/support/free_port.h) and below the system's range for outgoing
# connections (32768 and up), so neither can take it before the daemon
# binds it.
port=0
for try in 1 2 3 4 5 6 7 8; do
  p=$((12000 + (RANDOM % 8000)))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
done
[ "$port" -gt 0 ] || fail "no free port"
TMR_SERVICE_PORT=$port "$cmake" --install "$build" --prefix "$dir" > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
for f in bin/tamrol bin/prcomp bin/tabsync bin/scrcomp bin/tmrd bin/tmrdsrv bin/tmrsrv \
         bin/tmrdwhat bin/svcman bin/stmfsq bin/stmodbc bin/stmora bin/stmsys bin/stmldap \
         bin/pstmr bin/mailtmr bin/dirlist bin/lstmr \
         lib/libQ5Serv.so lib/tmrmnt130.so lan/FRA tmrusers \
         share/tamrol/systemd/tmrdsrv.service share/tamrol/demo/DEMO/TRT/MENU.src \
         share/tamrol/sql/pg_application.sql; do
  [ -e "$dir/$f" ] || fail "the installation lacks $f"
done
[ ! -e "$dir/README.md" ] || fail "the tree's README was installed"
for p in tamrol_keyed tmrkeyed tmrdouble pstmr_holder uis_run uic_peer tblbench; do
  [ ! -e "$dir/bin/$p" ] || fail "the test program $p was installed"
done
grep -qxF "ExecStart=$dir/bin/tmrdsrv -s tamrol" "$dir/share/tamrol/systemd/tmrdsrv.service" ||
  fail "the unit does not start $dir/bin/tmrdsrv"
grep -qxF "Environment=TMRDIR=$dir" "$dir/share/tamrol/systemd/tmrdsrv.service" ||
  fail "the unit does not set TMRDIR"

# The unit starts on a machine whose services database has no "tamrol":
# its command with its environment only, listening on the unit's port.
unit=$dir/share/tamrol/systemd/tmrdsrv.service
grep -qxF "Environment=TMRSVCPORT=$port" "$unit" || fail "the unit does not set TMRSVCPORT"
if ! getent services tamrol > /dev/null; then
  mapfile -t uenv < <(sed -n 's/^Environment=//p' "$unit")
  cmd=$(sed -n 's/^ExecStart=//p' "$unit")
  env -i PATH=/usr/bin:/bin HOME="$work" TMRREG="$work/reg" "${uenv[@]}" $cmd > "$work/unit.log" 2>&1 &
  upid=$!
  up=0
  for i in $(seq 1 600); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then up=1; break; fi
    kill -0 "$upid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$upid" 2>/dev/null || true
  wait "$upid" 2>/dev/null || true
  [ "$up" = 1 ] || { cat "$work/unit.log"; fail "the unit's daemon did not listen on $port"; }
fi

# The demo, from the installation only.
cp -R "$dir/share/tamrol/demo/DEMO" "$dir/"
mkdir -p "$dir/DEMO/MCHTRA"
: > "$dir/DEMO/.users"
run() { (cd "$dir" && env -i PATH=/usr/bin:/bin HOME="$work" TMRDIR="$dir" TMRREG="$work/reg" "$@"); }
for srf in "$dir"/DEMO/FIL/*.srf; do
  t=$(basename "$srf" .srf)
  run bin/tabsync -s -n DEMO "$t" > "$work/tabsync.log" 2>&1 &&
    run bin/tabsync -s -z DEMO "$t" >> "$work/tabsync.log" 2>&1 ||
    { cat "$work/tabsync.log"; fail "tabsync on $t"; }
done
run bin/prcomp DEMO "*" > "$work/prcomp.log" 2>&1 || { cat "$work/prcomp.log"; fail "prcomp DEMO \"*\""; }
grep -q "Il n'y a eu aucune erreur" "$dir/DEMO/MCHTRA/prcomp_err.log" ||
  { cat "$dir/DEMO/MCHTRA/prcomp_err.log"; fail "the demo's sources did not compile"; }
run bin/tamrol -a -b DEMO < /dev/null > "$work/tamrol.log" 2>&1 || { cat "$work/tamrol.log"; fail "tamrol -a -b DEMO"; }
for want in "Paper            4 x      2.5 =       10" "To pay                             40.08" \
            "End of report (4 items)"; do
  grep -qxF "$want" "$dir/DEMO/REPORT" || { cat "$dir/DEMO/REPORT"; fail "the report lacks: $want"; }
done
echo "1 passed, 0 failed"
