#!/usr/bin/env bash
# Lists the tests a ctest run skipped, each with the message it skipped with, from the run's log
# (build/test/Testing/Temporary/LastTest.log by default).
set -euo pipefail
log="${1:-$(cd "$(dirname "$0")/.." && pwd)/build/test/Testing/Temporary/LastTest.log}"
[ -f "$log" ] || exit 0
awk '
    # A test block starts with "n/m Test: name"; its output follows; GoogleTest prints a skip as
    # "file:line: Skipped", the message lines, then "[  SKIPPED ] name".
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); inSkip = 0; reason = ""; next }
    /: Skipped$/ { inSkip = 1; reason = ""; next }
    /^\[  SKIPPED \]/ {
        if (inSkip) { skipped[++n] = name; why[n] = reason }
        inSkip = 0; next
    }
    inSkip { reason = reason (reason == "" ? "" : " ") $0 }
    END {
        if (n == 0) exit
        printf "\n%d test%s skipped:\n", n, n == 1 ? "" : "s"
        for (i = 1; i <= n; ++i) printf "  %s: %s\n", skipped[i], why[i] == "" ? "(no reason given)" : why[i]
    }
' "$log"
