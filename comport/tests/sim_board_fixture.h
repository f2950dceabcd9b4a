// The library's object tree on the simulated evaluation board, through the kit library bound by
// name, with the fake clock, a message loop that moves the clock by a little over a millisecond
// per turn and notes when it turned, the back-off's random values scripted, and every
// SMBusProtocallError noted.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/bool16.h"
#include "comport/include/kvncomport06.h"
#include "comport/src/engine.h"
#include "platform/com/com.h"
#include "platform/host/host.h"
#include "sim/backends.h"
#include "sim/board.h"
#include "sim/machine.h"
#include "sim/parallel_port.h"
#include "tests/support/fake_host.h"

namespace qx::comport::testing {

// One turn moves the fake clock by 1.0001 ms, so n turns make the millisecond tick move by n.
class MillisecondLoop final : public host::MessageLoop {
public:
    explicit MillisecondLoop(host::FakeClock& clock) : clock_(clock) {}
    void processEvents() override
    {
        turnsAt.push_back(sim::Machine::instance().parallelKit().trace().size());
        clock_.advance(kSecondsPerTurn);
    }
    static constexpr double kSecondsPerTurn = 0.0010001;
    // For each turn, how many port accesses had been made before it.
    std::vector<size_t> turnsAt;

    // The runs of turns with no port access between them: the length of each wait in turns.
    std::vector<int> waits() const
    {
        std::vector<int> out;
        for (size_t i = 0; i < turnsAt.size(); ++i) {
            if (i == 0 || turnsAt[i] != turnsAt[i - 1]) out.push_back(0);
            ++out.back();
        }
        return out;
    }

private:
    host::FakeClock& clock_;
};

struct BusEventRecord {
    int16_t number;
    std::string text;
    friend bool operator==(const BusEventRecord&, const BusEventRecord&) = default;
};

class SimBoardFixture {
public:
    // win9x: the system is of the Windows 95 family (the kit is never asked for a claim).
    explicit SimBoardFixture(sim::Wiring wiring, bool win9x = false)
    {
        host::services().messageLoop = &loop;
        if (win9x) host.os.record = {4, 0, 950, 1, ""};
        com::failLibrary("KVNMbComms", 48, "Error in loading library");  // the motherboard road stays out
        sim::installSimulatedBackends();
        sim::Machine::resetInstance();
        board = &sim::installBoard(sim::Machine::instance(), {wiring, 0x5C});
        if (win9x) sim::Machine::instance().parallelKit().setClaimRequired(false);
        Engine::resetDefaultInstance();
        engine = Engine::defaultInstance();
        root = com::CreateObjectAs<KVNComPort06::_KVNComPort>("KVNComPort06.KVNComPort");
        printer = root->PrinterPort();
        protocol = printer->SMBusProtocall();
        eeprom = printer->EEPROM();
        protocol->DataInverted(wiring == sim::Wiring::Inverted ? kTrue : kFalse);
        protocol->SMBusProtocallError().subscribe([this](int16_t number, std::string text) {
            events.push_back({number, std::move(text)});
        });
        engine->bus.setRandomSource([this] {
            ++randomsDrawn;
            if (randoms.empty()) return 0.0;
            const double r = randoms.front();
            randoms.pop_front();
            return r;
        });
        clearRecords();
    }
    ~SimBoardFixture()
    {
        eeprom.reset();
        protocol.reset();
        printer.reset();
        root.reset();
        engine.reset();
        Engine::resetDefaultInstance();
        com::clearBindFailures();
        sim::Machine::resetInstance();
    }
    SimBoardFixture(const SimBoardFixture&) = delete;
    SimBoardFixture& operator=(const SimBoardFixture&) = delete;

    void clearRecords()
    {
        board->bus().clearLogs();
        trace().clear();
        loop.turnsAt.clear();
        events.clear();
        randomsDrawn = 0;
    }
    sim::PortTrace& trace() { return sim::Machine::instance().parallelKit().trace(); }
    bool kitHoldsThePort() { return sim::Machine::instance().parallelKit().isClaimed(1); }
    // The bus is idle: both lines high.
    bool busIdle() { return board->bus().scl() && board->bus().sda(); }
    std::string wires() { return board->log().text(); }

    host::ScopedHostServices host;
    MillisecondLoop loop{host.clock};
    sim::Board* board = nullptr;
    std::shared_ptr<Engine> engine;
    std::shared_ptr<KVNComPort06::_KVNComPort> root;
    std::shared_ptr<KVNComPort06::_PrinterPort> printer;
    std::shared_ptr<KVNComPort06::_SMBusProtocall> protocol;
    std::shared_ptr<KVNComPort06::_EEPROM> eeprom;
    std::vector<BusEventRecord> events;
    std::deque<double> randoms;
    int randomsDrawn = 0;
};

inline const char* wiringName(sim::Wiring wiring) { return wiring == sim::Wiring::Plain ? "Plain" : "Inverted"; }

}  // namespace qx::comport::testing
