#!/usr/bin/env bash
# Sets up, builds and starts QX3350Bench (on the simulated board unless QX3350_HARDWARE=1).
# After scripts/test.sh it reuses that build folder (only what changed is built again);
# otherwise it builds the program alone, without tests and benchmarks.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
if [ -f "$root/build/test/build.ninja" ]; then
    dir="$root/build/test"
    cmake --build "$dir" --parallel "$(nproc)"
else
    dir="$root/build/run"
    "$root/scripts/build.sh" "$dir" -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF
fi
exec "$dir/bin/QX3350Bench" "$@"
