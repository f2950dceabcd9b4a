// The kit's slot outside hardware mode: no ports until a backend is installed; an installed
// backend serves the exported functions at once, also where the kit is bound by name (the
// communications library's way), since the process has one slot; removing it takes the ports away.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "platform/com/com.h"
#include "platform/host/host.h"
#include "platform/parport/backend.h"
#include "platform/parport/parport2k.h"

using namespace qx::parport;

namespace {

// One port at 0x3BC that records what reaches it; its registers read back what was written.
class OnePortKit final : public Backend {
public:
    int32_t portCount() override { return 1; }
    bool portBase(int32_t number, uint32_t& base) override
    {
        if (number != 1) return false;
        base = 0x3BC;
        return true;
    }
    bool claim(int32_t number) override { return note("claim", number) == 1; }
    bool release(int32_t number) override { return note("release", number) == 1; }
    void out(int32_t address, int32_t value) override
    {
        note("out", address);
        latch = value;
    }
    int32_t in(int32_t address) override
    {
        note("in", address);
        return latch;
    }
    std::vector<std::string> calls;
    int32_t latch = 0;

private:
    int32_t note(const char* what, int32_t n)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%s %X", what, static_cast<unsigned>(n));
        calls.push_back(text);
        return n;
    }
};

class KitSlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qx::host::hardwareMode()) GTEST_SKIP() << "the slot serves only outside hardware mode (QX3350_HARDWARE=1)";
        saved_ = installedSimulatedBackend();
        removeSimulatedBackend();
    }
    void TearDown() override
    {
        if (saved_) installSimulatedBackend(*saved_);
        else removeSimulatedBackend();
    }

    // The description of the AutomationError the access raises ("" when it raises none).
    static std::string refusal(const std::function<void()>& access)
    {
        try {
            access();
        } catch (const qx::AutomationError& e) {
            EXPECT_TRUE(e.is(qx::ErrorCode::InvalidArgument)) << e.number();
            return e.description();
        }
        return "";
    }

private:
    Backend* saved_ = nullptr;
};

TEST_F(KitSlot, WithNothingInstalledTheKitHasNoPortsAndRefusesByteAccess)
{
    EXPECT_EQ(GetParallelPortCount(), 0);
    int32_t record[3] = {12, -1, -1};
    EXPECT_EQ(GetParallelPortInfo(1, record), 0);
    EXPECT_EQ(record[1], -1);
    EXPECT_EQ(ClaimParallelPort(1, -1), 0);
    EXPECT_EQ(ReleaseParallelPort(1), 0);
    EXPECT_NE(refusal([] { OutByte(0x378, 0); }).find("no parallel ports"), std::string::npos);
    EXPECT_NE(refusal([] { InByte(0x379); }).find("no parallel ports"), std::string::npos);
}

TEST_F(KitSlot, AnInstalledBackendServesAtOnceAndRemovingItTakesThePortsAway)
{
    OnePortKit kit;
    installSimulatedBackend(kit);
    EXPECT_EQ(installedSimulatedBackend(), &kit);
    EXPECT_EQ(GetParallelPortCount(), 1);
    int32_t record[3] = {12, -1, -1};
    EXPECT_EQ(GetParallelPortInfo(1, record), 1);
    EXPECT_EQ(record[1], 0x3BC);
    EXPECT_EQ(ClaimParallelPort(1, -1), 1);
    OutByte(0x3BE, 0x0C);
    EXPECT_EQ(InByte(0x3BE), 0x0C);
    EXPECT_EQ(ReleaseParallelPort(1), 1);
    EXPECT_EQ(kit.calls, (std::vector<std::string>{"claim 1", "out 3BE", "in 3BE", "release 1"}));

    removeSimulatedBackend();
    EXPECT_EQ(GetParallelPortCount(), 0);
    EXPECT_EQ(ClaimParallelPort(1, -1), 0);
    EXPECT_EQ(kit.calls.size(), 4u);
}

// The communications library binds the kit by name at run time; it must reach the slot this
// program filled, not a second copy of the kit with an empty slot.
TEST_F(KitSlot, TheKitBoundByNameUsesTheSameSlot)
{
    OnePortKit kit;
    installSimulatedBackend(kit);
    qx::com::Library bound("parport2k");
    EXPECT_EQ(bound.call<int32_t()>("GetParallelPortCount"), 1);
    EXPECT_EQ(bound.call<int32_t(uint8_t, int32_t)>("ClaimParallelPort", uint8_t{1}, -1), 1);
    bound.call<void(int32_t, int32_t)>("OutByte", 0x3BC, 0x5A);
    EXPECT_EQ(kit.calls, (std::vector<std::string>{"claim 1", "out 3BC"}));
    EXPECT_EQ(kit.latch, 0x5A);

    removeSimulatedBackend();
    EXPECT_EQ(bound.call<int32_t()>("GetParallelPortCount"), 0);
}

}  // namespace
