// The evaluation board on the parallel port: its wiring of SCL and SDA to the port, the
// open-drain SMBus with the chip, the four switch devices, the EEPROM and the block device,
// and the two heaters on data lines 4 and 5. The heaters warm the chip's remote diodes; the
// diodes reach the chip through switch device U4 (0x94): diode 1 when A, B and C are closed,
// diode 2 when D, E and F are.
#pragma once

#include <array>
#include <cstdint>

#include "sim/board_devices.h"
#include "sim/parallel_port.h"
#include "sim/qx3350.h"
#include "sim/smbus.h"

namespace qx::sim {

class Machine;

// How the board connects SCL (data bit 0, status bit 5) and SDA (data bit 1, status bits 4
// and 3). Plain: a set data bit releases its line, a set status bit means high. Inverted: a set
// data bit pulls its line low, a set status bit means low.
enum class Wiring : uint8_t { Plain, Inverted };

// Which status bits carry SDA; the bits that do not take their value from the other bits.
enum class SdaSense : uint8_t { Bits4And3, Bit4Only, Bit3Only };

class Board final : public ParallelPeripheral {
public:
    static constexpr uint8_t kSwitchAddresses[4] = {0x90, 0x92, 0x94, 0x96};

    struct Options {
        Wiring wiring = Wiring::Plain;
        uint8_t chipAddress = Qx3350::kDefaultAddress;
    };

    explicit Board(Options options);
    Board() : Board(Options{}) {}
    ~Board() override;
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Plugs the board into a port: the lines follow the port's data register from now on.
    void plugInto(ParallelPort& port);

    // ParallelPeripheral
    void dataWritten(uint8_t value) override;
    uint8_t status() override;

    Wiring wiring() const { return wiring_; }
    void setWiring(Wiring wiring);
    void setSdaSense(SdaSense sense);
    // The status bits that carry no line (bits 7, 6, 2, 1, 0, and 4 or 3 when they carry no SDA).
    void setOtherStatusBits(uint8_t bits) { otherBits_ = bits; }
    void setLineOrder(LineOrder order) { bus_.setLineOrder(order); }

    // The last byte in the port's data register, and the heaters it drives: heater 1 on data
    // bit 4, heater 2 on data bit 5 (on when set), whatever the wiring.
    uint8_t data() const { return data_; }
    bool heaterOn(int heater) const { return heater == 1 ? (data_ & 0x10) != 0 : heater == 2 && (data_ & 0x20) != 0; }

    OpenDrainBus& bus() { return bus_; }
    Qx3350& chip() { return chip_; }
    // Switch device n (0..3) at 0x90 + 2n, or by its address.
    SwitchDevice& switchDevice(int n) { return switches_.at(static_cast<size_t>(n)); }
    SwitchDevice* switchAt(uint8_t address);
    // The latched switches of the device at 0x90, 0x92, 0x94 or 0x96 (bit set = closed).
    uint8_t switchState(uint8_t address)
    {
        const SwitchDevice* s = switchAt(address);
        return s ? s->state() : 0;
    }
    BoardEeprom& eeprom() { return eeprom_; }
    BlockDevice& blockDevice() { return block_; }

    // Everything on the wires, and one device's transactions.
    TransactionLog& log() { return bus_.log(); }
    TransactionLog& log(const SmbusDevice& device) { return bus_.deviceLog(device); }

    // A removed device answers nothing until it is put back.
    void setPresent(SmbusDevice& device, bool present) { bus_.setPresent(device, present); }

private:
    void drive();
    void followHeaters();
    void reportHeaters();
    void followDiodes(uint8_t u4);

    Wiring wiring_;
    uint8_t sdaMask_ = 0x18;
    uint8_t otherBits_ = 0;
    uint8_t data_ = 0;
    // The heater lines last written to the file named by QX3350_SIM_HEATERS (-1: none yet).
    int reportedHeaters_ = -1;
    ParallelPort* port_ = nullptr;
    OpenDrainBus bus_;
    Qx3350 chip_;
    std::array<SwitchDevice, 4> switches_{SwitchDevice{0x90}, SwitchDevice{0x92}, SwitchDevice{0x94},
                                          SwitchDevice{0x96}};
    BoardEeprom eeprom_;
    BlockDevice block_;
};

// Puts a new board, owned by the machine, on parallel port 1 (added at 0x378 when the machine
// has no port yet) and makes it the machine's board.
Board& installBoard(Machine& machine, Board::Options options = {});

}  // namespace qx::sim
