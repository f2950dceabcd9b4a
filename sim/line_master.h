// A small SMBus master that works the lines of a parallel-port board by hand, one data-register
// write per line change and status-register reads to sample SDA, with the line sequences of the
// communications library's engine. For tests and benchmarks of the board.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/machine.h"

namespace qx::sim {

// Byte output and input on the simulated machine's I/O space.
struct MachineIo {
    Machine* machine;
    void out(uint16_t address, uint8_t value) { machine->out8(address, value); }
    uint8_t in(uint16_t address) { return machine->in8(address); }
};

// Io: out(address, value) and in(address) -> byte.
template <class Io>
class LineMaster {
public:
    enum Line : uint8_t { Idle, SdaLow, BothLow, SclLow };

    // inverted selects the inverted line table (a set data bit pulls the line low, a set status
    // bit means low); keep is OR-ed into every data byte.
    LineMaster(Io io, uint16_t base, bool inverted, uint8_t keep = 0)
        : io_(io),
          base_(base),
          inverted_(inverted),
          keep_(keep),
          drive_(inverted ? std::array<uint8_t, 4>{0, 2, 3, 1} : std::array<uint8_t, 4>{3, 1, 0, 2})
    {
    }

    void put(Line line) { io_.out(base_, static_cast<uint8_t>(drive_[line] | keep_)); }
    uint8_t status() { return io_.in(static_cast<uint16_t>(base_ + 1)); }
    bool sdaHigh() { return ((status() & 0x10) != 0) != inverted_; }
    bool sclHigh() { return ((status() & 0x20) != 0) != inverted_; }

    void start()
    {
        put(Idle);
        put(SdaLow);
        put(BothLow);
    }
    void stop()
    {
        put(BothLow);
        put(SdaLow);
        put(Idle);
    }
    // The lines that make the next START a repeated START.
    void preStart()
    {
        put(BothLow);
        put(SclLow);
        put(SclLow);
        put(Idle);
    }
    void writeBits(uint8_t value)
    {
        for (int bit = 7; bit >= 0; --bit) {
            if ((value >> bit) & 1) {
                put(SclLow);
                put(Idle);
                put(SclLow);
                put(BothLow);
            } else {
                put(BothLow);
                put(SdaLow);
                put(BothLow);
                put(BothLow);
            }
        }
    }
    // The acknowledge clock after a byte the master wrote; true when a slave pulled SDA low.
    bool ack()
    {
        put(SclLow);
        put(Idle);
        const bool acked = !sdaHigh();
        put(SclLow);
        put(BothLow);
        return acked;
    }
    uint8_t readBits()
    {
        put(BothLow);
        uint8_t value = 0;
        for (int i = 0; i < 8; ++i) {
            put(SclLow);
            put(Idle);
            value = static_cast<uint8_t>((value << 1) | (sdaHigh() ? 1 : 0));
            put(SclLow);
        }
        return value;
    }
    void masterAck()
    {
        put(BothLow);
        put(SdaLow);
        put(BothLow);
    }
    void masterNack()
    {
        put(SclLow);
        put(Idle);
        put(SclLow);
        put(BothLow);
    }
    // Reads `count` bytes, acknowledging each but the last.
    std::vector<uint8_t> readBytes(int count)
    {
        std::vector<uint8_t> out;
        for (int i = 0; i < count; ++i) {
            out.push_back(readBits());
            if (i + 1 < count) {
                masterAck();
            } else {
                masterNack();
            }
        }
        return out;
    }

    // Write byte data; true when every byte was acknowledged.
    bool writeRegister(uint8_t address, uint8_t reg, uint8_t value)
    {
        start();
        writeBits(static_cast<uint8_t>(address & 0xFE));
        bool acked = ack();
        writeBits(reg);
        acked = ack() && acked;
        writeBits(value);
        acked = ack() && acked;
        stop();
        return acked;
    }
    // Read byte data, with STOP and START between the pointer and the read.
    uint8_t readRegister(uint8_t address, uint8_t reg)
    {
        start();
        writeBits(static_cast<uint8_t>(address & 0xFE));
        ack();
        writeBits(reg);
        ack();
        stop();
        return receiveByte(address);
    }
    bool sendByte(uint8_t address, uint8_t value)
    {
        start();
        writeBits(static_cast<uint8_t>(address & 0xFE));
        bool acked = ack();
        writeBits(value);
        acked = ack() && acked;
        stop();
        return acked;
    }
    uint8_t receiveByte(uint8_t address)
    {
        start();
        writeBits(static_cast<uint8_t>(address | 1));
        ack();
        const uint8_t value = readBits();
        masterNack();
        stop();
        return value;
    }

private:
    Io io_;
    uint16_t base_;
    bool inverted_;
    uint8_t keep_;
    std::array<uint8_t, 4> drive_;
};

}  // namespace qx::sim
