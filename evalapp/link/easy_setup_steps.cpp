/*
 * Writes Easy Setup's table in order; the start-bit step reads Configuration 1 back and switches
 * on that bit alone.
 */
#include "evalapp/link/easy_setup_steps.h"

#include "evalapp/link/register_fields.h"

namespace qx::app {

void writeEasySetupSteps(RegisterAccess& link)
{
    for (const EasySetupStep& step : kEasySetupSteps) {
        if (step.setStartBit) link.write(step.reg, reg::Config1Start.switched(link.read(step.reg), true));
        else link.write(step.reg, step.value);
    }
}

}  // namespace qx::app
