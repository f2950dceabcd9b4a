// Automation errors: one number and one text for each kind of failure, used across the suite.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qx {

enum class ErrorCode : int32_t {
    InvalidArgument = 5,
    Overflow = 6,
    SubscriptOutOfRange = 9,
    DivisionByZero = 11,
    TypeMismatch = 13,
    LibraryNotLoadable = 48,
    FileNotFound = 53,
    PathFileAccess = 75,
    ObjectNotSet = 91,
    CannotCreateObject = 429,
    NotSupported = 445,
    EntryPointNotFound = 453,
    TransferInProgress = 1001,
    CancelSelected = 32755,
};

// The fixed text of an error number ("Overflow", "Type mismatch", ...); "Application-defined or
// object-defined error" for a number outside the table.
std::string_view errorText(int32_t number);
inline std::string_view errorText(ErrorCode code) { return errorText(static_cast<int32_t>(code)); }

// The stand-in for an automation error: a number and a description.
class AutomationError : public std::runtime_error {
public:
    // The table's text, followed by ": detail" when a detail is given.
    explicit AutomationError(ErrorCode code, std::string_view detail = {});
    AutomationError(int32_t number, std::string description);

    int32_t number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }
    bool is(ErrorCode code) const noexcept { return number_ == static_cast<int32_t>(code); }

private:
    int32_t number_;
    std::string description_;
};

// "Error:" + number text + ", " + description: the text of the error boxes.
std::string errorBoxText(int32_t number, std::string_view description);
inline std::string errorBoxText(const AutomationError& e) { return errorBoxText(e.number(), e.description()); }

}  // namespace qx
