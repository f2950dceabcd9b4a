// The AutomationError a call throws; a test failure (and error 0) when it throws none.
#pragma once

#include <gtest/gtest.h>

#include "common/errors.h"

namespace qx::testing {

template <class F>
AutomationError errorOf(F&& f)
{
    try {
        f();
    } catch (const AutomationError& e) {
        return e;
    }
    ADD_FAILURE() << "no AutomationError";
    return AutomationError(0, "");
}

}  // namespace qx::testing
