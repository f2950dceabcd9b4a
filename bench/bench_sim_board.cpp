// Data-register writes per second through the parallel-port kit into the simulated board, with
// every slave on the board's bus reacting to each line change. Every bit-banged transfer above
// the kit costs about 150 of these writes per byte read, so this sets the floor for them all.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/parport/parport2k.h"
#include "sim/backends.h"
#include "sim/board.h"
#include "sim/line_master.h"
#include "sim/machine.h"
#include "sim/parallel_port.h"

namespace {

using namespace qx::sim;

// Counts the writes it makes, so the benchmark reports writes per second.
struct CountingKitIo {
    int64_t* writes;
    void out(uint16_t address, uint8_t value)
    {
        ++*writes;
        OutByte(address, value);
    }
    uint8_t in(uint16_t address) { return static_cast<uint8_t>(InByte(address)); }
};

void prepare(Wiring wiring)
{
    installSimulatedBackends();
    Machine::resetInstance();
    installBoard(Machine::instance(), {wiring});
    ClaimParallelPort(1, -1);
}

// Register writes and reads, as the program makes them, on each wiring.
void BM_KitWritesInTransfers(benchmark::State& state)
{
    const Wiring wiring = state.range(0) ? Wiring::Inverted : Wiring::Plain;
    prepare(wiring);
    int64_t writes = 0;
    LineMaster<CountingKitIo> master(CountingKitIo{&writes}, 0x378, wiring == Wiring::Inverted, 0x30);
    master.put(master.Idle);
    uint8_t value = 0;
    for (auto _ : state) {
        master.writeRegister(0x5C, 0x4E, value);
        benchmark::DoNotOptimize(master.readRegister(0x5C, 0x4E));
        ++value;
    }
    state.counters["writes/s"] = benchmark::Counter(static_cast<double>(writes), benchmark::Counter::kIsRate);
    ReleaseParallelPort(1);
}
BENCHMARK(BM_KitWritesInTransfers)->Arg(0)->Arg(1);

// Bare clock pulses on an idle bus: every slave sees each edge.
void BM_KitClockPulses(benchmark::State& state)
{
    prepare(Wiring::Plain);
    int64_t writes = 0;
    for (auto _ : state) {
        OutByte(0x378, 0x02);  // SCL low
        OutByte(0x378, 0x03);  // SCL high
        writes += 2;
    }
    state.counters["writes/s"] = benchmark::Counter(static_cast<double>(writes), benchmark::Counter::kIsRate);
    ReleaseParallelPort(1);
}
BENCHMARK(BM_KitClockPulses);

}  // namespace

BENCHMARK_MAIN();
