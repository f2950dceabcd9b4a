/*
 * Derives the fake clock's tick count, time of day and calendar date from its elapsed seconds and
 * start date, and swaps the fake services in and out of the global service set. Calendar
 * arithmetic counts days from 1970-01-01 with years starting in March, so a leap day falls last in
 * its year.
 */
#include "tests/support/fake_host.h"

namespace qx::host {

namespace {
// Days from 1970-01-01 to a civil date (proleptic Gregorian).
long daysFromCivil(int y, int m, int d)
{
    // January and February count in the previous year; for 1970-01-01, y becomes 1969, era 4, yoe
    // 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

DateTime civilFromDays(long z, long secondsOfDay)
{
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    DateTime dt;
    dt.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    dt.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    dt.year = static_cast<int>(yoe + era * 400 + (dt.month <= 2));
    dt.hour = static_cast<int>(secondsOfDay / 3600);
    dt.minute = static_cast<int>(secondsOfDay / 60 % 60);
    dt.second = static_cast<int>(secondsOfDay % 60);
    return dt;
}
}  // namespace

uint32_t FakeClock::tickCount() const
{
    // Whole milliseconds are added to the origin, and the uint32_t sum wraps at 2^32.
    return tickOrigin_ + static_cast<uint32_t>(static_cast<uint64_t>(elapsed_ * 1000.0));
}

float FakeClock::secondsSinceMidnight() const
{
    const double s = start_.hour * 3600.0 + start_.minute * 60.0 + start_.second + (elapsed_ - elapsedAtStart_);
    // Reduces to one day: starting at 12:00:00, 43200.5 seconds later gives 86400.5, returned as
    // 0.5.
    return static_cast<float>(s - 86400.0 * static_cast<double>(static_cast<long>(s / 86400.0)));
}

DateTime FakeClock::now() const
{
    const long startSeconds = start_.hour * 3600L + start_.minute * 60L + start_.second;
    // Elapsed time is truncated to whole seconds.
    const long total = startSeconds + static_cast<long>(elapsed_ - elapsedAtStart_);
    const long days = daysFromCivil(start_.year, start_.month, start_.day) + total / 86400;
    return civilFromDays(days, total % 86400);
}

// saved_ copies the previous set before the fakes replace it; the destructor restores it.
ScopedHostServices::ScopedHostServices() : saved_(services()) { services() = {&clock, &loop, &boxes, &dialogs, &os, &timers}; }

ScopedHostServices::~ScopedHostServices() { services() = saved_; }

}  // namespace qx::host
