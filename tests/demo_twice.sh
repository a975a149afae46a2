#!/usr/bin/env bash
# The demo application run twice in one installation (scripts/demo_app, test
# mode): the second run finds the tables the first one filled, and must
# write the same report - its tables emptied, never doubled. The report
# must hold the invoice read back from the tables.
#
#   tests/demo_twice.sh PRCOMP TABSYNC TAMROL
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tmrdemo.XXXXXX")
trap 'rm -rf "$work"' EXIT
inst=$work/inst
for run in 1 2; do
  if ! "$root/scripts/demo_app" "$inst" "$1" "$2" "$3" -b > "$work/run$run.log" 2>&1; then
    echo "FAIL: demo run $run"; cat "$work/run$run.log"; exit 1
  fi
  cp "$inst/DEMO/REPORT" "$work/report$run"
done
if ! diff -u "$work/report1" "$work/report2"; then
  echo "FAIL: the second run wrote another report"; exit 1
fi
# The four lines of invoice 1, once each, and its sums.
for want in "Paper            4 x      2.5 =       10" "To pay                             40.08" \
            "End of report (4 items)"; do
  if [ "$(grep -cxF "$want" "$work/report1")" != 1 ]; then
    echo "FAIL: the report lacks (once) the line: $want"; cat "$work/report1"; exit 1
  fi
done
echo "1 passed, 0 failed"
