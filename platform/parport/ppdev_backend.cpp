// The kit on real hardware: Linux ppdev.
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/errors.h"
#include "common/hex_text.h"
#include "platform/parport/backend.h"

namespace qx::parport {

namespace {

// Hex for addresses in messages: 0x37A gives "0x" followed by hexText's digits.
std::string hex(uint32_t v) { return "0x" + hexText(v); }

// How long a claim waits for a port another program holds.
constexpr std::chrono::seconds kClaimWait{5};

// PPCLAIM sleeps until the port is free, with no limit of its own. It runs on a thread of its
// own; when the wait is over first, the claim is abandoned and that thread, once the kernel
// answers, releases the port if it got it and closes the device.
bool claimWithin(int fd, std::chrono::milliseconds limit)
{
    // Shared through shared_ptr by the caller and the claiming thread, so it lives until the later
    // of the two is done. Every field is read and written only under m.
    struct Claim {
        std::mutex m;
        std::condition_variable done;
        bool answered = false;
        bool abandoned = false;
        bool granted = false;
    };
    auto claim = std::make_shared<Claim>();
    // fd is captured by value. Once the caller gives up, this thread alone owns the descriptor.
    std::thread([claim, fd] {
        const bool granted = ioctl(fd, PPCLAIM) == 0;
        std::lock_guard lock(claim->m);
        // Once abandoned, the caller has already returned false and will not touch fd. This thread
        // must therefore undo a granted claim and close the device itself.
        if (claim->abandoned) {
            if (granted) ioctl(fd, PPRELEASE);
            close(fd);
            return;
        }
        claim->granted = granted;
        claim->answered = true;
        claim->done.notify_one();
    }).detach();
    std::unique_lock lock(claim->m);
    // The predicate guards against spurious wake-ups. abandoned is set under the lock, so the
    // thread sees it as soon as it takes the lock after PPCLAIM returns.
    if (!claim->done.wait_for(lock, limit, [&] { return claim->answered; })) {
        claim->abandoned = true;
        return false;
    }
    // A refused claim closes the device here. A granted one keeps fd open for the caller to store.
    if (!claim->granted) close(fd);
    return claim->granted;
}

}  // namespace

PpdevBackend::PpdevBackend(const char* devicePrefix, const char* procPrefix)
    : devicePrefix_(devicePrefix), procPrefix_(procPrefix)
{
}

PpdevBackend::~PpdevBackend()
{
    // Ports still claimed at destruction are given back and their devices closed.
    for (auto& [number, c] : claimed_) {
        ioctl(c.fd, PPRELEASE);
        close(c.fd);
    }
}

int32_t PpdevBackend::portCount()
{
    int32_t n = 0;
    struct stat st {};
    while (n < 256 && stat((devicePrefix_ + std::to_string(n)).c_str(), &st) == 0) ++n;
    return n;
}

bool PpdevBackend::portBase(int32_t number, uint32_t& base)
{
    // Kit port 1 is device index 0.
    if (number < 1 || number > portCount()) return false;
    const std::string path = procPrefix_ + std::to_string(number - 1) + "/base-addr";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    unsigned long value = 0;
    // Only the first number in the file is read. 0 or anything from 0x10000 up counts as no base
    // address.
    const bool ok = std::fscanf(f, "%lu", &value) == 1 && value > 0 && value < 0x10000;
    std::fclose(f);
    if (ok) base = static_cast<uint32_t>(value);
    return ok;
}

bool PpdevBackend::claim(int32_t number)
{
    // Claiming a port already claimed succeeds without opening the device again.
    if (claimed_.count(number)) return true;
    uint32_t base = 0;
    if (!portBase(number, base)) return false;
    const int fd = open((devicePrefix_ + std::to_string(number - 1)).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    // On failure or time-out the device is closed by the claim.
    if (!claimWithin(fd, kClaimWait)) return false;
    // The base is stored so out and in can find the port from a register address.
    claimed_[number] = {fd, base};
    return true;
}

bool PpdevBackend::release(int32_t number)
{
    auto it = claimed_.find(number);
    if (it == claimed_.end()) return false;
    // The result of PPRELEASE is not checked; the entry is removed either way.
    ioctl(it->second.fd, PPRELEASE);
    close(it->second.fd);
    claimed_.erase(it);
    return true;
}

PpdevBackend::Claimed& PpdevBackend::claimedFor(int32_t address, const char* operation)
{
    // Each claimed port owns base to base+2 inclusive. For base 0x378, addresses 0x378, 0x379 and
    // 0x37A match; 0x37B matches no port and throws.
    for (auto& [number, c] : claimed_)
        if (address >= static_cast<int64_t>(c.base) && address <= static_cast<int64_t>(c.base) + 2) return c;
    throw AutomationError(ErrorCode::InvalidArgument, std::string(operation) + " at " +
                                                          hex(static_cast<uint32_t>(address)) +
                                                          ": no claimed parallel port has this register");
}

void PpdevBackend::out(int32_t address, int32_t value)
{
    Claimed& c = claimedFor(address, "OutByte");
    // Only the low byte is written: 0x1F3 goes out as 0xF3.
    unsigned char v = static_cast<unsigned char>(value);
    int rc = 0;
    switch (address - static_cast<int32_t>(c.base)) {
    case 0: rc = ioctl(c.fd, PPWDATA, &v); break;
    case 2: rc = ioctl(c.fd, PPWCONTROL, &v); break;
    // Offset 1 is the status register, so a write there returns without an ioctl or an error.
    default: return;  // the status register is read-only
    }
    if (rc != 0)
        throw AutomationError(ErrorCode::PathFileAccess,
                              "OutByte at " + hex(static_cast<uint32_t>(address)) + ": " + std::strerror(errno));
}

int32_t PpdevBackend::in(int32_t address)
{
    Claimed& c = claimedFor(address, "InByte");
    unsigned char v = 0;
    int rc = 0;
    switch (address - static_cast<int32_t>(c.base)) {
    case 0: rc = ioctl(c.fd, PPRDATA, &v); break;
    case 1: rc = ioctl(c.fd, PPRSTATUS, &v); break;
    // claimedFor limits the offset to 0..2, so this default only ever handles offset 2, the
    // control register.
    default: rc = ioctl(c.fd, PPRCONTROL, &v); break;
    }
    if (rc != 0)
        throw AutomationError(ErrorCode::PathFileAccess,
                              "InByte at " + hex(static_cast<uint32_t>(address)) + ": " + std::strerror(errno));
    // The result is always 0..255.
    return v;
}

}  // namespace qx::parport
