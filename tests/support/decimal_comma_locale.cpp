#include "tests/support/decimal_comma_locale.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

extern char** environ;

namespace qx::testing {

namespace {

namespace fs = std::filesystem;

constexpr const char* kBuiltName = "de_DE.UTF-8";

// LOCPATH pointing at a directory for a scope, then as it was. The C library reads it whenever a
// locale is set by name, so it need not be there before the process starts.
class LocPathScope {
public:
    explicit LocPathScope(const std::string& dir)
    {
        if (const char* old = std::getenv("LOCPATH")) saved_ = old;
        ::setenv("LOCPATH", dir.c_str(), 1);
    }
    ~LocPathScope()
    {
        if (saved_) ::setenv("LOCPATH", saved_->c_str(), 1);
        else ::unsetenv("LOCPATH");
    }
    LocPathScope(const LocPathScope&) = delete;
    LocPathScope& operator=(const LocPathScope&) = delete;

private:
    std::optional<std::string> saved_;
};

std::string firstLineOf(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The de_DE locale built with localedef into a directory of its own, once per process; the
// process that built it removes the directory when it ends (a forked child leaves it alone).
class BuiltLocale {
public:
    BuiltLocale() { build(); }
    ~BuiltLocale()
    {
        if (dir_.empty() || ::getpid() != owner_) return;
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    BuiltLocale(const BuiltLocale&) = delete;
    BuiltLocale& operator=(const BuiltLocale&) = delete;

    // The directory to give LOCPATH; "" when the locale could not be built.
    const std::string& dir() const { return built_ ? dir_ : none_; }
    const std::string& whyNot() const { return whyNot_; }

private:
    void build()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qx-locale-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            whyNot_ = "no directory for localedef in " + pattern + " (" + std::strerror(errno) + ")";
            return;
        }
        dir_ = pattern;
        owner_ = ::getpid();

        const std::string target = dir_ + "/" + kBuiltName;
        const std::string log = dir_ + "/localedef.log";
        std::vector<std::string> args{"localedef", "-i", "de_DE", "-f", "UTF-8", target};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        const int spawned = ::posix_spawnp(&pid, "localedef", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            whyNot_ = std::string("localedef could not be run (") + std::strerror(spawned) + ")";
            return;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                whyNot_ = std::string("localedef's end could not be awaited (") + std::strerror(errno) + ")";
                return;
            }
        }
        // 1: warnings, the locale written all the same.
        if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) {
            whyNot_ = "localedef -i de_DE -f UTF-8 failed" +
                      (WIFEXITED(status) ? " (exit " + std::to_string(WEXITSTATUS(status)) + ")" : std::string()) +
                      ": " + firstLineOf(log) + " (its sources come with the Debian package locales)";
            return;
        }
        built_ = true;
    }

    std::string dir_;
    std::string whyNot_;
    std::string none_;
    pid_t owner_ = 0;
    bool built_ = false;
};

// Sets LC_NUMERIC to the named locale; true when it is there and its decimal point is a comma.
bool setsDecimalComma(const char* name)
{
    if (!std::setlocale(LC_NUMERIC, name)) return false;
    return std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

}  // namespace

DecimalCommaNumeric::DecimalCommaNumeric()
{
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    saved_ = current ? current : "C";

    static const BuiltLocale built;
    std::string notBuilt = built.whyNot();
    if (!built.dir().empty()) {
        const LocPathScope path(built.dir());
        if (setsDecimalComma(kBuiltName)) return;
        notBuilt = "the locale localedef built in " + built.dir() + " could not be set";
    }
    for (const char* installed : {"de_DE.UTF-8", "fr_FR.UTF-8"})
        if (setsDecimalComma(installed)) return;
    std::setlocale(LC_NUMERIC, saved_.c_str());
    whyNot_ = "no locale with a decimal comma: " + notBuilt + "; neither de_DE.UTF-8 nor fr_FR.UTF-8 is installed";
}

DecimalCommaNumeric::~DecimalCommaNumeric() { std::setlocale(LC_NUMERIC, saved_.c_str()); }

}  // namespace qx::testing
