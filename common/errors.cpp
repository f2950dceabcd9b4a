/*
 * Turns error numbers into their fixed texts and into the AutomationError that carries them. The
 * code constructor builds its description from the table text plus an optional detail, then
 * delegates to the number constructor. That constructor keeps the description apart and gives the
 * base what() the form "Error N: description", so LibraryNotLoadable with "libX.so" gives "Error
 * 48: Error in loading library: libX.so".
 */
#include "common/errors.h"

#include "common/number_text.h"

namespace qx {

std::string_view errorText(int32_t number)
{
    // A number that matches no enumerator, 12345 say, leaves the switch and gets the closing
    // fallback text.
    switch (static_cast<ErrorCode>(number)) {
    case ErrorCode::InvalidArgument: return "Invalid procedure call or argument";
    case ErrorCode::Overflow: return "Overflow";
    case ErrorCode::SubscriptOutOfRange: return "Subscript out of range";
    case ErrorCode::DivisionByZero: return "Division by zero";
    case ErrorCode::TypeMismatch: return "Type mismatch";
    case ErrorCode::LibraryNotLoadable: return "Error in loading library";
    case ErrorCode::FileNotFound: return "File not found";
    case ErrorCode::PathFileAccess: return "Path/File access error";
    case ErrorCode::ObjectNotSet: return "Object variable or With block variable not set";
    case ErrorCode::CannotCreateObject: return "Component can't create object";
    case ErrorCode::NotSupported: return "Object doesn't support this action";
    case ErrorCode::EntryPointNotFound: return "Can't find library entry point";
    case ErrorCode::TransferInProgress: return "A transfer is already in progress";
    case ErrorCode::CancelSelected: return "Cancel was selected.";
    }
    return "Application-defined or object-defined error";
}

static std::string describe(ErrorCode code, std::string_view detail)
{
    std::string text(errorText(code));
    if (!detail.empty()) {
        text += ": ";
        text += detail;
    }
    return text;
}

AutomationError::AutomationError(ErrorCode code, std::string_view detail)
    : AutomationError(static_cast<int32_t>(code), describe(code, detail))
{
}

AutomationError::AutomationError(int32_t number, std::string description)
    : std::runtime_error("Error " + std::to_string(number) + ": " + description),
      number_(number),
      description_(std::move(description))
{
}

// numberText puts a blank only before non-negative numbers, so 48 gives "Error: 48, ..." and -5
// gives "Error:-5, ...".
std::string errorBoxText(int32_t number, std::string_view description)
{
    std::string text = "Error:";
    text += numberText(number);
    text += ", ";
    text += description;
    return text;
}

}  // namespace qx
