// A numeric locale whose decimal point is a comma, for the tests that show a number is read or
// written the same whatever the locale.
//
// The locale is built once per process with localedef from the C library's de_DE sources (the
// Debian package "locales") into a private temporary directory, removed when the process ends;
// nothing on the machine changes. The C library finds it through LOCPATH, which points there
// only while the locale is being set. Where it cannot be built, an installed de_DE.UTF-8 or
// fr_FR.UTF-8 is used; where neither can be had, the scope says why.
//
//     DecimalCommaNumeric comma;
//     if (!comma.active()) GTEST_SKIP() << comma.whyNot();
#pragma once

#include <string>

namespace qx::testing {

// Sets LC_NUMERIC to the decimal-comma locale for its lifetime, and back to the one before.
class DecimalCommaNumeric {
public:
    DecimalCommaNumeric();
    ~DecimalCommaNumeric();
    DecimalCommaNumeric(const DecimalCommaNumeric&) = delete;
    DecimalCommaNumeric& operator=(const DecimalCommaNumeric&) = delete;

    // True when LC_NUMERIC is now a locale with a decimal comma.
    bool active() const { return whyNot_.empty(); }
    // Why no such locale could be set ("" when active).
    const std::string& whyNot() const { return whyNot_; }

private:
    std::string saved_;
    std::string whyNot_;
};

}  // namespace qx::testing
