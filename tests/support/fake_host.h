// The host services of the tests and benchmarks: a clock that moves only when told, a message
// loop that counts its turns, message boxes and file dialogs that record what they were asked,
// and ScopedHostServices, which installs the lot for the life of a test.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/host.h"

namespace qx::host {

// A clock that moves only when told. Date and time move with it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(DateTime start = {2026, 1, 1, 12, 0, 0}) : start_(start) {}
    void advance(double seconds) { elapsed_ += seconds; }
    void setNow(DateTime start)
    {
        start_ = start;
        elapsedAtStart_ = elapsed_;
    }
    void setTickOrigin(uint32_t tick) { tickOrigin_ = tick; }
    double elapsed() const { return elapsed_; }

    double monotonicSeconds() const override { return elapsed_; }
    uint32_t tickCount() const override;
    float secondsSinceMidnight() const override;
    DateTime now() const override;
    // Moves the clock on at once: the thread does not sleep.
    void sleepFor(uint32_t milliseconds) override { advance(milliseconds / 1000.0); }

private:
    DateTime start_;
    double elapsed_ = 0.0;
    double elapsedAtStart_ = 0.0;
    uint32_t tickOrigin_ = 1000000;
};

// Counts the turns and may move a fake clock forward with each, so that waits that turn the loop end.
class FakeMessageLoop final : public MessageLoop {
public:
    explicit FakeMessageLoop(FakeClock* clock = nullptr, double secondsPerTurn = 0.0)
        : clock_(clock), secondsPerTurn_(secondsPerTurn)
    {
    }
    void processEvents() override
    {
        ++turns;
        if (clock_) clock_->advance(secondsPerTurn_);
    }
    void setSecondsPerTurn(double s) { secondsPerTurn_ = s; }
    long turns = 0;

private:
    FakeClock* clock_;
    double secondsPerTurn_;
};

struct RecordedBox {
    std::string text;
    std::string title;
    MsgIcon icon = MsgIcon::None;
    friend bool operator==(const RecordedBox&, const RecordedBox&) = default;
};

class RecordingMessageBox final : public MessageBoxService {
public:
    void show(const std::string& text, const std::string& title, MsgIcon icon) override
    {
        shown.push_back({text, title, icon});
    }
    std::vector<RecordedBox> shown;
};

// Records each request and answers from a queue of prepared answers (cancel when empty).
class RecordingFileDialog final : public FileDialogService {
public:
    FileDialogResult show(const FileDialogRequest& request) override
    {
        requests.push_back(request);
        if (answers.empty()) return {};
        FileDialogResult r = answers.front();
        answers.pop_front();
        return r;
    }
    void answer(std::string fileName) { answers.push_back({false, std::move(fileName)}); }
    void answerCancel() { answers.push_back({}); }
    std::vector<FileDialogRequest> requests;
    std::deque<FileDialogResult> answers;
};

// Installs a set of fakes for the life of the object and puts the previous services back after.
class ScopedHostServices {
public:
    ScopedHostServices();
    ~ScopedHostServices();
    ScopedHostServices(const ScopedHostServices&) = delete;
    ScopedHostServices& operator=(const ScopedHostServices&) = delete;

    FakeClock clock;
    FakeMessageLoop loop{&clock};
    RecordingMessageBox boxes;
    RecordingFileDialog dialogs;
    FixedOsVersion os{simulatedOsVersion()};
    ClockTimers timers;

    // Turns the loop until `done` holds, moving the clock straight on to the next timer after
    // each turn; false when nothing more is scheduled before `done` holds or
    // `limitSeconds` of the clock have passed.
    template <class Done>
    bool runUntil(Done done, double limitSeconds = 3600.0)
    {
        const double end = clock.elapsed() + limitSeconds;
        while (!done()) {
            if (clock.elapsed() > end) return false;
            processEvents();
            if (done()) break;
            const double next = timers.nextDue();
            if (next < 0) return false;
            if (next > clock.elapsed()) clock.advance(next - clock.elapsed());
        }
        return true;
    }

private:
    Services saved_;
};

}  // namespace qx::host
