#!/usr/bin/env bash
# Sets up, builds and starts QX3350Bench (on the simulated board unless QX3350_HARDWARE=1).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/run" -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF
exec "$root/build/run/bin/QX3350Bench" "$@"
