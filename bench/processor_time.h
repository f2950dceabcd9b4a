// The process's processor time (user and system, every thread), for benchmarks whose targets are
// processor time: on a machine busy with other work a benchmark's wall time grows while its
// processor time does not.
#pragma once

#include <ctime>

namespace qx::bench {

// The process's processor time so far, in seconds.
inline double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace qx::bench
