#!/usr/bin/env bash
# Compile speed: prcomp over sources of about 80,000 lines in all against Lua
# loading (compiling) a source of the same size; lines per second.
source "$(dirname "$0")/lib.sh"
blocks=${BLOCKS:-8000}
install_program start
# Sources of 400 blocks (about 4,000 lines) each: a compiled section holds
# less than 64 KB.
for ((f = 1; f <= blocks / 400; f++)); do
{
  echo '#<TmrTL> @(#) 1.0.0.0 Generated'
  echo 'Integer i, n'
  echo 'End'
  for ((k = 0; k < 400; k++)); do
    printf 'L%d\nn = n + %d\nIf n > 100 Then\n  n = mod(n, 7) * 2\nElse\n  s = left$("abc%d", 2) + "x"\nEndif\nFor i = 1 To 3\nNext\nReturn\n' $k $k $k
  done
} > "$work/inst/T/TRT/BIG$f.src"
done
lua=$work/big.lua
{
  echo 'local i, n, s = 0, 0, ""'; echo 'M = {}'
  for ((k = 0; k < blocks; k++)); do
    printf 'function M.l%d()\nn = n + %d\nif n > 100 then\n  n = (n %% 7) * 2\nelse\n  s = string.sub("abc%d", 1, 2) .. "x"\nend\nfor i = 1, 3 do end\nend\n' $k $k $k
  done
} > "$lua"
lines=$(cat "$work"/inst/T/TRT/BIG*.src | wc -l); llines=$(wc -l < "$lua")
compile() { (cd "$work/inst" && TMRDIR="$work/inst" "$PRCOMP" T "*"); }
compile >/dev/null 2>&1 || { compile | tail -5; exit 1; }
compile_here() { TMRDIR="$work/inst" "$PRCOMP" T "*"; }
time_pair compile_here "lua5.4 -e \"assert(loadfile('$lua'))\""
awk -v t="$t" -v l="$l" -v a="$lines" -v b="$llines" 'BEGIN {
  tr = a / (t / 1000); lr = b / (l / 1000)
  printf "%-16s tamrol %9.0f lines/s   lua %9.0f lines/s   ratio %6.2fx   goal >= 1x\n", "prcomp", tr, lr, tr / lr}'
