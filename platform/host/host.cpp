#include "platform/host/host.h"

#include <sys/utsname.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace qx::host {

double RealClock::monotonicSeconds() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

uint32_t RealClock::tickCount() const
{
    using namespace std::chrono;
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
        if (*fractionalSecond < 0) *fractionalSecond = 0;
    }
    return tm;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
long daysFromCivil(int y, int m, int d)
{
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

float RealClock::secondsSinceMidnight() const
{
    double frac = 0;
    const std::tm tm = localNow(&frac);
    return static_cast<float>(tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + frac);
}

DateTime RealClock::now() const
{
    const std::tm tm = localNow();
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

uint32_t FakeClock::tickCount() const
{
    return tickOrigin_ + static_cast<uint32_t>(static_cast<uint64_t>(elapsed_ * 1000.0));
}

float FakeClock::secondsSinceMidnight() const
{
    const double s = start_.hour * 3600.0 + start_.minute * 60.0 + start_.second + (elapsed_ - elapsedAtStart_);
    return static_cast<float>(s - 86400.0 * static_cast<double>(static_cast<long>(s / 86400.0)));
}

DateTime FakeClock::now() const
{
    const long startSeconds = start_.hour * 3600L + start_.minute * 60L + start_.second;
    const long total = startSeconds + static_cast<long>(elapsed_ - elapsedAtStart_);
    const long days = daysFromCivil(start_.year, start_.month, start_.day) + total / 86400;
    return civilFromDays(days, total % 86400);
}

void StderrMessageBox::show(const std::string& text, const std::string& title, MsgIcon icon)
{
    std::fprintf(stderr, "[%s]%s %s\n", title.c_str(),
                 icon == MsgIcon::Critical ? " (critical)" : icon == MsgIcon::Exclamation ? " (exclamation)" : "",
                 text.c_str());
}

OsVersionRecord simulatedOsVersion() { return {5, 1, 2600, 2, "Service Pack 2"}; }

OsVersionRecord LinuxOsVersion::read() const
{
    OsVersionRecord r;
    r.platformId = 3;
    utsname u{};
    if (uname(&u) != 0) return r;
    unsigned parts[3] = {0, 0, 0};
    const char* p = u.release;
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
    return v && std::strcmp(v, "1") == 0;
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
    return {&clock, &loop, &box, &dialog, hardwareMode() ? static_cast<OsVersionSource*>(&uname) : &simulated};
}
}  // namespace

Services& services()
{
    static Services s = makeDefaults();
    return s;
}

void busyWaitPoll()
{
    if (auto* fake = dynamic_cast<FakeClock*>(services().clock)) fake->advance(FakeClock::kBusyWaitStep);
}

void messageBox(const std::string& text, MsgIcon icon, const std::string& title)
{
    services().messageBox->show(text, title, icon);
}

ScopedHostServices::ScopedHostServices() : saved_(services())
{
    services() = {&clock, &loop, &boxes, &dialogs, &os};
}

ScopedHostServices::~ScopedHostServices() { services() = saved_; }

}  // namespace qx::host
