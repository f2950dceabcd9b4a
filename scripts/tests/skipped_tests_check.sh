#!/usr/bin/env bash
# Checks scripts/skipped_tests.sh on a ctest log: each skipped test with its reason, a passed test
# and a failed test's own "Skipped" text left out.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
cat >"$log" <<'LOG'
1/3 Testing: NumberText.DoesNotDependOnTheLocale
1/3 Test: NumberText.DoesNotDependOnTheLocale
Output:
----------------------------------------------------------
[ RUN      ] NumberText.DoesNotDependOnTheLocale
/src/common/tests/common_tests.cpp:80: Skipped
no locale with a decimal comma
is installed
[  SKIPPED ] NumberText.DoesNotDependOnTheLocale (0 ms)
<end of output>
Test Passed.
2/3 Testing: Sim.Passes
2/3 Test: Sim.Passes
Output:
----------------------------------------------------------
[ RUN      ] Sim.Passes
Skipped
[       OK ] Sim.Passes (0 ms)
<end of output>
3/3 Testing: Ppdev.ClaimsAPort
3/3 Test: Ppdev.ClaimsAPort
Output:
----------------------------------------------------------
[ RUN      ] Ppdev.ClaimsAPort
/src/platform/parport/tests/ppdev_tests.cpp:57: Skipped
/dev/parport0 is absent
[  SKIPPED ] Ppdev.ClaimsAPort (0 ms)
<end of output>
LOG
expected="
2 tests skipped:
  NumberText.DoesNotDependOnTheLocale: no locale with a decimal comma is installed
  Ppdev.ClaimsAPort: /dev/parport0 is absent"
actual="$("$here/../skipped_tests.sh" "$log")"
if [ "$actual" != "$expected" ]; then
    printf 'expected:\n%s\nactual:\n%s\n' "$expected" "$actual"
    exit 1
fi
