#!/usr/bin/env bash
# Sets up, builds and starts QX3350Bench (on the simulated board unless QX3350_HARDWARE=1).
# After scripts/test.sh it reuses that build folder (only what changed is built again);
# otherwise it builds the program alone, without tests and benchmarks. The build is quiet: its
# output goes to a log file in the build folder, shown only when the build fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/jobs.sh"
"$root/scripts/setup.sh"
if [ -f "$root/build/test/build.ninja" ]; then
    dir="$root/build/test"
    build=(cmake --build "$dir" --parallel "$jobs")
else
    dir="$root/build/run"
    build=("$root/scripts/build.sh" "$dir" -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF)
fi
mkdir -p "$dir"
log="$dir/run-build.log"
if ! "${build[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    echo "The build failed; its output is in $log" >&2
    exit 1
fi
# Qt wants a private runtime folder; a desktop session sets one, a bare terminal or ssh may not.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/qx3350-runtime-$(id -u)"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
fi
exec "$dir/bin/QX3350Bench" "$@"
