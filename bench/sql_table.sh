#!/usr/bin/env bash
# sql_table.sh - N rows inserted (one transaction) into, then read from, a
# table of kind 2 by the runtime (a For loop, then a Read by key of every
# row): tamrol with the real stmora, started by the launcher (on the rings
# of shared memory; TMRPIPES=1 for the pipes), logged on to a PostgreSQL
# cluster this script starts; beside a plain libpq loop (bench/pqbench)
# doing the same inserts (also each under its savepoint, as stmora sends
# them), the same read and the same reads by key, and the
# bare round trip of the channel to a local server (bench/chanbench, pipes
# and rings). Prints rows/s of both and the ratios.
# Whole-process times on the runtime's side (start-up and connect
# included, as sessions pay them); run it where nothing else runs to read
# times, on a shared machine read the ratios only.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
build=${TMR_BENCH_BUILD:-$top/build-bench}
N=${N:-20000}
for p in devtools/prcomp lang/tamrol servers/stmora tools/tmrora frontend/tmrsrv frontend/tmrdwhat bench/pqbench \
  bench/chanbench; do
  [ -x "$build/$p" ] || { echo "build first: bench/setup (missing $p)" >&2; exit 2; }
done
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$pgbin" ] || { echo "PostgreSQL is missing: scripts/setup" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tmr_sqlbench.XXXXXX")
chmod 755 "$work"
as_owner=()
[ "$(id -u)" -eq 0 ] && { chown postgres "$work"; as_owner=(runuser -u postgres --); }
stop() {
  "${as_owner[@]}" "$pgbin/pg_ctl" -D "$work/pg" -m fast stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap stop EXIT
"${as_owner[@]}" "$pgbin/initdb" -D "$work/pg" -A trust -U postgres >/dev/null
"${as_owner[@]}" "$pgbin/pg_ctl" -D "$work/pg" -w -o "-k $work -c listen_addresses=''" -l "$work/pg.log" start >/dev/null
psql() { command psql -X -q -A -t -v ON_ERROR_STOP=1 -h "$work" "$@"; }
psql -U postgres -c "create role app login password 'secret'" -c "create database appdb owner app" >/dev/null
psql -U app -d appdb >/dev/null <<'SQL'
create schema app;
create table app.art (rowid bigint generated always as identity primary key,
  code_0 numeric(10) not null, nom_0 varchar(20) not null, qte_0 numeric(10) not null);
create unique index art_artk on app.art (code_0);
create table app.art_pq (rowid bigint generated always as identity primary key,
  code_0 numeric(10) not null, nom_0 varchar(20) not null, qte_0 numeric(10) not null);
create unique index art_pq_k on app.art_pq (code_0);
SQL

# The installation: the launcher and stmora in bin/, the application APP.
inst=$work/inst
mkdir -p "$inst"; cp -R "$top/install/." "$inst/"
mkdir -p "$inst/bin" "$inst/APP/TRT" "$inst/APP/FIL" "$inst/reg"; : > "$inst/APP/.users"
for p in frontend/tmrsrv frontend/tmrdwhat servers/stmora; do ln -s "$build/$p" "$inst/bin/"; done
"$build/bench/pqbench" fde "$inst/APP/FIL/ART.fde"
export TMRDIR=$inst TMRREG=$inst/reg TMRNOAR=1 PGHOST=$work
unset TMRTRA TMRLOG
(cd "$inst" && "$build/tools/tmrora" -b appdb -u app -p secret APP >/dev/null)
cat > "$work/INS.src" <<SRC
#<TmrTL> @(#) 1.0.0.0 Inserts
Integer i
File "ART" [ART]
Trbegin "ART" [ART]
For i = 1 To $N
  [ART]CODE = i
  [ART]NOM = "article"
  [ART]QTE = mod(i, 97)
  Write [ART]
Next
Commit
SRC
cat > "$work/RD.src" <<'SRC'
#<TmrTL> @(#) 1.0.0.0 Reads
Integer n
File "ART" [ART]
For [ART]
  n = n + [ART]QTE
Next
Openo "OUT", 0
Wrseq n
Openo ""
SRC
cat > "$work/RK.src" <<SRC
#<TmrTL> @(#) 1.0.0.0 Reads by key
Integer i, s
File "ART" [ART]
For i = 1 To $N
  Read [ART]ARTK = i
  If fstat = 0 Then
    s = s + 1
  Endif
Next i
Openo "OUT", 0
Wrseq s
Openo ""
SRC
run_s() {  # run_s NAME: NAME.src compiled as MENU, then the seconds of one run
  cp "$work/$1.src" "$inst/APP/TRT/MENU.src"
  (cd "$inst" && "$build/devtools/prcomp" APP MENU >/dev/null) || { echo "prcomp failed ($1)" >&2; exit 1; }
  local t0 t1
  t0=$(date +%s%N)
  (cd "$inst" && "$build/lang/tamrol" -a -b APP) >/dev/null 2>&1 || { echo "tamrol failed ($1)" >&2; exit 1; }
  t1=$(date +%s%N)
  echo "$(( (t1 - t0) / 1000 ))"
}
ins_us=$(run_s INS)
rows=$(psql -U app -d appdb -c "select count(*) from app.art")
[ "$rows" -eq "$N" ] || { echo "the runtime wrote $rows rows of $N" >&2; exit 1; }
rd_us=$(run_s RD)
rk_us=$(run_s RK)
[ "$(tr -d '\r\n' < "$inst/APP/OUT")" = "$N" ] || { echo "the reads by key found $(cat "$inst/APP/OUT") rows of $N" >&2; exit 1; }
read -r _ pq_ins _ pq_rd _ pq_key _ pq_sp < <("$build/bench/pqbench" loop "host=$work user=app dbname=appdb options=-csearch_path=app" "$N")
read -r _ ch_pipes _ ch_rings < <("$build/bench/chanbench" 200000)
awk -v n="$N" -v ti="$ins_us" -v tr="$rd_us" -v tk="$rk_us" -v pi="$pq_ins" -v pr="$pq_rd" -v pk="$pq_key" -v ps="$pq_sp" \
    -v cp="$ch_pipes" -v cr="$ch_rings" 'BEGIN {
  ti = n * 1000000 / ti; tr = n * 1000000 / tr; tk = n * 1000000 / tk
  printf "stmora insert: tamrol %9.0f rows/s   libpq loop %9.0f rows/s   ratio %5.2fx\n", ti, pi, pi / ti
  printf "  the loop in stmora'"'"'s form (savepoint, insert, release pipelined) %9.0f rows/s   ratio %5.2fx\n", ps, ps / ti
  printf "stmora read:   tamrol %9.0f rows/s   libpq loop %9.0f rows/s   ratio %5.2fx\n", tr, pr, pr / tr
  printf "stmora by key: tamrol %9.0f rows/s   libpq loop %9.0f rows/s   ratio %5.2fx\n", tk, pk, pk / tk
  printf "channel round trip:   pipes %9.0f /s   rings %9.0f /s   ratio %5.2fx\n", cp, cr, cr / cp
}'
