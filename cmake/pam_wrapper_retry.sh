#!/usr/bin/env bash
# pam_wrapper_retry.sh COMMAND [ARG...] - runs a test whose programs load
# pam_wrapper, and runs it again (twice at most) when it failed only because
# pam_wrapper could not make a process's folder.
#
# pam_wrapper makes a folder /tmp/pam.C for every process that loads it, C
# the first free character from one drawn from the process id, looked for
# and made without a lock: two processes started at the same moment (a
# listener's launcher and the session it starts, or two tests' daemons) may
# both find the same character free, and the second one's mkdir fails; its
# PAM then has no service and every logon of that process fails, or it ends
# at once when it cannot copy its files into the folder. The rerun is for
# that failure alone, told by pam_wrapper's own messages; any other failure
# is the test's result.
#
# Those folders are the machine's, whatever TMPDIR says: the test runs
# while this script holds a lock on /tmp/tmr_pam_wrapper.lock (not handed
# to the test, whose daemons may outlive it), so that no other such test of
# any run on this machine (another build tree's ctest, a second run beside
# the first) starts processes beside it. ctest's RESOURCE_LOCK only keeps
# apart the tests of one run.
set -u
if [ -z "${TMR_PAM_LOCKED:-}" ] && command -v flock >/dev/null; then
  TMR_PAM_LOCKED=1 exec flock -o /tmp/tmr_pam_wrapper.lock "$0" "$@"
fi
out=$(mktemp "${TMPDIR:-/tmp}/pwrap_retry.XXXXXX") || exit 1
trap 'rm -f "$out"' EXIT
rc=1
for attempt in 1 2 3; do
  "$@" >"$out" 2>&1
  rc=$?
  cat "$out"
  if [ "$rc" -eq 0 ] || ! grep -q -e "Failed to create pam_wrapper config dir" \
      -e "Failed to find a possible path to create pam_wrapper config dir" \
      -e "Failed to copy config files" "$out"; then
    exit "$rc"
  fi
  [ "$attempt" -lt 3 ] && echo "== pam_wrapper could not make a process's folder: the test runs again"
done
exit "$rc"
