// The parallel-port SMBus road: what one register read costs.
//
// BM_PortReadWholeStack reads the chip's id register through everything the program uses: the
// object tree created by name, the kit library bound by name and the simulated board.
//
// BM_PortReadEngineOnly runs PortRead on a port that only counts its accesses, so the time is the
// engine's own. A real port access takes about 1 us, so a PortRead (about 150 accesses) cannot
// beat about 150 us; "engine_share" is the engine's own time as a fraction of that port time and
// must stay below 0.05.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "common/bool16.h"
#include "comport/include/kvncomport06.h"
#include "comport/src/engine.h"
#include "platform/com/com.h"
#include "platform/host/host.h"
#include "sim/machine.h"
#include "tests/support/fake_host.h"

namespace {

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
    engine.bus.ArbitrationOn = state.range(0) != 0;
    kit->accesses = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (engine.bus.PortRead(0x5C, 0x3E).outcome != BitBangedBus::Outcome::Done)
            state.SkipWithError("transfer gave up");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double n = static_cast<double>(state.iterations());
    const double accesses = static_cast<double>(kit->accesses) / n;
    state.counters["accesses"] = accesses;
    state.counters["engine_share"] = (seconds / n) / (accesses * 1e-6);
}
BENCHMARK(BM_PortReadEngineOnly)->ArgName("checks")->Arg(0)->Arg(1);

void BM_PortReadWholeStack(benchmark::State& state)
{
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

}  // namespace

BENCHMARK_MAIN();
