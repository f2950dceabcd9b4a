/*
 * Builds the simulated machine around each test, turns the board's bus log into readable
 * transfers, and sets up a program the way the wizard and main window leave it. SimulatedMachine
 * sets the global machine and communications state in its constructor and puts it back in its
 * destructor, so each test starts from the same defaults. transfers first cuts the event log into
 * START-to-STOP segments, then names each segment by its shape. It pairs a pointer write with the
 * read that follows it as one register read.
 */
#include "evalapp/link/tests/program_on_board.h"

#include <cstdio>
#include <span>
#include <stdexcept>

#include "common/bool16.h"
#include "comport/src/engine.h"
#include "platform/com/com.h"
#include "sim/backends.h"
#include "sim/machine.h"

namespace qx::app::testing {

SimulatedMachine::SimulatedMachine(bool motherboardLibrary)
{
    // Unless asked for, the motherboard library is made to fail under this name and message, so
    // creating the communications object takes its failure path; the destructor clears this again.
    if (!motherboardLibrary) com::failLibrary("KVNMbComms", 48, kNoMotherboardLibrary);
    sim::installSimulatedBackends();
    sim::Machine::resetToDefault("wiring=plain,chip=0x5C");
    comport::Engine::resetDefaultInstance();  // on the kit library bound by name
}

SimulatedMachine::~SimulatedMachine()
{
    // Undoes the constructor's setup, so state left by one test cannot reach the next.
    comport::Engine::resetDefaultInstance();
    com::clearBindFailures();
    sim::Machine::resetInstance();
}

sim::Board& SimulatedMachine::board() { return *sim::Machine::instance().board(); }

namespace {
using Kind = sim::BusEvent::Kind;
using Segment = std::vector<sim::BusEvent>;

// A START, an address and bytes of one direction, a STOP.
bool isSimple(const Segment& seg, bool read, size_t bytes)
{
    // A segment with n bytes is START, address, n bytes, STOP: n + 3 events. The address's low bit
    // is the read flag and must match the direction asked for.
    if (seg.size() != bytes + 3 || seg.front().kind != Kind::Start || seg.back().kind != Kind::Stop) return false;
    if (seg[1].kind != Kind::Address || ((seg[1].byte & 1) != 0) != read) return false;
    for (size_t i = 2; i < 2 + bytes; ++i)
        if (seg[i].kind != (read ? Kind::Read : Kind::Write)) return false;
    return true;
}
// A switch device takes no register pointer: its send byte followed by its receive byte are two
// transfers, though they look like a register read on the wires.
bool isSwitchDevice(uint8_t address)
{
    // The read bit is masked off, so a switch matches by both its send (even) and receive (odd)
    // address.
    for (uint8_t a : sim::Board::kSwitchAddresses)
        if ((address & 0xFE) == a) return true;
    return false;
}
}  // namespace

std::string hexByte(uint8_t byte)
{
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", byte);
    return buf;
}

std::vector<std::string> transfers(const sim::TransactionLog& log)
{
    const auto hex = hexByte;
    std::vector<Segment> segments;
    bool open = false;
    for (const sim::BusEvent& e : log.events()) {
        // A new segment opens at every START, and also at the first event after a STOP when no
        // START comes, so such events still get a segment of their own.
        if (e.kind == Kind::Start || !open) {
            segments.emplace_back();
            open = true;
        }
        segments.back().push_back(e);
        if (e.kind == Kind::Stop) open = false;
    }
    std::vector<std::string> out;
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& seg = segments[i];
        if (isSimple(seg, false, 2)) {
            out.push_back(hex(seg[1].byte) + "[" + hex(seg[2].byte) + "]<-" + hex(seg[3].byte));
        } else if (isSimple(seg, false, 1) && !isSwitchDevice(seg[1].byte) && i + 1 < segments.size() &&
                   isSimple(segments[i + 1], true, 1) && segments[i + 1][1].byte == (seg[1].byte | 1)) {
            // A one-byte write followed by a one-byte read from the same device (its address with
            // bit 0 set) becomes one register read, e.g. 5C[67]->A5. The extra ++i keeps the read
            // segment from being listed again.
            out.push_back(hex(seg[1].byte) + "[" + hex(seg[2].byte) + "]->" + hex(segments[i + 1][2].byte));
            ++i;
        } else if (isSimple(seg, false, 1)) {
            out.push_back(hex(seg[1].byte) + "<-" + hex(seg[2].byte));
        } else if (isSimple(seg, true, 1)) {
            // Shows the even address, e.g. a receive from 93 is written 92->4A.
            out.push_back(hex(static_cast<uint8_t>(seg[1].byte & 0xFE)) + "->" + hex(seg[2].byte));
        } else {
            out.push_back(sim::formatEvents(seg));
        }
    }
    return out;
}

ProgramOnBoard::ProgramOnBoard(bool motherboardLibrary) : machine(motherboardLibrary)
{
    // As the wizard's Finish leaves the link for a board found on the printer port.
    s.Link_Is_Printer_Port = 1;
    s.Link_Medium = 1;
    s.Dev_Address = 0x5C;
    program.link.Com_Link()->PrinterPort()->DataInverted(kFalse);
    // As the main window's load addresses the board objects.
    program.Switch_U3.DeviceAddress(0x96);
    program.Switch_U4.DeviceAddress(0x94);
    program.Switch_U5.DeviceAddress(0x90);
    program.Switch_U6.DeviceAddress(0x92);
    program.Heater_1.HeaterNumber(1);
    program.Heater_2.HeaterNumber(2);
    program.switches.setDisplay(&display);
    program.registers.Init_Register_Table();
    // Empties the bus log after setup, so a test's transfers begin with its own calls.
    clearBus();
}

const std::array<int16_t, 4>& ProgramOnBoard::rowOf(uint8_t reg) const
{
    // Finds the row whose address column holds reg. An untracked register throws, since there is
    // no row to return a reference to.
    for (int row = 0; row < kTrackedRegisters; ++row)
        if (s.Register_Table[row][kColAddress] == reg) return s.Register_Table[row];
    throw std::logic_error("register not tracked");
}

}  // namespace qx::app::testing
