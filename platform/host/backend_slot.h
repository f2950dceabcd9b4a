// The slot of the backend a platform library uses outside hardware mode. The platform names no
// simulated machine: whoever sets one up (the program at start-up, a test fixture) installs its
// backend here, and the library reads the slot at each use.
#pragma once

#include <atomic>

namespace qx::host {

template <class Backend>
class BackendSlot {
public:
    // Empty, and constant-initialised at namespace scope: empty before any constructor runs.
    constexpr BackendSlot() = default;
    void install(Backend& backend) { installed_.store(&backend, std::memory_order_release); }
    void remove() { installed_.store(nullptr, std::memory_order_release); }
    // The backend installed, or null.
    Backend* installed() const { return installed_.load(std::memory_order_acquire); }
    // The backend installed, else fallback.
    Backend& current(Backend& fallback) const
    {
        Backend* backend = installed();
        return backend ? *backend : fallback;
    }

private:
    std::atomic<Backend*> installed_{nullptr};
};

}  // namespace qx::host
