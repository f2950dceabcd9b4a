// The simulated PC: an I/O port space into which simulated devices (the parallel port with its
// board, the PCI configuration mechanism, SMBus host controllers) are mapped.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qx::sim {

class Board;
class Motherboard;
class ParallelKit;
class SouthBridge;
class ParallelPort;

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

    // The process's simulated machine. On first use it is built with the default set-up, read
    // from the environment variable QX3350_SIM (see sim/setup.h). resetInstance() replaces it
    // with a fresh, empty one (tests build their own set-up on it); resetToDefault() with one
    // built with the default set-up from the given options text instead of the environment.
    static Machine& instance();
    static void resetInstance();
    static void resetToDefault(std::string_view options = {});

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

    // Devices the machine owns (kept alive as long as the machine, destroyed in the reverse
    // order of their arrival).
    template <class T>
    T* own(std::unique_ptr<T> device)
    {
        T* raw = device.get();
        owned_.push_back(std::shared_ptr<T>(std::move(device)));
        return raw;
    }

    // The parallel ports as the parallel-port kit sees them.
    ParallelKit& parallelKit() { return *kit_; }
    // Adds a parallel port at base (registers base..base+2); its kit number is the next one.
    ParallelPort& addParallelPort(uint16_t base);

    // The evaluation board on parallel port 1, or null.
    Board* board() const { return board_; }
    void setBoard(Board* board) { board_ = board; }

    // The south bridge with its SMBus host controller (sim/south_bridge.h), or null.
    SouthBridge* southBridge() const { return southBridge_; }
    void setSouthBridge(SouthBridge* bridge) { southBridge_ = bridge; }

    // The PC's motherboard with the chip on the south bridge's SMBus (sim/motherboard.h), or null.
    Motherboard* motherboard() const { return motherboard_; }
    void setMotherboard(Motherboard* motherboard) { motherboard_ = motherboard; }

private:
    std::array<IoDevice*, 65536> ports_{};
    std::vector<std::shared_ptr<void>> owned_;
    std::unique_ptr<ParallelKit> kit_;
    Board* board_ = nullptr;
    SouthBridge* southBridge_ = nullptr;
    Motherboard* motherboard_ = nullptr;
};

}  // namespace qx::sim
