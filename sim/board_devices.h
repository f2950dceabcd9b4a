// The evaluation board's other SMBus devices: the four 8-channel switch devices, the board
// EEPROM and a block-transfer device.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sim/smbus.h"

namespace qx::sim {

// One 8-channel switch device: a send byte latches the eight switches (bit set = closed), a
// receive byte returns them. Power-on: all open.
class SwitchDevice : public SmbusDevice {
public:
    explicit SwitchDevice(uint8_t address) : address_(address) {}
    uint8_t address() const { return address_; }
    uint8_t state() const { return state_; }
    void setState(uint8_t state)
    {
        state_ = state;
        if (changed) changed(state_);
    }
    // Called with the new state whenever the switches are latched.
    std::function<void(uint8_t state)> changed;

    bool acceptsAddress(uint8_t address) const override { return address == address_; }
    void start(bool) override {}
    bool writeByte(uint8_t value) override
    {
        setState(value);
        return true;
    }
    uint8_t readByte() override { return state_; }
    void stop() override {}

private:
    uint8_t address_;
    uint8_t state_ = 0;
};

// A serial memory with 16-bit byte addresses: a write transaction sends the high and the low
// address byte, then data bytes stored from that address on; a read transaction returns bytes
// from the current address. The address moves on by one with every byte stored or read and is
// kept between transactions. Power-on contents: 0xFF (erased). A write transaction that stored
// bytes starts the memory's write cycle at its STOP: for that long (none by default) the memory
// acknowledges nothing, so it reads as absent.
class BoardEeprom : public SmbusDevice {
public:
    static constexpr uint8_t kDefaultAddress = 0xA0;
    static constexpr size_t kSize = 65536;

    explicit BoardEeprom(uint8_t address = kDefaultAddress) : address_(address), memory_(kSize, 0xFF) {}
    uint8_t address() const { return address_; }
    void setAddress(uint8_t address) { address_ = static_cast<uint8_t>(address & 0xFE); }
    // The write cycle's length in seconds on the host clock; true while one runs.
    void setWriteCycle(double seconds) { writeCycle_ = seconds > 0.0 ? seconds : 0.0; }
    double writeCycle() const { return writeCycle_; }
    bool writing() const;
    uint16_t current() const { return current_; }
    uint8_t at(uint16_t location) const { return memory_[location]; }
    void set(uint16_t location, uint8_t value) { memory_[location] = value; }

    bool acceptsAddress(uint8_t address) const override { return address == address_ && !writing(); }
    void start(bool read) override
    {
        if (!read) addressBytes_ = 0;
        stored_ = false;
    }
    bool writeByte(uint8_t value) override;
    uint8_t readByte() override { return memory_[current_++]; }
    void stop() override;

private:
    uint8_t address_;
    std::vector<uint8_t> memory_;
    uint16_t current_ = 0;
    int addressBytes_ = 2;
    bool stored_ = false;  // this transaction stored a byte
    double writeCycle_ = 0.0;
    double writingUntil_ = -1.0;  // host clock
};

// A device answering the block write (command 0xA0: count, count data bytes, optional PEC) and
// the block read (command 0xA1, then a read: count, data bytes, PEC) with packet error checking.
class BlockDevice : public SmbusDevice {
public:
    static constexpr uint8_t kDefaultAddress = 0xB0;
    static constexpr uint8_t kWriteCommand = 0xA0;
    static constexpr uint8_t kReadCommand = 0xA1;
    static constexpr size_t kMaxBlock = 32;

    // Which bytes the PEC of a block read covers: Short = the read address, the count and the
    // data; Full = every byte of the transfer (write address, command, read address, count,
    // data), as the SMBus defines it.
    enum class ReadPec : uint8_t { Short, Full };

    explicit BlockDevice(uint8_t address = kDefaultAddress);
    uint8_t address() const { return address_; }

    // What a block read sends: the count byte (which may differ from the number of data bytes,
    // to show a wrong count) and up to 32 data bytes.
    void setReadBlock(uint8_t count, std::vector<uint8_t> data);
    uint8_t readCount() const { return readCount_; }
    const std::vector<uint8_t>& readData() const { return readData_; }
    void setReadPec(ReadPec mode) { readPec_ = mode; }
    ReadPec readPec() const { return readPec_; }
    // The PEC byte a block read sends after the data.
    uint8_t readPecByte() const;

    // The data bytes of the last block write, and whether its PEC byte was right (empty when
    // it had none).
    const std::vector<uint8_t>& written() const { return written_; }
    std::optional<bool> writePecGood() const { return writePecGood_; }

    bool acceptsAddress(uint8_t address) const override { return address == address_; }
    void start(bool read) override;
    bool writeByte(uint8_t value) override;
    uint8_t readByte() override;
    void stop() override;

private:
    enum class Step : uint8_t { Command, Count, Data, Pec, Done };
    uint8_t address_;
    uint8_t readCount_ = 32;
    std::vector<uint8_t> readData_;
    ReadPec readPec_ = ReadPec::Short;
    bool readPending_ = false;  // 0xA1 received, waiting for the read
    size_t readIndex_ = 0;
    Step step_ = Step::Command;
    uint8_t writeCount_ = 0;
    uint8_t runningPec_ = 0;
    std::vector<uint8_t> receiving_;
    std::vector<uint8_t> written_;
    std::optional<bool> writePecGood_;
};

}  // namespace qx::sim
