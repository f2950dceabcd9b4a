// The SMBus roads: what one register read costs.
//
// BM_PortReadWholeStack reads the chip's id register through everything the program uses on the
// parallel-port road: the object tree created by name, the kit library bound by name and the
// simulated board.
//
// BM_PortReadEngineOnly runs PortRead on a port that only counts its accesses, so the time is the
// engine's own. A real port access takes about 1 us, so a PortRead (about 159 accesses) cannot
// beat about 159 us. Target: the engine's own processor time at most 0.75 us a read (half a
// percent of that port time); "of_target" is the processor time a read took as a share of the
// 0.75 us, "engine_share" as a share of the port time (the CPU column is the process's processor
// time).
//
// BM_MotherboardRead reads the chip's id register on the motherboard road (the south bridge's
// SMBus controller reached through KVNMbComms, both bound by name) on the real clock: its waits
// sleep, so a read takes about 21 ms of real time. Target: under 0.1 ms of processor time a
// read (the CPU column is the process's processor time; "of_target" its share of the 0.1 ms).
//
// BM_MotherboardWaitsAlone sleeps the read's two waits (1 ms before the transfer, 20 ms for it)
// and does nothing else: the processor time that putting a thread to sleep and waking it costs
// on the machine, which is the floor under BM_MotherboardRead ("of_target" as there).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/processor_time.h"
#include "common/bool16.h"
#include "comport/include/kvncomport06.h"
#include "comport/src/engine.h"
#include "platform/com/com.h"
#include "platform/host/host.h"
#include "sim/backends.h"
#include "sim/machine.h"
#include "tests/support/fake_host.h"

namespace {

constexpr double kEngineReadTarget = 0.75e-6;    // seconds of the engine's own processor time a read
constexpr double kMotherboardReadTarget = 1e-4;  // seconds of processor time a read

using qx::bench::processSeconds;

using qx::comport::BitBangedBus;
using qx::comport::Engine;
using qx::comport::ParallelPortKit;

class CountingKit final : public ParallelPortKit {
public:
    int32_t GetParallelPortCount() override { return 1; }
    int32_t GetParallelPortInfo(int32_t, int32_t* record) override
    {
        record[1] = 0x378;
        return 1;
    }
    int32_t ClaimParallelPort(uint8_t, int32_t) override
    {
        ++accesses;
        return 1;
    }
    int32_t ReleaseParallelPort(int32_t) override
    {
        ++accesses;
        return 1;
    }
    void OutByte(int32_t, int32_t value) override
    {
        ++accesses;
        data = value;
    }
    int32_t InByte(int32_t) override
    {
        ++accesses;
        // The lines as driven (SCL on data bit 0 reads on status bit 5, SDA on bit 1 on bit 4),
        // so that every check passes.
        return ((data & 1) << 5) | ((data & 2) << 3);
    }
    long accesses = 0;
    int32_t data = 0;
};

void BM_PortReadEngineOnly(benchmark::State& state)
{
    auto kit = std::make_shared<CountingKit>();
    Engine engine(kit);
    engine.InitialiseProtocol();
    engine.bus.settings.ArbitrationOn = state.range(0) != 0;
    kit->accesses = 0;
    const double cpu0 = processSeconds();
    for (auto _ : state) {
        if (engine.bus.PortRead(0x5C, 0x3E).outcome != BitBangedBus::Outcome::Done)
            state.SkipWithError("transfer gave up");
    }
    const double cpu = processSeconds() - cpu0;
    const double n = static_cast<double>(state.iterations());
    const double accesses = static_cast<double>(kit->accesses) / n;
    state.counters["accesses"] = accesses;
    state.counters["engine_share"] = (cpu / n) / (accesses * 1e-6);
    state.counters["of_target"] = (cpu / n) / kEngineReadTarget;
}
BENCHMARK(BM_PortReadEngineOnly)->ArgName("checks")->Arg(0)->Arg(1)->MeasureProcessCPUTime();

void BM_PortReadWholeStack(benchmark::State& state)
{
    qx::sim::installSimulatedBackends();
    qx::sim::Machine::resetToDefault("wiring=plain,chip=0x5C");
    qx::com::failLibrary("KVNMbComms", 48, "not used here");  // the motherboard road stays out
    Engine::resetDefaultInstance();
    qx::host::RecordingMessageBox quiet;  // the "SMBus ClassInit" box that says so
    qx::host::MessageBoxService* shown = qx::host::services().messageBox;
    qx::host::services().messageBox = &quiet;
    auto root = qx::com::CreateObjectAs<KVNComPort06::_KVNComPort>("KVNComPort06.KVNComPort");
    qx::host::services().messageBox = shown;
    auto protocol = root->PrinterPort()->SMBusProtocall();
    protocol->DataInverted(qx::kFalse);
    if (protocol->PortRead(0x5C, 0x3E) != 0x41) state.SkipWithError("the chip does not answer");
    for (auto _ : state) benchmark::DoNotOptimize(protocol->PortRead(0x5C, 0x3E));
    state.counters["transfers/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    qx::com::clearBindFailures();
}
BENCHMARK(BM_PortReadWholeStack);

void BM_MotherboardRead(benchmark::State& state)
{
    const char* bridge = state.range(0) == 0 ? "piix4" : "ali";
    qx::sim::installSimulatedBackends();
    qx::sim::Machine::resetToDefault(std::string("bridge=") + bridge);
    Engine::resetDefaultInstance();
    {
        auto root = qx::com::CreateObjectAs<KVNComPort06::_KVNComPort>("KVNComPort06.KVNComPort");
        auto mb = root->SMBus();
        constexpr uint8_t kChip = 0x2E;  // the motherboard's chip, 7-bit
        if (mb->PortRead(kChip, 0x3E) != 0x41) state.SkipWithError("the chip does not answer");
        const double cpu0 = processSeconds();
        for (auto _ : state) benchmark::DoNotOptimize(mb->PortRead(kChip, 0x3E));
        const double cpu = processSeconds() - cpu0;
        state.counters["of_target"] = cpu / static_cast<double>(state.iterations()) / kMotherboardReadTarget;
    }
    Engine::resetDefaultInstance();
    qx::sim::Machine::resetInstance();
}
BENCHMARK(BM_MotherboardRead)->ArgName("ali")->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_MotherboardWaitsAlone(benchmark::State& state)
{
    qx::host::RealClock clock;
    const double cpu0 = processSeconds();
    for (auto _ : state) {
        clock.sleepFor(1);
        clock.sleepFor(20);
    }
    const double cpu = processSeconds() - cpu0;
    state.counters["of_target"] = cpu / static_cast<double>(state.iterations()) / kMotherboardReadTarget;
}
BENCHMARK(BM_MotherboardWaitsAlone)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
