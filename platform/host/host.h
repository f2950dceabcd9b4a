// Host services: clocks, one turn of the message loop, message boxes, file dialogs and the
// operating-system version. One process-wide set lives in this library; the program installs
// the Qt implementations, tests install fakes (ScopedHostServices).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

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
};

class RealClock final : public Clock {
public:
    double monotonicSeconds() const override;
    uint32_t tickCount() const override;
    float secondsSinceMidnight() const override;
    DateTime now() const override;
};

// A clock that moves only when told. Date and time move with it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(DateTime start = {2026, 1, 1, 12, 0, 0}) : start_(start) {}
    void advance(double seconds) { elapsed_ += seconds; }
    // How far one round of a busy wait moves this clock (busyWaitPoll()).
    static constexpr double kBusyWaitStep = 10e-6;
    void setNow(DateTime start) { start_ = start; elapsedAtStart_ = elapsed_; }
    void setTickOrigin(uint32_t tick) { tickOrigin_ = tick; }
    double elapsed() const { return elapsed_; }

    double monotonicSeconds() const override { return elapsed_; }
    uint32_t tickCount() const override;
    float secondsSinceMidnight() const override;
    DateTime now() const override;

private:
    DateTime start_;
    double elapsed_ = 0.0;
    double elapsedAtStart_ = 0.0;
    uint32_t tickOrigin_ = 1000000;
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

// Counts the turns and may move a fake clock forward with each, so busy waits end.
class FakeMessageLoop final : public MessageLoop {
public:
    explicit FakeMessageLoop(FakeClock* clock = nullptr, double secondsPerTurn = 0.0)
        : clock_(clock), secondsPerTurn_(secondsPerTurn) {}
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
};

// The process-wide services.
Services& services();
inline Clock& hostClock() { return *services().clock; }
inline void processEvents() { services().messageLoop->processEvents(); }
inline OsVersionRecord osVersion() { return services().osVersion->read(); }

// One round of a wait that polls hostClock() without running the message loop: nothing happens
// on a real clock; a FakeClock moves on by FakeClock::kBusyWaitStep, so such waits end in tests.
void busyWaitPoll();

// Shows a message box (the program's title unless one is given).
void messageBox(const std::string& text, MsgIcon icon = MsgIcon::None,
                const std::string& title = kProgramTitle);

// True when QX3350_HARDWARE=1: the stand-ins use the real Linux backends.
bool hardwareMode();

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

private:
    Services saved_;
};

}  // namespace qx::host
