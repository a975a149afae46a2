#!/usr/bin/env bash
# stmodbc.sh - the SQL Server data server through the runtime beside a
# plain ODBC loop on the same data source: N rows (default 100,000) read by
# a 4GL For loop against the same rows fetched by an ODBC fetch loop, and
# M rows (default 10,000) written by the 4GL in one transaction against
# prepared inserts in one transaction. Both sides go through unixODBC and
# the SQL Server stand-in of the tests (tests/sqlserver) to a PostgreSQL
# cluster started for the run. The runtime's side runs the server on the
# rings (the launcher's default) and on the pipes (TMRPIPES=1), with the
# servers' trace off, and once on the rings with the installation's trace
# on; then a For with a condition and reads by key against their ODBC
# twins. Prints rows/s of each and the ratios to the ODBC loop (also with
# the runtime's start taken off), then the bare round trip of the channel
# to a local server (bench/chanbench, pipes and rings).
# The aims: reads at least 0.2x, inserts at least 0.5x of the direct loop.
# TMR_BENCH_BUILD names the build (default build-bench, see bench/setup).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
build=${TMR_BENCH_BUILD:-$top/build-bench}
N=${N:-100000}
M=${M:-10000}
for p in odbcbench chanbench; do
  [ -x "$build/bench/$p" ] || { echo "build first: cmake --build $build --target $p" >&2; exit 2; }
done
"$build/bench/odbcbench" "$N" "$M"
read -r _ ch_pipes _ ch_rings < <("$build/bench/chanbench" 200000)
awk -v cp="$ch_pipes" -v cr="$ch_rings" 'BEGIN {
  printf "channel round trip:       rings %9.0f /s   pipes %9.0f /s   ratio %5.2fx\n", cr, cp, cr / cp
}'
