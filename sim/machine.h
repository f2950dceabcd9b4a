// The simulated PC: an I/O port space into which simulated devices (the parallel port with its
// board, the PCI configuration mechanism, SMBus host controllers) are mapped.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qx::sim {

// A device in the I/O space. Byte accesses are the rule; a device that decodes wider accesses
// itself (the PCI data port) overrides the wide ones, others see them as consecutive bytes.
class IoDevice {
public:
    virtual ~IoDevice() = default;
    virtual uint8_t in8(uint16_t port) = 0;
    virtual void out8(uint16_t port, uint8_t value) = 0;
    virtual uint16_t in16(uint16_t port);
    virtual void out16(uint16_t port, uint16_t value);
    virtual uint32_t in32(uint16_t port);
    virtual void out32(uint16_t port, uint32_t value);
};

class Machine {
public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The process's simulated machine. resetInstance() replaces it with a fresh, empty one
    // (tests build their own set-up on it).
    static Machine& instance();
    static void resetInstance();

    // Maps ports base..base+count-1 to the device (a later mapping of a port wins).
    void map(uint16_t base, uint16_t count, IoDevice* device);
    void unmap(IoDevice* device);
    IoDevice* deviceAt(uint16_t port) const { return ports_[port]; }

    // An unmapped port reads all ones and ignores writes, as on a PC.
    uint8_t in8(uint16_t port) { return ports_[port] ? ports_[port]->in8(port) : 0xFF; }
    void out8(uint16_t port, uint8_t value)
    {
        if (ports_[port]) ports_[port]->out8(port, value);
    }
    uint16_t in16(uint16_t port);
    void out16(uint16_t port, uint16_t value);
    uint32_t in32(uint16_t port);
    void out32(uint16_t port, uint32_t value);

    // Devices the machine owns (kept alive as long as the machine).
    template <class T>
    T* own(std::unique_ptr<T> device)
    {
        T* raw = device.get();
        owned_.push_back(std::move(device));
        return raw;
    }

private:
    std::array<IoDevice*, 65536> ports_{};
    std::vector<std::shared_ptr<void>> owned_;
};

}  // namespace qx::sim
