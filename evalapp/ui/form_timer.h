// A form timer: an enabled flag and an interval in milliseconds. It ticks every interval while
// it is enabled and the interval is above 0; an enabled timer with interval 0 never ticks. The
// enabled flag is the timer's state as the program reads it, whether or not it ticks.
#pragma once

#include <QObject>
#include <QTimer>

namespace qx::app {

class FormTimer : public QObject {
    Q_OBJECT
public:
    explicit FormTimer(QObject* parent = nullptr);

    bool Enabled() const { return enabled_; }
    void Enabled(bool enabled);
    int Interval() const { return interval_; }
    void Interval(int milliseconds);

    // True while it ticks on its own (enabled with an interval above 0).
    bool running() const { return timer_.isActive(); }
    // Stops for good: the timer of an unloaded window stays disabled whatever its handlers still
    // in progress set (a handler that re-enables it once its box is answered).
    void retire();

signals:
    void Timer();

private:
    void apply();

    bool enabled_ = false;
    bool retired_ = false;
    int interval_ = 0;
    QTimer timer_;
};

}  // namespace qx::app
