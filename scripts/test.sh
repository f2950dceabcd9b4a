#!/usr/bin/env bash
# Sets up, builds everything (benchmarks included, warnings as errors) and runs all tests; then
# lists every skipped test with the reason it gave.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/jobs.sh"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/test" -DQX_WERROR=ON -DQX_BUILD_TESTS=ON -DQX_BUILD_BENCH=ON
cd "$root/build/test"
export QT_QPA_PLATFORM=offscreen
status=0
ctest --output-on-failure --parallel "$jobs" --timeout 300 || status=$?
"$root/scripts/skipped_tests.sh" "$root/build/test/Testing/Temporary/LastTest.log"
exit "$status"
