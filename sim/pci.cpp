/*
 * Implements configuration mechanism 1 on the simulated machine. A write to the address port only
 * stores the latch; each data-port access decodes the latch into bus, device, function and
 * register, looks the function up in a map keyed in the latch's own bit layout, and reads or
 * writes its double word. Byte and word accesses to the data window become a double-word access
 * with a lane mask, so a partial write merges with the current value before the function applies
 * its writable mask. Every data access made while latch bit 31 is set goes into a bounded log, and
 * reads are counted.
 */
#include "sim/pci.h"

namespace qx::sim {

namespace {
// Builds the key in the latch's bit positions so addressed() can look up latch_ & 0x00FFFF00
// directly; e.g. bus 0, device 3, function 1 gives 0x1900. Device and function are masked to their
// field widths so they cannot spill into the neighbouring fields.
uint32_t key(uint8_t bus, uint8_t device, uint8_t function)
{
    return (static_cast<uint32_t>(bus) << 16) | (static_cast<uint32_t>(device & 0x1F) << 11) |
           (static_cast<uint32_t>(function & 7) << 8);
}
}  // namespace

PciFunction::PciFunction(uint32_t id) { regs_[0] = id; }

// reg / 4 picks the double word, so the low two bits of reg are ignored. Only bits set in the
// writable mask take the new value: mask 0x0000FFFF, old 0x12345678 and value 0xAAAABBBB give
// 0x1234BBBB. The hook runs after the store.
void PciFunction::writeConfig(uint8_t reg, uint32_t value)
{
    uint32_t& r = regs_[reg / 4];
    const uint32_t mask = writable_[reg / 4];
    r = (r & ~mask) | (value & mask);
    configWritten(static_cast<uint8_t>(reg & 0xFC));
}

// The eight ports from 0xCF8 cover the latch and the data window; the destructor unmaps through
// the stored pointer, so the machine must outlive this object.
PciConfigSpace::PciConfigSpace(Machine& machine) : machine_(&machine) { machine.map(kAddressPort, 8, this); }

PciConfigSpace::~PciConfigSpace() { machine_->unmap(this); }

void PciConfigSpace::attach(uint8_t bus, uint8_t device, uint8_t function, PciFunction& f)
{
    // Attaching at an address already in use replaces the earlier function; only a pointer is
    // stored.
    functions_[key(bus, device, function)] = &f;
}

PciFunction* PciConfigSpace::at(uint8_t bus, uint8_t device, uint8_t function) const
{
    const auto it = functions_.find(key(bus, device, function));
    return it == functions_.end() ? nullptr : it->second;
}

// The record is filled from the latch even when no function answers, so the log also shows the
// target of unanswered accesses.
PciFunction* PciConfigSpace::addressed(Access& access) const
{
    access.bus = static_cast<uint8_t>(latch_ >> 16);
    access.device = static_cast<uint8_t>((latch_ >> 11) & 0x1F);
    access.function = static_cast<uint8_t>((latch_ >> 8) & 7);
    access.reg = static_cast<uint8_t>(latch_ & 0xFC);
    const auto it = functions_.find(latch_ & 0x00FFFF00u);
    return it == functions_.end() ? nullptr : it->second;
}

void PciConfigSpace::note(const Access& access)
{
    // When full, the oldest half is dropped in one erase rather than one entry per access. reads_
    // is not reduced by the trim.
    if (log_.size() >= kLogCapacity) log_.erase(log_.begin(), log_.begin() + kLogCapacity / 2);
    log_.push_back(access);
    if (!access.write) ++reads_;
}

uint32_t PciConfigSpace::readData()
{
    // While bit 31 is clear nothing is logged either.
    if (!(latch_ & 0x80000000u)) return 0xFFFFFFFFu;  // configuration cycles off: nothing answers
    Access a;
    PciFunction* f = addressed(a);
    a.value = f ? f->readConfig(a.reg) : 0xFFFFFFFFu;
    note(a);
    return a.value;
}

void PciConfigSpace::writeData(uint32_t value, uint32_t laneMask)
{
    if (!(latch_ & 0x80000000u)) return;
    Access a;
    a.write = true;
    PciFunction* f = addressed(a);
    // The logged value is the merged double word before the writable mask: current contents
    // outside the lanes, new bytes inside. With no function there is nothing to merge, so the
    // other lanes log as zero.
    a.value = f ? (f->peek(a.reg) & ~laneMask) | (value & laneMask) : value & laneMask;
    note(a);
    if (f) f->writeConfig(a.reg, a.value);
}

uint32_t PciConfigSpace::in32(uint16_t port)
{
    if (port == kAddressPort) return latch_;
    if (port == kDataPort) return readData();
    return 0xFFFFFFFFu;
}

void PciConfigSpace::out32(uint16_t port, uint32_t value)
{
    // The latch is stored as written, bits 1:0 and 30:24 included; addressed() ignores them.
    if (port == kAddressPort) latch_ = value;
    else if (port == kDataPort) writeData(value, 0xFFFFFFFFu);
}

uint16_t PciConfigSpace::in16(uint16_t port)
{
    // Only the two word-aligned offsets of the window are accepted. The shift brings the chosen
    // half to the bottom: a word read at 0xCFE returns bits 31:16.
    if (port != kDataPort && port != kDataPort + 2) return 0xFFFF;
    return static_cast<uint16_t>(readData() >> (8 * (port - kDataPort)));
}

void PciConfigSpace::out16(uint16_t port, uint16_t value)
{
    if (port != kDataPort && port != kDataPort + 2) return;
    const unsigned shift = 8 * (port - kDataPort);
    // At 0xCFE the shift is 16 and the lane mask 0xFFFF0000, so only the upper half of the
    // register can change.
    writeData(static_cast<uint32_t>(value) << shift, 0xFFFFu << shift);
}

uint8_t PciConfigSpace::in8(uint16_t port)
{
    // Each port from 0xCFC selects one byte lane; a byte read at 0xCFD returns bits 15:8 of the
    // double word.
    if (port < kDataPort) return 0xFF;  // the latch answers double words only
    return static_cast<uint8_t>(readData() >> (8 * (port - kDataPort)));
}

void PciConfigSpace::out8(uint16_t port, uint8_t value)
{
    if (port < kDataPort) return;
    const unsigned shift = 8 * (port - kDataPort);
    writeData(static_cast<uint32_t>(value) << shift, 0xFFu << shift);
}

}  // namespace qx::sim
