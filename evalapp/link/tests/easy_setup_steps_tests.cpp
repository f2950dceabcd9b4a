// Easy Setup's register steps on the fake chip: Configuration 1 read and written back with its
// start bit, then the limits, Tmin and operating points of the three zones, in order.
#include <gtest/gtest.h>

#include <vector>

#include "evalapp/link/easy_setup_steps.h"
#include "evalapp/link/tests/fake_chip_link.h"

namespace qx::app {
namespace {

using testing::BusOp;
using testing::FakeChipLink;

TEST(EasySetupSteps, StartBitThenTheZonesSettingsInOrder)
{
    for (uint8_t config1 : {0x00, 0x48, 0x01}) {
        SCOPED_TRACE(int(config1));
        ProgramState s;
        FakeChipLink chip{s};
        chip.regs[0x40] = config1;
        writeEasySetupSteps(chip);
        const std::vector<BusOp> expected = {
            {'R', 0x40, config1}, {'W', 0x40, static_cast<uint8_t>(config1 | 0x01)},
            {'W', 0x50, 10},      {'W', 0x4E, 10},
            {'W', 0x52, 10},  // low limits 10 C
            {'W', 0x51, 80},      {'W', 0x4F, 80},
            {'W', 0x53, 80},  // high limits 80 C
            {'W', 0x68, 40},      {'W', 0x67, 40},
            {'W', 0x69, 40},  // Tmin 40 C
            {'W', 0x34, 60},      {'W', 0x33, 60},
            {'W', 0x35, 60},  // operating points 60 C
        };
        EXPECT_EQ(chip.ops, expected);
    }
}

TEST(EasySetupSteps, NothingWrittenWhenConfiguration1CannotBeRead)
{
    ProgramState s;
    FakeChipLink chip{s};
    chip.failReadOf = 0x40;
    EXPECT_THROW(writeEasySetupSteps(chip), AutomationError);
    EXPECT_TRUE(chip.writes().empty());
}

}  // namespace
}  // namespace qx::app
