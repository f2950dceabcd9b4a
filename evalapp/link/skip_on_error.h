// A step whose failure the program passes over: it goes on with its next step.
#pragma once

namespace qx::app {

template <class F>
void skipOnError(F&& step)
{
    try {
        step();
    } catch (...) {
    }
}

}  // namespace qx::app
