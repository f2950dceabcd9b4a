#include "evalapp/link/easy_setup_steps.h"

namespace qx::app {

void writeEasySetupSteps(RegisterAccess& link)
{
    for (const EasySetupStep& step : kEasySetupSteps) {
        if (step.setStartBit) link.write(step.reg, static_cast<int16_t>(link.read(step.reg) | 0x01));
        else link.write(step.reg, step.value);
    }
}

}  // namespace qx::app
