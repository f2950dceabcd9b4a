/*
 * Default host services: a clock on POSIX and standard clocks, a message box written to standard
 * error, OS version records from uname or a fixed simulated record, and timers that fire on
 * processEvents turns. services() builds the process-wide set from function-local statics on its
 * first call. The idle hooks live in their own static; each IdlePoint calls begins when built and
 * ends when destroyed, so the hooks bracket the modal file dialog and message box calls.
 */
#include "platform/host/host.h"

#include <sys/utsname.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace qx::host {

double RealClock::monotonicSeconds() const
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Seconds plus nanoseconds, e.g. tv_sec 12 and tv_nsec 500000000 give 12.5.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

uint32_t RealClock::tickCount() const
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the value wraps like a 32-bit tick.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {
std::tm localNow(double* fractionalSecond = nullptr)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    if (fractionalSecond) {
        *fractionalSecond = duration<double>(now.time_since_epoch()).count() - static_cast<double>(t);
        // to_time_t may round rather than truncate, so a negative remainder is clamped to 0.
        if (*fractionalSecond < 0) *fractionalSecond = 0;
    }
    return tm;
}
}  // namespace

float RealClock::secondsSinceMidnight() const
{
    double frac = 0;
    const std::tm tm = localNow(&frac);
    // For example 13:05:07 plus 0.25 s gives 46800 + 300 + 7 + 0.25 = 47107.25.
    return static_cast<float>(tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + frac);
}

DateTime RealClock::now() const
{
    const std::tm tm = localNow();
    // tm_year counts from 1900 and tm_mon from 0.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void RealClock::sleepFor(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void StderrMessageBox::show(const std::string& text, const std::string& title, MsgIcon icon)
{
    // For example title "T", Critical and text "x" print "[T] (critical) x".
    std::fprintf(stderr, "[%s]%s %s\n", title.c_str(),
                 icon == MsgIcon::Critical      ? " (critical)"
                 : icon == MsgIcon::Exclamation ? " (exclamation)"
                                                : "",
                 text.c_str());
}

OsVersionRecord simulatedOsVersion() { return {5, 1, 2600, 2, "Service Pack 2"}; }

OsVersionRecord LinuxOsVersion::read() const
{
    OsVersionRecord r;
    // Set before uname, so a failed call still returns platform 3 with zero version numbers.
    r.platformId = 3;
    utsname u{};
    if (uname(&u) != 0) return r;
    unsigned parts[3] = {0, 0, 0};
    const char* p = u.release;
    // Reads up to three dot-separated numbers: "6.5.0-generic" gives 6, 5, 0; "5.15" stops at the
    // end and gives 5, 15, 0.
    for (int i = 0; i < 3 && *p; ++i) {
        char* end = nullptr;
        parts[i] = static_cast<unsigned>(std::strtoul(p, &end, 10));
        if (end == p) break;
        p = end;
        if (*p == '.') ++p;
        else break;
    }
    r.majorVersion = parts[0];
    r.minorVersion = parts[1];
    r.buildNumber = parts[2];
    r.csdVersion = u.version;
    if (r.csdVersion.size() > 127) r.csdVersion.resize(127);  // the record's service-pack field
    return r;
}

bool hardwareMode()
{
    const char* v = std::getenv("QX3350_HARDWARE");
    // Only the exact value "1" counts.
    return v && std::strcmp(v, "1") == 0;
}

namespace {
// Sums of clock steps carry rounding: a time reached within this counts as reached.
constexpr double kClockTolerance = 1e-9;
}  // namespace

uint64_t ClockTimers::callAfter(double seconds, std::function<void()> fn)
{
    // Ids start at 1 and only grow, so the map's id order is scheduling order, which afterTurn
    // relies on for ties and for skipping new calls.
    const uint64_t id = next_++;
    due_.emplace(id, Call{hostClock().monotonicSeconds() + seconds, std::move(fn)});
    return id;
}

double ClockTimers::nextDue() const
{
    double first = -1;
    for (const auto& [id, call] : due_)
        if (first < 0 || call.at < first) first = call.at;
    return first;
}

void ClockTimers::afterTurn()
{
    // One call at a time, taken out before it runs: a call may schedule, cancel, or turn the loop
    // again (which makes the calls due by then). A call scheduled during this turn waits for the
    // next one.
    const uint64_t scheduledBefore = next_;
    for (;;) {
        // Read again for each call, since time moves on and a call may advance a fake clock.
        const double now = hostClock().monotonicSeconds();
        auto first = due_.end();
        for (auto it = due_.begin(); it != due_.end() && it->first < scheduledBefore; ++it)
            if (it->second.at <= now + kClockTolerance && (first == due_.end() || it->second.at < first->second.at)) first = it;
        if (first == due_.end()) return;
        // Taken out and erased before it runs, so a reentrant turn cannot run it twice and
        // cancelling its own id does nothing.
        std::function<void()> fn = std::move(first->second.fn);
        due_.erase(first);
        fn();
    }
}

namespace {
Services makeDefaults()
{
    static RealClock clock;
    static NullMessageLoop loop;
    static StderrMessageBox box;
    static CancellingFileDialog dialog;
    static FixedOsVersion simulated{simulatedOsVersion()};
    static LinuxOsVersion uname;
    static ClockTimers timers;
    // The OS version source is chosen once, when the set is first built.
    return {&clock, &loop, &box, &dialog, hardwareMode() ? static_cast<OsVersionSource*>(&uname) : &simulated,
            &timers};
}
}  // namespace

Services& services()
{
    // Built on the first call; it is returned by reference, so pointers an installer replaces stay
    // replaced.
    static Services s = makeDefaults();
    return s;
}

namespace {
struct IdleHooks {
    std::function<void()> begins;
    std::function<void()> ends;
};
IdleHooks& idleHooks()
{
    static IdleHooks hooks;
    return hooks;
}
}  // namespace

void setIdleHooks(std::function<void()> begins, std::function<void()> ends)
{
    // An empty function means that hook is not called.
    idleHooks() = {std::move(begins), std::move(ends)};
}

IdlePoint::IdlePoint()
{
    if (idleHooks().begins) idleHooks().begins();
}

IdlePoint::~IdlePoint()
{
    if (idleHooks().ends) idleHooks().ends();
}

FileDialogResult fileDialog(const FileDialogRequest& request)
{
    // Begins before the service call and ends after it returns or throws.
    const IdlePoint idle;
    return services().fileDialog->show(request);
}

void messageBox(const std::string& text, MsgIcon icon, const std::string& title)
{
    const IdlePoint idle;
    services().messageBox->show(text, title, icon);
}

}  // namespace qx::host
