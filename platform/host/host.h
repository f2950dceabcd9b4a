// Host services: clocks, one turn of the message loop, message boxes, file dialogs and the
// operating-system version. One process-wide set lives in this library; the program installs
// the Qt implementations, tests install fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace qx::host {

struct DateTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds on a clock that never goes back; its origin is arbitrary.
    virtual double monotonicSeconds() const = 0;
    // The system's 32-bit millisecond tick (wraps after about 49.7 days).
    virtual uint32_t tickCount() const = 0;
    // Seconds since the last midnight (single precision, as the seconds timer gives it).
    virtual float secondsSinceMidnight() const = 0;
    // The current local date and time.
    virtual DateTime now() const = 0;
    // Lets the given milliseconds of this clock pass before it returns.
    virtual void sleepFor(uint32_t milliseconds) = 0;
};

class RealClock final : public Clock {
public:
    double monotonicSeconds() const override;
    uint32_t tickCount() const override;
    float secondsSinceMidnight() const override;
    DateTime now() const override;
    // Puts the calling thread to sleep.
    void sleepFor(uint32_t milliseconds) override;
};

class MessageLoop {
public:
    virtual ~MessageLoop() = default;
    // Runs one turn of the host's message loop: pending events are handled, then it returns.
    virtual void processEvents() = 0;
};

// Does nothing (the libraries' default before a program installs its own).
class NullMessageLoop final : public MessageLoop {
public:
    void processEvents() override {}
};

// Calls made from the message loop once a time of the host clock has come: the steps of operations
// that last longer than one handler (a log's rows, a detection's waits) are scheduled here instead
// of looping inside a handler, so nothing waits behind them and the program sleeps between them.
class Timers {
public:
    virtual ~Timers() = default;
    // Calls fn once `seconds` of the host clock have passed, from the message loop and never from
    // inside this call (at the earliest at the next turn). The id cancels the call.
    virtual uint64_t callAfter(double seconds, std::function<void()> fn) = 0;
    // Forgets a call that has not run yet; an id that has run or is unknown is ignored.
    virtual void cancel(uint64_t id) = 0;
    // One turn of the host's message loop has run (host::processEvents): a service that the loop
    // does not drive by itself makes the calls that are due.
    virtual void afterTurn() {}
};

// Timers on the host clock, made at the turns of host::processEvents once the clock has reached
// their time (in order of that time, then of scheduling). The default before a program installs
// its own, and the tests' timers on the fake clock.
class ClockTimers final : public Timers {
public:
    uint64_t callAfter(double seconds, std::function<void()> fn) override;
    void cancel(uint64_t id) override { due_.erase(id); }
    void afterTurn() override;
    // The time the next call is due, or a negative number when none is scheduled.
    double nextDue() const;
    size_t scheduled() const { return due_.size(); }

private:
    struct Call {
        double at;
        std::function<void()> fn;
    };
    std::map<uint64_t, Call> due_;
    uint64_t next_ = 1;
};

enum class MsgIcon : int { None = 0, Critical = 16, Exclamation = 48 };

inline constexpr const char* kProgramTitle = "QX3350 Evaluation Software";

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Shows a modal box with an OK button; returns when the user closed it.
    virtual void show(const std::string& text, const std::string& title, MsgIcon icon) = 0;
};

// Writes the box to standard error (used where no program has installed a window service).
class StderrMessageBox final : public MessageBoxService {
public:
    void show(const std::string& text, const std::string& title, MsgIcon icon) override;
};

struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    std::string fileName;  // proposed name
    std::string filter;    // "Description|*.ext|..." pairs
    std::string title;
    friend bool operator==(const FileDialogRequest&, const FileDialogRequest&) = default;
};

struct FileDialogResult {
    bool cancelled = true;
    std::string fileName;
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    virtual FileDialogResult show(const FileDialogRequest& request) = 0;
};

class CancellingFileDialog final : public FileDialogService {
public:
    FileDialogResult show(const FileDialogRequest&) override { return {}; }
};

// The operating system's version record.
struct OsVersionRecord {
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 0;
    uint32_t platformId = 0;  // 1 the Windows 95 family, 2 the NT family, 3 and above others
    std::string csdVersion;   // service-pack text
    friend bool operator==(const OsVersionRecord&, const OsVersionRecord&) = default;
};

class OsVersionSource {
public:
    virtual ~OsVersionSource() = default;
    virtual OsVersionRecord read() const = 0;
};

// A fixed record (the simulated machine's, or any a test chooses).
class FixedOsVersion final : public OsVersionSource {
public:
    explicit FixedOsVersion(OsVersionRecord r) : record(std::move(r)) {}
    OsVersionRecord read() const override { return record; }
    OsVersionRecord record;
};

// The simulated machine runs the NT family: platform 2, version 5.1, build 2600, Service Pack 2.
OsVersionRecord simulatedOsVersion();

// A record from uname: platform 3 (not a Windows family), the kernel release's first three
// numbers as major, minor and build, and the kernel version text as the service-pack text.
class LinuxOsVersion final : public OsVersionSource {
public:
    OsVersionRecord read() const override;
};

struct Services {
    Clock* clock;
    MessageLoop* messageLoop;
    MessageBoxService* messageBox;
    FileDialogService* fileDialog;
    OsVersionSource* osVersion;
    Timers* timers;
};

// The process-wide services.
Services& services();
inline Clock& hostClock() { return *services().clock; }
inline void processEvents()
{
    services().messageLoop->processEvents();
    services().timers->afterTurn();
}
inline Timers& timers() { return *services().timers; }
inline OsVersionRecord osVersion() { return services().osVersion->read(); }

// A handler that stops to wait on the user (a message box, a file dialog) is at an idle point for
// as long as the box is up: the program's hooks are told when it begins and ends (it runs there
// what waited for that handler). None by default.
void setIdleHooks(std::function<void()> begins, std::function<void()> ends);
class IdlePoint {
public:
    IdlePoint();
    ~IdlePoint();
    IdlePoint(const IdlePoint&) = delete;
    IdlePoint& operator=(const IdlePoint&) = delete;
};
// Shows a file dialog through the service, after the idle point.
FileDialogResult fileDialog(const FileDialogRequest& request);

// Shows a message box (the program's title unless one is given), after the idle point.
void messageBox(const std::string& text, MsgIcon icon = MsgIcon::None, const std::string& title = kProgramTitle);

// True when QX3350_HARDWARE=1: the stand-ins use the real Linux backends.
bool hardwareMode();

}  // namespace qx::host
