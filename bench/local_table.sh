#!/usr/bin/env bash
# local_table.sh - 100,000 records inserted into then read from a local
# binary table (the in-process driver, through the table-server client, as
# a session reaches it), beside the sqlite3 command-line program doing the
# same rows in one transaction. Prints rows/s of both and the ratios; the
# aims: inserts at least as fast as SQLite's, reads twice as fast. A third
# line reads the table again with a condition the table server tests on
# each record (QTE > 48, about half pass), against the same SELECT with
# its WHERE: rows looked at per second, for the record (no aim).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
build=${TMR_BENCH_BUILD:-$top/build-bench}
N=${N:-100000}
[ -x "$build/bench/tblbench" ] || { echo "build first: bench/setup" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing: apt-get install sqlite3" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tmr_tblbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -R "$top/install/." "$work/"
mkdir -p "$work/T/FIL"; : > "$work/T/.users"

read -r _ ins _ rd _ cond _ < <(cd "$work" && TMRDIR="$work" "$build/bench/tblbench" T "$N")

sql=$work/rows.sql
{
  echo "BEGIN; CREATE TABLE t(id INTEGER, nom TEXT, qte INTEGER);"
  awk -v n="$N" 'BEGIN { for (i = 0; i < n; i++) printf "INSERT INTO t VALUES(%d,'"'"'article %d'"'"',%d);\n", i, i, i % 97 }'
  echo "COMMIT;"
} > "$sql"
ms() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N); echo $(( (t1 - t0) / 1000000 )); }
ins_ms=$(ms sqlite3 "$work/t.db" ".read $sql")
rd_ms=$(ms sqlite3 "$work/t.db" "SELECT id, nom, qte FROM t;")
cond_ms=$(ms sqlite3 "$work/t.db" "SELECT id, nom, qte FROM t WHERE qte > 48;")
awk -v n="$N" -v ti="$ins" -v tr="$rd" -v tc="$cond" -v si="$ins_ms" -v sr="$rd_ms" -v sc="$cond_ms" 'BEGIN {
  si = n * 1000 / (si > 0 ? si : 1); sr = n * 1000 / (sr > 0 ? sr : 1); sc = n * 1000 / (sc > 0 ? sc : 1)
  printf "local_table insert: tamrol %10.0f rows/s   sqlite3 %10.0f rows/s   ratio %5.2fx   goal >= 1\n", ti, si, ti / si
  printf "local_table read:   tamrol %10.0f rows/s   sqlite3 %10.0f rows/s   ratio %5.2fx   goal >= 2\n", tr, sr, tr / sr
  printf "local_table cond:   tamrol %10.0f rows/s   sqlite3 %10.0f rows/s   ratio %5.2fx\n", tc, sc, tc / sc
}'
