# Sourced by the scripts: how many build and test processes to run at once. JOBS wins, then
# CMake's own CMAKE_BUILD_PARALLEL_LEVEL, then every processor.
jobs="${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}"
case "$jobs" in
  ''|*[!0-9]*|0) echo "JOBS must be a whole number of at least 1 (it is '$jobs')" >&2; exit 2 ;;
esac
