// The variant that block transfers hand over: empty, or an array of 16-bit integers.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "common/errors.h"

namespace qx {

class Variant {
public:
    Variant() = default;
    Variant(std::vector<int16_t> values) : value_(std::move(values)) {}  // NOLINT: implicit by design

    bool isEmpty() const { return std::holds_alternative<std::monostate>(value_); }
    bool isInt16Array() const { return std::holds_alternative<std::vector<int16_t>>(value_); }
    // The array; a type mismatch error when the variant holds none.
    const std::vector<int16_t>& int16Array() const
    {
        if (!isInt16Array()) throw AutomationError(ErrorCode::TypeMismatch);
        return std::get<std::vector<int16_t>>(value_);
    }

private:
    std::variant<std::monostate, std::vector<int16_t>> value_;
};

}  // namespace qx
