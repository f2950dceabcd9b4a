/*
 * Keeps the program's enabled flag and interval apart from the QTimer; every setter goes through
 * apply, which starts or stops it, and after retire Enabled can no longer set the flag.
 */
#include "evalapp/ui/form_timer.h"

namespace qx::app {

FormTimer::FormTimer(QObject* parent) : QObject(parent)
{
    connect(&timer_, &QTimer::timeout, this, [this] { emit Timer(); });
}

void FormTimer::Enabled(bool enabled)
{
    enabled_ = enabled && !retired_;
    apply();
}

void FormTimer::retire()
{
    retired_ = true;
    Enabled(false);
}

void FormTimer::Interval(int milliseconds)
{
    // A negative interval becomes 0, which stops the timer.
    interval_ = milliseconds < 0 ? 0 : milliseconds;
    apply();
}

void FormTimer::apply()
{
    if (enabled_ && interval_ > 0) {
        // Changing the interval or enabling again starts the count afresh.
        timer_.start(interval_);
    } else {
        timer_.stop();
    }
}

}  // namespace qx::app
