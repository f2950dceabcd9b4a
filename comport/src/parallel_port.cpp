// Parallel-port detection, selection, claiming and the guarded register access.
#include "comport/src/parallel_port.h"

#include <cctype>
#include <initializer_list>
#include <string_view>

#include "common/errors.h"
#include "common/hex_text.h"
#include "common/number_text.h"
#include "common/rounding.h"
#include "platform/host/host.h"

namespace qx::comport {

namespace {

// Written into the first slot of each three-int32 record, whose total size is 12 bytes, before
// GetParallelPortInfo fills it. The port address is read back from slot 1.
constexpr int32_t kRecordSize = 12;
constexpr int32_t kClaimTimeout = -1;

// The build text read as a 16-bit integer, as the family test reads it: blanks around it are
// skipped and an empty text is 0. Any other text (the unrecognised-platform text, a number out
// of range) is no number, and such a system is not of the Windows 95 family.
bool readsAsInt16(std::string_view text, int16_t& value)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Only spaces are trimmed, so text padded with tabs is rejected by the digit test.
    if (text.empty()) {
        value = 0;
        return true;
    }
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    long v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + (c - '0');
        // Stopping once the value passes 32768 keeps the long from growing while still letting
        // "-32768" through. "40000" fails on its last digit, and "32768" passes the loop but fails
        // the range check below.
        if (v > 32768) return false;
    }
    if (negative) v = -v;
    if (v < -32768 || v > 32767) return false;
    value = static_cast<int16_t>(v);
    return true;
}

bool isWindows95FamilyBuild(const std::string& buildText)
{
    int16_t build = 0;
    if (!readsAsInt16(buildText, build)) return false;
    // An empty build text reads as 0, which matches none of these values, so it counts as outside
    // the family.
    for (int16_t b : {950, 1111, 1998, 2222, 3000})
        if (build == b) return true;
    return false;
}

}  // namespace

ParallelPort::ParallelPort(std::shared_ptr<ParallelPortKit> kit)
    : kit_(kit ? std::move(kit) : std::make_shared<BoundParallelPortKit>())
{
}

// Platform 1 keeps the low 12 bits of the build number, for example 0x1234 becomes 0x234.
// Platforms 3 to 10 give text that readsAsInt16 rejects. Any other platform gives empty text.
std::string ParallelPort::OSBuildText()
{
    const host::OsVersionRecord v = host::osVersion();
    const int64_t build = v.buildNumber;
    if (v.platformId == 1) return numberText(build & 0xFFF);
    if (v.platformId == 2) return numberText(build);
    if (v.platformId >= 3 && v.platformId <= 10) return "Unrecognised Build Number (" + numberText(build) + ")";
    return {};
}

// Runs once per object. Ports are numbered from 1 for the kit and from 0 in portAddresses. An
// entry whose info call returns 0 stays 0, and PortAddress is set from port 1.
void ParallelPort::DetectPrinterPorts()
{
    if (detected) return;
    win9x = isWindows95FamilyBuild(OSBuildText());
    const uint8_t count = toByte(kit().GetParallelPortCount());
    portCount = count;
    if (count > 0) {
        int32_t record[3] = {kRecordSize, 0, 0};
        if (kit().GetParallelPortInfo(1, record) != 0) PortAddress = record[1];
        portAddresses.assign(count, 0);
        for (int32_t n = 1; n <= count; ++n)
            if (kit().GetParallelPortInfo(n, record) != 0) portAddresses[static_cast<size_t>(n - 1)] = record[1];
    }
    detected = true;
}

// On the Windows 95 family the port counts as claimed without asking the kit. Otherwise any
// existing claim is released first, and a kit error counts as a failed claim.
bool ParallelPort::ClaimPort()
{
    if (portCount == 0) {
        claimed = false;
        return false;
    }
    if (win9x) {
        claimed = true;
        return true;
    }
    if (claimed) ReleasePort();
    int32_t result = 0;
    try {
        // The kit takes the port number as a byte: index 255 has no port number.
        const int portNumber = PortAddressIndex + 1;
        if (portNumber <= 255) result = kit().ClaimParallelPort(static_cast<uint8_t>(portNumber), kClaimTimeout);
    } catch (const AutomationError&) {
        result = 0;
    }
    claimed = result != 0;
    return claimed;
}

// Clears claimed and LockPortOpen in every case. Kit errors during release are ignored.
void ParallelPort::ReleasePort()
{
    if (claimed && !win9x) {
        try {
            kit().ReleaseParallelPort(PortAddressIndex + 1);
        } catch (const AutomationError&) {
        }
    }
    claimed = false;
    LockPortOpen = false;
}

// Matches against fresh info from the kit, not portAddresses. If no port matches, the index and
// address stay as they were.
void ParallelPort::SelectPortByAddress(int32_t address)
{
    if (portCount == 0) {
        claimed = false;
        return;
    }
    for (int32_t n = 1; n <= portCount; ++n) {
        int32_t record[3] = {kRecordSize, 0, 0};
        if (kit().GetParallelPortInfo(n, record) != 0 && record[1] == address) {
            PortAddressIndex = static_cast<uint8_t>(n - 1);
            PortAddress = address;
            return;
        }
    }
}

// If the claim fails, the byte is dropped silently. The claim ends with the scope.
void ParallelPort::writeClaimingTheByte(int32_t address, uint8_t value)
{
    PortClaim claim(*this);
    if (claim) kit().OutByte(address, value);
}

namespace {
void requireRegisterOfPort(int32_t address, int32_t base)
{
    // Accepts base to base + 2, the offsets used by DataPort, StatusPort and ControlPort. The
    // comparison is done in int64 so base + 2 cannot overflow.
    if (address < base || static_cast<int64_t>(address) > static_cast<int64_t>(base) + 2)
        throw AutomationError(ErrorCode::InvalidArgument,
                              "port 0x" + hexText(address) + " is not a register of the parallel port in use");
}
}  // namespace

void ParallelPort::Portout(int32_t address, uint8_t value)
{
    requireRegisterOfPort(address, PortAddress);
    GuardedWrite(address, value);
}

uint8_t ParallelPort::Portin(int32_t address)
{
    requireRegisterOfPort(address, PortAddress);
    return GuardedRead(address);
}

void ParallelPort::WriteRegister(int32_t offset, uint8_t value)
{
    PortClaim claim(*this);
    if (claim) kit().OutByte(PortAddress + offset, value);
}

uint8_t ParallelPort::ReadRegister(int32_t offset)
{
    PortClaim claim(*this);
    // A failed claim reads as 0, and WriteRegister above drops its byte in the same case.
    return claim ? static_cast<uint8_t>(kit().InByte(PortAddress + offset) & 0xFF) : 0;
}

void ParallelPort::SetLockPortOpen(bool value)
{
    LockPortOpen = value;
    // LockPortOpen stays true only if the claim succeeds.
    if (value) LockPortOpen = ClaimPort();
    else ReleasePort();
}

// Asks the kit again each time and leaves portCount unchanged.
uint8_t ParallelPort::PrinterPortsDetected() { return toByte(kit().GetParallelPortCount()); }

void ParallelPort::SetPortAddressIndex(uint8_t index)
{
    // The index is stored even when it is out of range, but PortAddress only follows an index
    // below portCount.
    PortAddressIndex = index;
    if (index < portCount) {
        // The count may have grown since detection (PrinterPort.PortAddress refreshes it) while
        // the address list keeps the ports found then.
        if (index >= portAddresses.size()) throw AutomationError(ErrorCode::SubscriptOutOfRange);
        PortAddress = portAddresses[index];
    }
}

void ParallelPort::SetPrinterPortAddress(int32_t address)
{
    // The count is refreshed and PortAddress reset to the current index's port. If the requested
    // address matches no port, that reset address remains.
    portCount = toByte(kit().GetParallelPortCount());
    if (portCount > 0) {
        int32_t record[3] = {kRecordSize, 0, 0};
        if (kit().GetParallelPortInfo(PortAddressIndex + 1, record) != 0) PortAddress = record[1];
    }
    SelectPortByAddress(address);
}

// ---- PortClaim ---------------------------------------------------------------------------------

PortClaim::PortClaim(ParallelPort& port, When when, int16_t* attemptCount)
    : port_(port),
      when_(when),
      attemptCount_(attemptCount),
      ok_((when == When::UnlessHeld && port.LockPortOpen) || port.ClaimPort())
{
}

PortClaim::~PortClaim()
{
    // The attempt counter is reset only for a claim that succeeded.
    if (!ok_) return;
    if (!released_) port_.releaseUnlessHeld();
    if (attemptCount_) *attemptCount_ = 0;
}

void PortClaim::release()
{
    // Safe to call more than once. It marks the claim released even when the claim never
    // succeeded.
    if (ok_ && !released_) port_.releaseUnlessHeld();
    released_ = true;
}

bool PortClaim::claimAgain()
{
    // With UnlessHeld and the port locked open, this succeeds without claiming again.
    ok_ = (when_ == When::UnlessHeld && port_.LockPortOpen) || port_.ClaimPort();
    released_ = false;
    return ok_;
}

}  // namespace qx::comport
