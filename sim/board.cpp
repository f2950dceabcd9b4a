/*
 * Models the evaluation board as a parallel-port peripheral: each data byte written is kept,
 * drives SCL and SDA on the open-drain bus per the wiring and switches the heaters, while status
 * reads sample the lines back. U4's latched switches decide which remote diodes reach the chip.
 */
#include "sim/board.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "sim/machine.h"

namespace qx::sim {

Board::Board(Options options) : wiring_(options.wiring), chip_(options.chipAddress)
{
    bus_.attach(chip_);
    for (SwitchDevice& s : switches_) bus_.attach(s);
    bus_.attach(eeprom_);
    bus_.attach(block_);
    SwitchDevice& u4 = switches_[2];
    // Keeps the diode connections in step with U4; the next call sets them before any change.
    u4.changed = [this](uint8_t state) { followDiodes(state); };
    followDiodes(u4.state());
    drive();
    followHeaters();
}

Board::~Board()
{
    // Unplugs only if the port still holds this board, leaving a board plugged in later alone.
    if (port_ && port_->peripheral() == this) port_->plug(nullptr);
}

void Board::plugInto(ParallelPort& port)
{
    port_ = &port;
    port.plug(this);
    // Takes the register's current byte, so the lines and heaters match writes made before
    // plugging.
    data_ = port.data();
    drive();
    followHeaters();
}

void Board::dataWritten(uint8_t value)
{
    data_ = value;
    drive();
    followHeaters();
}

void Board::followHeaters()
{
    chip_.physics().setHeater(1, heaterOn(1));
    chip_.physics().setHeater(2, heaterOn(2));
    reportHeaters();
}

// When QX3350_SIM_HEATERS names a file, it holds the heater lines as they are now
// ("heater1=on heater2=off"), rewritten whenever they change, so another process can see them.
void Board::reportHeaters()
{
    // Only bits 4 and 5 count; the initial -1 never matches, so the first call writes.
    const int lines = data_ & 0x30;
    if (lines == reportedHeaters_) return;
    reportedHeaters_ = lines;
    const char* path = std::getenv("QX3350_SIM_HEATERS");
    if (!path || !*path) return;
    // Written beside it and renamed over it, so a reader never sees half a file.
    const std::string next = std::string(path) + ".next";
    if (FILE* f = std::fopen(next.c_str(), "w")) {
        std::fprintf(f, "heater1=%s heater2=%s\n", heaterOn(1) ? "on" : "off", heaterOn(2) ? "on" : "off");
        std::fclose(f);
        std::rename(next.c_str(), path);
    }
}

void Board::followDiodes(uint8_t u4)
{
    // U4 state 0x0F connects diode 1 (bits 0 to 2 closed) but not diode 2 (bits 3 to 5).
    chip_.physics().setDiodeConnected(1, (u4 & 0x07) == 0x07);
    chip_.physics().setDiodeConnected(2, (u4 & 0x38) == 0x38);
}

void Board::drive()
{
    const bool sclSet = (data_ & 0x01) != 0;
    const bool sdaSet = (data_ & 0x02) != 0;
    // Plain negates the bits and Inverted passes them as they are: data 0x01 under Plain gives
    // driveMaster(false, true).
    if (wiring_ == Wiring::Plain) {
        bus_.driveMaster(!sclSet, !sdaSet);
    } else {
        bus_.driveMaster(sclSet, sdaSet);
    }
}

uint8_t Board::status()
{
    const bool inverted = wiring_ == Wiring::Inverted;
    // Bit 5 and the SDA bits come from the lines, the rest from the other bits: Plain, Bits4And3,
    // both lines high and other bits 0 give 0x38.
    uint8_t s = static_cast<uint8_t>(otherBits_ & ~(0x20 | sdaMask_));
    if (bus_.scl() != inverted) s |= 0x20;
    if (bus_.sda() != inverted) s |= sdaMask_;
    bus_.lineRead();
    return s;
}

void Board::setWiring(Wiring wiring)
{
    wiring_ = wiring;
    drive();
}

void Board::setSdaSense(SdaSense sense)
{
    sdaMask_ = sense == SdaSense::Bits4And3 ? 0x18 : sense == SdaSense::Bit4Only ? 0x10 : 0x08;
}

SwitchDevice* Board::switchAt(uint8_t address)
{
    for (SwitchDevice& s : switches_)
        if (s.address() == address) return &s;
    return nullptr;
}

Board& installBoard(Machine& machine, Board::Options options)
{
    ParallelPort* port = machine.parallelKit().port(1);
    if (!port) port = &machine.addParallelPort(0x378);
    Board* board = machine.own(std::make_unique<Board>(options));
    board->plugInto(*port);
    machine.setBoard(board);
    return *board;
}

}  // namespace qx::sim
