#!/usr/bin/env bash
# Configures and builds one build folder: build.sh DIR [cmake options...]
# JOBS (or CMAKE_BUILD_PARALLEL_LEVEL) sets how many compilers run at once; every processor by default.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/jobs.sh"
dir="$1"; shift
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" --parallel "$jobs"
